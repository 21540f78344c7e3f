// Feeds arbitrary text to the request-key reader and the URL decoders. A key read and
// written back must read the same; decoded text is valid UTF-8; valid UTF-8 text encoded
// and decoded again is itself.
//
// Input: the text, read as a request key, decoded as URL text and encoded as content.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Kestrum/base/qmxStringPrivate.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxNewReqno.h"
#include "fuzz/FuzzPieces.h"
#include "platform/core/Text.h"
#include "platform/core/UrlCoding.h"

namespace {

void checkRequestKey(std::string_view text) {
  const qmxNewReqno read = qmxNewReqno::reqnoWithString(text);
  const std::string written = qmxNewReqno::key(read.getIphoneKey(), read.getReqno(), read.getTokenKind(),
                                               read.getTokenIndex(), read.getReqdefOne(), read.getPageData());
  const qmxNewReqno again = qmxNewReqno::reqnoWithString(written);
  check(again.getIphoneKey() == read.getIphoneKey());
  check(again.getReqno() == read.getReqno());
  check(again.getTokenKind() == read.getTokenKind());
  check(again.getTokenIndex() == read.getTokenIndex());
  check(again.getReqdefOne() == read.getReqdefOne());
  check(again.getPageData() == read.getPageData());
  check(qmxGetReqno(written) == read.getReqno());
  check(qmxGetIphoneKey(written) == read.getIphoneKey());
  check(qmxNewReqno::reqnoWithString(read.getReqnoValue()).getPageData() == read.getPageData());
}

void checkUrlCoding(std::string_view text) {
  for (const auto& decoded : {platform::urlDecode(text), platform::percentDecode(text), qmxdecodeURLString(text)}) {
    if (decoded) check(platform::isValidUtf8(*decoded));
  }
  if (!platform::isValidUtf8(text)) return;
  const std::string s(text);
  // Whole-URL encoding keeps "+", which urlDecode would read as a blank.
  check(platform::percentDecode(platform::urlEncode(s)) == s);
  check(platform::percentDecode(platform::urlEncodeComponent(s)) == s);
  check(platform::urlDecode(platform::urlEncodeComponent(s)) == s);
  check(qmxdecodeURLString(qmxencodeURLStringEx(s)) == s);
  check(platform::percentDecode(qmxencodeURLString(s)) == s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkRequestKey(text);
  checkUrlCoding(text);
  return 0;
}

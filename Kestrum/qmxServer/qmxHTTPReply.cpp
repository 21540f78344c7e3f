#include "Kestrum/qmxServer/qmxHTTPReply.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/net/HttpReplyWriter.h"

namespace {

using platform::Value;

// Room for the status line and the fields every reply may carry, beyond the reason phrase,
// the content type and the extra fields: the longest (a cached file's) takes under 300 bytes
// with 20-digit numbers and a 63-byte ETag.
constexpr size_t kCommonHeaderBytes = 512;

// A 404 page from the bundle larger than this is not a page of ours.
constexpr size_t kMaxNotFoundPageBytes = 256 * 1024;

// Used whole when the bundle has no page of its own.
constexpr std::string_view kBuiltInNotFoundPage =
    "            <!DOCTYPE html>"
    "            <html>"
    "            <head>"
    "            <title>##qmxtitle##</title>"
    "            <meta http-equiv='Content-Type' content='text/html; charset=utf-8' />"
    "            <style>"
    "            .wrap{width:100%; text-align:center;margin-top:30px;}#btn{height:40px; line-height:40px;color:#fff;border-radius:3px;-webkit-border-radius:3px;-moz-border-radius:3px;width:60%;margin:0px auto;background:#d64113;font-size:20px;}"
    "            </style>"
    "            <script type='text/javascript'>"
    "            window.onload = function (){"
    "                var oBtn = document.getElementById('btn');"
    "                oBtn.onclick = function (){"
    "                    window.location.reload(true);"
    "                };"
    "            };"
    "            </script>"
    "            </head>"
    "            <body style='background-color:#ededed;'>"
    "            <div class='wrap'>"
    "            <h2>Opps！</h2>"
    "            <p>没有找到您要的页面!</p>"
    "            <p id='btn'>重新加载</p>"
    "            </div>"
    "            </body>"
    "            </html>"
    "            ";

bool toJson(const Value& value, nlohmann::ordered_json& out) {
  switch (value.type()) {
    case Value::Type::Null:
      out = nullptr;
      return true;
    case Value::Type::Bool:
      out = *value.asBool();
      return true;
    case Value::Type::Integer:
      out = *value.asInteger();
      return true;
    case Value::Type::Real:
      if (!std::isfinite(*value.asReal())) return false;
      out = *value.asReal();
      return true;
    case Value::Type::String:
      out = *value.asString();
      return true;
    case Value::Type::Array: {
      out = nlohmann::ordered_json::array();
      for (const Value& item : *value.asArray()) {
        nlohmann::ordered_json element;
        if (!toJson(item, element)) return false;
        out.push_back(std::move(element));
      }
      return true;
    }
    case Value::Type::Dictionary: {
      out = nlohmann::ordered_json::object();
      for (const auto& [key, item] : *value.asDictionary()) {
        nlohmann::ordered_json element;
        if (!toJson(item, element)) return false;
        out[key] = std::move(element);
      }
      return true;
    }
    case Value::Type::Data:
    case Value::Type::Date:
      return false;
  }
  return false;
}

// One tag of an If-None-Match list with a "W/" prefix and quotes taken off.
std::string_view bareTag(std::string_view tag) {
  while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
  while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
  if (tag.size() >= 2 && (tag[0] == 'W' || tag[0] == 'w') && tag[1] == '/') tag.remove_prefix(2);
  if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
  return tag;
}

// Header fields written straight into the reply's bytes, which are sized for them first (see
// kCommonHeaderBytes) and grow only if that ever falls short. A field whose name or value
// could break the header (CR, LF, NUL) is left out, as the reply writer leaves it out.
class HeaderOut {
 public:
  explicit HeaderOut(platform::Data& out) : out_(out) {}

  // Bytes written so far.
  size_t size() const { return at_; }
  void text(std::string_view text) {
    if (text.empty()) return;
    room(text.size());
    std::memcpy(out_.data() + at_, text.data(), text.size());
    at_ += text.size();
  }
  // A literal: its length is known here, so the copy is a few moves.
  template <size_t N>
  void text(const char (&literal)[N]) {
    room(N - 1);
    std::memcpy(out_.data() + at_, literal, N - 1);
    at_ += N - 1;
  }
  void number(int64_t value) {
    constexpr size_t kDigits = 24;
    room(kDigits);
    char* const first = reinterpret_cast<char*>(out_.data() + at_);
    at_ += static_cast<size_t>(std::to_chars(first, first + kDigits, value).ptr - first);
  }
  void field(std::string_view name, std::string_view value) {
    if (name.empty() || !isSafe(name) || !isSafe(value)) return;
    text(name);
    text(": ");
    text(value);
    text("\r\n");
  }
  // A field of ours, whose name is known to be sound.
  template <size_t N>
  void field(const char (&name)[N], std::string_view value) {
    static_assert(N > 1);
    if (!isSafe(value)) return;
    text(name);
    text(": ");
    text(value);
    text("\r\n");
  }

 private:
  void room(size_t bytes) {
    if (out_.size() - at_ < bytes) [[unlikely]] grow(bytes);
  }
  [[gnu::noinline]] void grow(size_t bytes) { out_.resize(std::max(out_.size() * 2, at_ + bytes)); }
  // No CR, LF or NUL, eight bytes at a time where they fit.
  static bool isSafe(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    const auto hasZeroByte = [](uint64_t x) { return ((x - kOnes) & ~x & kHighBits) != 0; };
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; end - p >= 8; p += 8) {
      uint64_t x = 0;
      std::memcpy(&x, p, sizeof x);
      if (hasZeroByte(x) || hasZeroByte(x ^ (kOnes * '\r')) || hasZeroByte(x ^ (kOnes * '\n'))) return false;
    }
    for (; p != end; ++p) {
      if (*p == '\r' || *p == '\n' || *p == '\0') return false;
    }
    return true;
  }

  platform::Data& out_;
  size_t at_ = 0;
};

// The fields of a 200 reply after the two common ones.
void addFields(HeaderOut& out, std::optional<platform::Date> date, int flags, std::string_view contentType) {
  if (flags & (qmxHTTPReply::kFlagCacheHeaders | qmxHTTPReply::kFlagGzip)) {
    if (flags & qmxHTTPReply::kFlagGzip) out.text("Content-Encoding: gzip\r\n");
    out.field("Content-Type", contentType);
    if (date) {
      const int maxAge = (flags & qmxHTTPReply::kFlagSkinFile) ? 0 : g_Http_MAX_AGE.load();
      out.text("Cache-Control: max-age=");
      out.number(maxAge);
      out.text("\r\n");
      out.field("ETag", qmxHTTPReply::eTagOf(*date));
    }
  } else {
    out.field("Content-Type", contentType);
    out.text("Cache-Control: no-cache\r\n");
  }
  if (!(flags & qmxHTTPReply::kFlagDynamic)) {
    out.text("X-Frame-Options: SAMEORIGIN\r\n");
    out.text("Content-Security-Policy: frame-ancestors 'self'\r\n");
  } else {
    out.text("X-Content-Type-Options: nosniff\r\n");
  }
  if ((flags & qmxHTTPReply::kFlagCachedFile) &&
      !(flags & (qmxHTTPReply::kFlagLocalLoad | qmxHTTPReply::kFlagFullUrl))) {
    out.field(qmxHTTPReply::kWebFileField, "1");
  }
}

// JSON text of a dictionary of plain texts (the usual command answer), written directly into
// `out`: false when any value is not a text or any text needs more than the quote and
// backslash escapes. The general writer then makes the same bytes.
bool plainTextsJson(const platform::Dictionary& dict, std::string& out) {
  // The texts are checked and the reply measured first, so it is then written in one go.
  const auto measure = [](std::string_view text, size_t& bytes) {
    bool ascii = true;
    size_t escapes = 0;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20) return false;
      if (byte >= 0x80) ascii = false;
      if (c == '"' || c == '\\') ++escapes;
    }
    // Other bytes than ASCII go out as they are when they are UTF-8.
    if (!ascii && !platform::isValidUtf8(text)) return false;
    bytes += text.size() + escapes + 2;
    return true;
  };
  size_t bytes = 2;
  for (const auto& [key, value] : dict) {
    const std::string* text = value.asString();
    if (!text || !measure(key, bytes) || !measure(*text, bytes)) return false;
    bytes += 2;  // ':' and ','
  }
  if (!dict.empty()) --bytes;  // no ',' after the last pair
  out.resize(bytes);
  char* at = out.data();
  const auto write = [&at](std::string_view text) {
    *at++ = '"';
    for (const char c : text) {
      if (c == '"' || c == '\\') *at++ = '\\';
      *at++ = c;
    }
    *at++ = '"';
  };
  *at++ = '{';
  bool first = true;
  for (const auto& [key, value] : dict) {
    if (!first) *at++ = ',';
    first = false;
    write(key);
    *at++ = ':';
    write(*value.asString());
  }
  *at++ = '}';
  return true;
}

}  // namespace

platform::Data qmxHTTPReply::build(int status, std::string_view method, std::optional<platform::Date> date,
                                   std::optional<platform::Data> body, int flags, std::string_view contentType,
                                   const Fields& extraFields) {
  if (status == 200 && !body) {
    body = notFoundPage();
    status = 404;
  }
  const std::span<const uint8_t> bytes = body ? std::span<const uint8_t>(body->data(), body->size())
                                              : std::span<const uint8_t>();
  return buildFromBytes(status, method, date, bytes, flags, contentType, extraFields);
}

platform::Data qmxHTTPReply::buildFromBytes(int status, std::string_view method,
                                            std::optional<platform::Date> date, std::span<const uint8_t> body,
                                            int flags, std::string_view contentType, const Fields& extraFields) {
  platform::Data bytes;
  const size_t size = buildInto(bytes, status, method, date, body, flags, contentType, extraFields).size();
  bytes.resize(size);
  return bytes;
}

platform::Data qmxHTTPReply::buildAroundBody(int status, std::string_view method,
                                             std::optional<platform::Date> date, platform::Data body, size_t room,
                                             int flags, std::string_view contentType, const Fields& extraFields) {
  room = std::min(room, body.size());
  const std::span<const uint8_t> text(body.data() + room, body.size() - room);
  if (method == "HEAD") return buildFromBytes(status, method, date, text, flags, contentType, extraFields);
  const platform::Data header = buildHeader(status, date, text.size(), flags, contentType, extraFields);
  const size_t headerBytes = header.size();
  if (headerBytes > room) return buildFromBytes(status, method, date, text, flags, contentType, extraFields);
  const size_t start = room - headerBytes;
  std::copy_n(header.data(), headerBytes, body.data() + start);
  body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(start));
  return body;
}

std::span<const uint8_t> qmxHTTPReply::buildInto(platform::Data& room, int status, std::string_view method,
                                                 std::optional<platform::Date> date, std::span<const uint8_t> body,
                                                 int flags, std::string_view contentType,
                                                 const Fields& extraFields) {
  return buildReply(room, status, method == "HEAD", date, body.size(), body.data(), flags, contentType, extraFields);
}

platform::Data qmxHTTPReply::buildHeader(int status, std::optional<platform::Date> date, size_t bodyBytes, int flags,
                                         std::string_view contentType, const Fields& extraFields) {
  platform::Data bytes;
  const size_t size =
      buildReply(bytes, status, true, date, bodyBytes, nullptr, flags, contentType, extraFields).size();
  bytes.resize(size);
  return bytes;
}

std::span<const uint8_t> qmxHTTPReply::buildReply(platform::Data& room, int status, bool headerOnly,
                                                  std::optional<platform::Date> date, size_t contentLength,
                                                  const uint8_t* body, int flags, std::string_view contentType,
                                                  const Fields& extraFields) {
  // Nearly every reply is a 200: its phrase is looked up once.
  static const std::string kOkReason = platform::HttpReplyWriter::reasonPhrase(200);
  std::string otherReason;
  if (status != 200) otherReason = platform::HttpReplyWriter::reasonPhrase(status);
  const std::string_view reason = status == 200 ? std::string_view(kOkReason) : std::string_view(otherReason);
  size_t extraBytes = 0;
  for (const auto& [name, value] : extraFields) extraBytes += name.size() + value.size() + 4;
  const size_t bodyBytes = headerOnly ? 0 : contentLength;
  // Room for the most the header can take; what is written is returned.
  const size_t most = kCommonHeaderBytes + reason.size() + contentType.size() + extraBytes + bodyBytes;
  if (room.size() < most) room.resize(most);
  HeaderOut out(room);
  out.text("HTTP/1.0 ");
  out.number(status);
  out.text(" ");
  out.text(reason);
  out.text("\r\nContent-Length: ");
  out.number(static_cast<int64_t>(contentLength));
  out.text("\r\nConnection: Keep-Alive\r\n");
  if (status == 200) {
    addFields(out, date, flags, contentType);
  } else if (status == 404 && contentLength > 0) {
    out.text("Content-Type: text/html;charset=utf-8\r\n");
  }
  for (const auto& [name, value] : extraFields) out.field(name, value);
  out.text("\r\n");
  if (bodyBytes > 0) out.text(std::string_view(reinterpret_cast<const char*>(body), bodyBytes));
  return std::span<const uint8_t>(room.data(), out.size());
}

platform::Data qmxHTTPReply::buildBare(int status, int version, const Fields& extraFields) {
  platform::HttpReply reply;
  reply.status = status;
  reply.version = version;
  reply.fields = {{"Content-Length", "0"}, {"Connection", "Keep-Alive"}};
  reply.fields.insert(reply.fields.end(), extraFields.begin(), extraFields.end());
  return platform::HttpReplyWriter::write(reply);
}

platform::Dictionary qmxHTTPReply::errorObject(int errorNo, std::optional<std::string_view> message) {
  platform::Dictionary object;
  object.set("ERRORNO", Value(std::to_string(errorNo)));
  if (message) object.set("ERRORMESSAGE", Value(std::string(*message)));
  return object;
}

std::optional<std::string> qmxHTTPReply::jsonText(const Value& object) {
  std::string out;
  if (!jsonTextInto(object, out)) return std::nullopt;
  return out;
}

bool qmxHTTPReply::jsonTextInto(const Value& object, std::string& out) {
  if (!object.isDictionary() && !object.isArray()) return false;
  if (const platform::Dictionary* dict = object.asDictionary()) {
    if (plainTextsJson(*dict, out)) return true;
  }
  nlohmann::ordered_json json;
  if (!toJson(object, json)) return false;
  try {
    // Texts from server answers may hold bytes that are not UTF-8; they are replaced
    // rather than costing the page its whole answer.
    out = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

platform::Data qmxHTTPReply::notFoundPage() {
  std::string page;
  if (auto path = GetQmxBundlePath("qmx404", "html", "plist")) {
    page = platform::FileUtil::readTextFile(*path, kMaxNotFoundPageBytes).value_or("");
  }
  if (page.empty()) page = kBuiltInNotFoundPage;
  page = platform::replaceAll(page, "##qmxtitle##", qmxAppStringValue("qmxappsys", "qmxapp_title", ""));
  return platform::Data(page.begin(), page.end());
}

std::string qmxHTTPReply::eTagOf(platform::Date date) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", date.secondsSince1970);
  return text;
}

bool qmxHTTPReply::eTagMatches(std::string_view ifNoneMatch, platform::Date date) {
  const std::string written = eTagOf(date);
  for (const std::string& listed : platform::split(ifNoneMatch, ",")) {
    const std::string tag(bareTag(listed));
    if (tag.empty()) continue;
    char* end = nullptr;
    const double seconds = std::strtod(tag.c_str(), &end);
    if (end != tag.c_str() + tag.size() || !std::isfinite(seconds)) continue;
    if (eTagOf(platform::Date{seconds}) == written) return true;
  }
  return false;
}

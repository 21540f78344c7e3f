/*
 * Builds request keys from a requester's object id and the numbers that describe a request, and
 * reads the request number or requester id back out of such a key. The builders differ only in how
 * many parts they pass on; the text form itself is left to qmxNewReqno.
 */
#include "Kestrum/qmxSocket/qmxKeyReqno.h"

#include "Kestrum/qmxSocket/qmxNewReqno.h"
#include "platform/core/Object.h"

namespace {

// Object ids are counters far below 2^63, so the signed field never sees a negative id.
int64_t requesterId(const platform::Object* requester) {
  return requester ? static_cast<int64_t>(requester->objectId()) : 0;
}

}  // namespace

std::string qmxKeyReqno(const platform::Object* requester, int reqno) {
  return qmxNewReqno::key(requesterId(requester), reqno);
}

std::string qmxKeyReqnoToken(const platform::Object* requester, int reqno, int tokenkind, int tokenindex) {
  return qmxNewReqno::key(requesterId(requester), reqno, tokenkind, tokenindex);
}

std::string qmxKeyReqnoTokenOne(const platform::Object* requester, int reqno, int tokenkind, int tokenindex,
                                int reqdefone) {
  return qmxNewReqno::key(requesterId(requester), reqno, tokenkind, tokenindex, reqdefone);
}

std::string qmxKeyReqnoTokenOnePageNo(const platform::Object* requester, int reqno, int tokenkind, int tokenindex,
                                      int reqdefone, std::string_view pagedata) {
  return qmxNewReqno::key(requesterId(requester), reqno, tokenkind, tokenindex, reqdefone, pagedata);
}

int qmxGetReqno(std::string_view key) {
  // Answered without parsing, so an empty key is not taken for request number 0.
  if (key.empty()) return -1;
  return qmxNewReqno::reqnoWithString(key).getReqno();
}

int64_t qmxGetIphoneKey(std::string_view key) {
  // A key built for a null requester also carries 0, so callers cannot tell the two cases apart
  // here.
  if (key.empty()) return 0;
  return qmxNewReqno::reqnoWithString(key).getIphoneKey();
}

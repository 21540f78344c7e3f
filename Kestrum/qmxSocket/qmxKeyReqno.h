#pragma once
// The exported request-key functions (see qmxNewReqno.h for the key's form). The requester
// is written as its object id: a pointer value never leaves the process.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class Object;
}

// Null requester writes 0.
std::string qmxKeyReqno(const platform::Object* requester, int reqno);
std::string qmxKeyReqnoToken(const platform::Object* requester, int reqno, int tokenkind, int tokenindex);
std::string qmxKeyReqnoTokenOne(const platform::Object* requester, int reqno, int tokenkind, int tokenindex,
                                int reqdefone);
std::string qmxKeyReqnoTokenOnePageNo(const platform::Object* requester, int reqno, int tokenkind, int tokenindex,
                                      int reqdefone, std::string_view pagedata);

// The request number of a key; -1 for an empty text.
int qmxGetReqno(std::string_view key);
// The requester number of a key; 0 for an empty text.
int64_t qmxGetIphoneKey(std::string_view key);

#pragma once
// The request key: the text a requester puts in a request's "Reqno" field and finds again,
// unchanged, in the answer. Fields joined by "=":
//   requester "%ld" = request number "%d" = token kind "%d" = token index "%d"
//   = default flag "%d" = seconds since midnight UTC "%.3f" [ = page data ]
// The requester is an opaque 64-bit object id (never an address); 0 stands for no object.
// Example: 4096=7=0=0=0=45296.125  ->  requester 4096, request number 7, written at 12:34:56.125.
//
// A parsed key. Reading never fails: missing or malformed fields keep their defaults.

#include <cstdint>
#include <string>
#include <string_view>

class qmxNewReqno {
 public:
  qmxNewReqno() = default;

  // Six fields: token kind 0, token index 0, default flag 0.
  static std::string key(int64_t iphonekey, int32_t reqno);
  // Six fields, default flag 0.
  static std::string key(int64_t iphonekey, int32_t reqno, int32_t tokenkind, int32_t tokenindex);
  static std::string key(int64_t iphonekey, int32_t reqno, int32_t tokenkind, int32_t tokenindex, int32_t reqdefone);
  // Seven fields: the page data is written as it is.
  static std::string key(int64_t iphonekey, int32_t reqno, int32_t tokenkind, int32_t tokenindex, int32_t reqdefone,
                         std::string_view pagedata);

  // A record read from a key text.
  static qmxNewReqno reqnoWithString(std::string_view text);
  // Resets to the defaults, then reads the key text (the time field is skipped; page data
  // holding "=" keeps only its part before the first "=").
  qmxNewReqno& initwithString(std::string_view text);

  int64_t getIphoneKey() const { return iphonekey_; }
  void setIphoneKey(int64_t value) { iphonekey_ = value; }
  int32_t getReqno() const { return reqno_; }
  void setReqno(int32_t value) { reqno_ = value; }
  int32_t getTokenKind() const { return tokenkind_; }
  void setTokenKind(int32_t value) { tokenkind_ = value; }
  int32_t getTokenIndex() const { return tokenindex_; }
  void setTokenIndex(int32_t value) { tokenindex_ = value; }
  int32_t getReqdefOne() const { return reqdefone_; }
  void setReqdefOne(int32_t value) { reqdefone_ = value; }
  const std::string& getPageData() const { return nsPageData_; }
  void setPageData(std::string_view value) { nsPageData_ = std::string(value); }

  // The record as a seven-field key with the current time (not the parsed key's time);
  // empty page data gives a key ending in "=".
  std::string getReqnoValue() const;

 private:
  int64_t iphonekey_ = 0;
  int32_t reqno_ = 0;
  int32_t tokenkind_ = 0;
  int32_t tokenindex_ = 1;
  int32_t reqdefone_ = 0;
  std::string nsPageData_;
};

#pragma once
// One server answer as a table of named fields. The channel makes one per answer record,
// fills it with setActionAns2013, lets the host's statistics hook see it, and hands it to
// every observer on the main thread; an instance has no lock and is not shared between
// threads.
//
// Answer record (the unpacked answer; little-endian, R and L as read):
// offset     size  field    meaning
//      0        2  action   stored as its decimal text under "ACTION"
//      2        2  -        not read
//      4        2  R        length of the request key
//      6        R  key      stored under "REQNO" when R > 0
//    6+R        2  L        length of the pass-through block
//    8+R        L  block    not read here
//  8+R+L        4  P        not read (the body's plain length)
// 12+R+L        -  body     field pairs: N (2) | name (N) | V (4) | value (V)
// Example: 31 4F 00 00 03 00 61 62 63 00 00 00 00 00 00 | 02 00 4F 4B 01 00 00 00 31
//   -> ACTION "20273", REQNO "abc", OK "1".
//
// Field names are stored in ASCII upper case; values are the field's bytes. The field
// "HsString" is a text of "name=value" lines (CR or LF between them) whose lines become
// fields of their own; the field itself is removed.
//
// Hooks the host may add to the class by name (platform MethodRegistry, class
// "qmxNewMSParse"), each without argument and with its result ignored:
// "qmxDealWithStatisticsObj" (the channel calls it right after filling) and
// "SetCommToken" (IsIphoneKey calls it after storing a token).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

class qmxAnswerJsonStream;

class qmxNewMSParse : public platform::Object {
 public:
  QMX_OBJECT(qmxNewMSParse, platform::Object)

  static constexpr std::string_view kStatisticsHook = "qmxDealWithStatisticsObj";
  static constexpr std::string_view kCommTokenHook = "SetCommToken";
  // Action of the log upload request.
  static constexpr std::string_view kLogUploadAction = "41040";

  qmxNewMSParse() = default;

  // Replaces every field by those of the answer record. A record shorter than 6 bytes
  // leaves the table empty; a body cut off inside a pair keeps the pairs before it.
  void setActionAns2013(std::span<const uint8_t> record);
  // The same, keeping the record's own storage: a large answer is held once, not copied.
  void setActionAns2013(platform::Data&& record);

  // Marks an answer read no further than its header (action and request key) because its
  // body was larger than its request reads: it has no JSON view, so a page gets the error
  // object -1 for it, as for any answer above its reply cap. Refilling clears the mark.
  void markTooLarge() { tooLarge_ = true; }
  bool isTooLarge() const { return tooLarge_; }

  // The field table itself (the load-balancing answer reads it directly). A parsed answer
  // keeps its fields as read and makes the table on the first call; the reference stays
  // valid until the answer is refilled.
  const platform::Dictionary& dictvalue() const {
    if (fieldsRead_) makeTable();
    return dictvalue_;
  }
  void setDictvalue(platform::Dictionary dictvalue);

  // Writes the table as an XML property list (private file 0600), creating the missing
  // folders on the way (0700); false when it could not be written.
  bool WriteParse(const std::string& path) const;
  // Empties the table and fills it from the property list at the path; a missing or
  // unreadable file leaves it empty.
  void ReadParse(const std::string& path);

  // Getters look the name up in upper case. See each for its default.
  // The field's bytes; nothing when absent.
  std::optional<platform::Data> GetNSData(std::string_view name) const;
  // The field's text: "" when absent, nothing when the bytes are not valid UTF-8.
  std::optional<std::string> GetByName(std::string_view name) const;
  // GetByName in place, valid until the answer is refilled.
  std::optional<std::string_view> GetTextByName(std::string_view name) const;
  std::optional<std::string> GetByNameGBK(std::string_view name) const;
  std::optional<std::string> GetByNameUnicode(std::string_view name) const;
  // The field's bytes as ASCII text; nothing when absent, empty or not ASCII.
  std::optional<std::string> GetValueData(std::string_view name) const;
  // The bytes Base64-decoded from the field's text; nothing when absent, empty or not Base64.
  std::optional<platform::Data> GetNSDataBase64(std::string_view name) const;
  // The integer of the field's text; -1 when absent, empty or not valid UTF-8.
  int GetIntByName(std::string_view name) const;
  // Rows split at CR LF (empty rows skipped), cells at "|" (a row's trailing "|" adds no
  // cell); empty when absent.
  std::vector<std::vector<std::string>> GetArrayByName(std::string_view name) const;

  // Request number of the key in "Reqno"; -1 when absent.
  int GetReqno() const;
  std::string GetToken() const;         // "" when absent
  int GetErrorNo() const;               // 0 when absent
  std::string GetErrorMessage() const;  // "" when absent
  int GetAction() const;                // 0 when absent
  bool IsAction(std::string_view action) const;
  // Action 100 or 104.
  bool IsAllJyLogin() const;

  // True when the answer's request key names this requester and request number. A token
  // in the answer is then stored as "QMXTOKEN_<token kind>" in the token sink, and the
  // host's "SetCommToken" hook runs.
  bool IsIphoneKey(int64_t iphonekey, int32_t reqno);

  // The answer as a JSON-ready dictionary: every non-grid field as text under its name,
  // and the grids "GRID0".."GRID9" as lists of row texts; nothing when there are no fields.
  std::optional<platform::Dictionary> GetJsonData() const;
  // GetJsonData as compact JSON text (UTF-8 kept as it is, escapes as the JSON library
  // writes them), measured and then escaped from the fields into one buffer of its length: no
  // copy of the table, no allocation per field, no room to spare. Nothing when there are no
  // fields, or when the text would be longer than `maxBytes` (measured first, such a text is
  // as a rule never held).
  std::optional<std::string> GetJsonText(size_t maxBytes = SIZE_MAX) const;
  // The same text as bytes (the body of a page's reply).
  // `room`: bytes left (zero) in front of the text, for a header it is to be sent behind.
  std::optional<platform::Data> GetJsonBytes(size_t maxBytes = SIZE_MAX, size_t room = 0) const;

  // Sends the host's log text to the trading server (action 41040) through the trading
  // channel's request sink; the send tag, 0 when nothing was sent.
  static int64_t UpLoadLogInfo(std::string_view text);

 private:
  friend class qmxAnswerJsonStream;

  // A field of a parsed answer as read: views into `record_`, whose names were upper-cased
  // in place. `text`: a text value (the header's action), not bytes.
  struct Field {
    std::string_view name;
    std::string_view value;
    uint32_t tag = 0;  // see nameTag in the .cpp
    bool text = false;
    bool plainName = false;  // no byte of the name needs an escape in JSON text
  };
  // From this many fields on they are found through `fieldIndex_`.
  static constexpr size_t kIndexedFields = 16;

  // The raw bytes of the field named (in upper case); nothing when absent.
  std::optional<std::string_view> fieldBytes(std::string_view name) const;
  // The field of that exact (upper-case) name among those read; null when absent.
  const Field* findField(std::string_view name) const;
  // Stores the field as the table's set would: a name met before keeps its place.
  void setField(std::string_view name, std::string_view value, bool text, bool plainName);
  void readBody(std::string_view body);
  void readHsString();
  void makeTable() const;
  void clearFields();
  // Writes the JSON text into `out`; false when there are no fields or it is over `maxBytes`.
  template <class Buffer>
  bool writeJson(Buffer& out, size_t maxBytes) const;

  // A parsed answer reads from `fields_` until the table is asked for (fieldsRead_ then
  // false); a table set by the host or read from a file lives in `dictvalue_` alone. The
  // getters fill these lazily, so one answer is read by one thread at a time (the channel
  // hands it to its observers on the main thread, as a plain pointer for the call).
  // Where a name read from `record_` lies, to upper-case it in place.
  char* writable(std::string_view name) {
    return reinterpret_cast<char*>(record_.data()) + (name.data() - reinterpret_cast<const char*>(record_.data()));
  }

  platform::Data record_;                 // the answer record, as unpacked
  std::array<char, 8> actionText_{};      // the action's decimal text (at most 5 digits)
  std::vector<Field> fields_;
  std::unordered_map<std::string_view, size_t> fieldIndex_;  // name -> place, from kIndexedFields on
  mutable bool fieldsRead_ = false;
  mutable std::optional<int> action_;  // GetAction, once asked; the fields never change meanwhile
  mutable platform::Dictionary dictvalue_;
  bool tooLarge_ = false;
};

// An answer's JSON text (qmxNewMSParse::GetJsonText with the same cap), made chunk by chunk
// for a page's reply too large to be held whole beside the answer it is written from. The
// text's length is known before the first chunk. Short values are written at once, as the
// one-pass writer writes them; long ones (grids) are checked as UTF-8 and measured then,
// and escaped from the answer's record chunk by chunk, so the answer is held (shared) until
// the last chunk is made and let go then. One thread at a time.
class qmxAnswerJsonStream {
 public:
  // What the writer makes of an answer: the text of everything but the long values, and
  // where each long value goes in it.
  struct Deferred {
    size_t at = 0;  // where in `text` the value's text goes
    std::string_view value;
    uint8_t cells = 0;   // how the servers' in-cell separators are written
    size_t length = 0;   // bytes of the value's text
  };
  struct Plan {
    std::string text;
    std::vector<Deferred> deferred;
    size_t deferredBytes = 0;
  };

  // The stream of answer->GetJsonText(maxBytes); nothing where that gives nothing.
  static std::optional<qmxAnswerJsonStream> of(std::shared_ptr<const qmxNewMSParse> answer,
                                               size_t maxBytes = SIZE_MAX);
  // The stream of a text held whole (the error object in place of an answer).
  static qmxAnswerJsonStream ofText(std::string_view text);

  // Bytes of the whole text.
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - made_; }
  bool done() const { return made_ == size_; }
  // Appends the next chunk of the text to `out`: at most `bytes` bytes (at most 6 for a
  // `bytes` below that: one escape is never cut), at least one while any remain, and all
  // that remain when `bytes` is at least remaining().
  void nextChunk(platform::Data& out, size_t bytes);

 private:
  qmxAnswerJsonStream() = default;

  std::shared_ptr<const qmxNewMSParse> answer_;  // where the long values lie, until the last chunk
  Plan plan_;
  size_t size_ = 0;
  size_t made_ = 0;
  size_t textAt_ = 0;      // next byte of plan_.text
  size_t deferredAt_ = 0;  // next long value
  size_t valueAt_ = 0;     // next byte of it
  size_t valueMade_ = 0;   // bytes of its text made
};

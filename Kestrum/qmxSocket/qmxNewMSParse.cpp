#include "Kestrum/qmxSocket/qmxNewMSParse.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxKeyChain.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "Kestrum/base/qmxSystemFunc.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxNewReqno.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxRequestSink.h"
#include "Kestrum/qmxSocket/qmxTokenSink.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/security/Base64.h"
#include "platform/ui/Environment.h"

using platform::Data;
using platform::Dictionary;
using platform::Value;

namespace {

constexpr std::string_view kActionKey = "ACTION";
constexpr std::string_view kReqnoKey = "REQNO";
constexpr std::string_view kHsStringKey = "HSSTRING";
// Grids are the fields "GRID0".."GRID9"; "GRID" stands in for "GRID0".
constexpr std::string_view kGridPrefix = "GRID";
constexpr int kGridCount = 10;
constexpr std::string_view kGridNames[kGridCount] = {"GRID0", "GRID1", "GRID2", "GRID3", "GRID4",
                                                     "GRID5", "GRID6", "GRID7", "GRID8", "GRID9"};
constexpr size_t kPairHeadBytes = kqmxShortLengthBytes + kqmxLengthBytes;

std::string_view bytesView(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const uint8_t> bytesSpan(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

Data dataOf(std::span<const uint8_t> bytes) { return Data(bytes.begin(), bytes.end()); }

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}

// Characters of code 1 to 9 are the servers' in-cell separators.
bool isCellControl(char c) { return c >= 1 && c <= 9; }

std::string withoutCellControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!isCellControl(c)) out.push_back(c);
  }
  return out;
}

std::string cellControlsAsLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (isCellControl(c)) {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The bytes of a field value. A table filled by the host or read from a file may hold
// texts instead of bytes.
std::optional<std::string_view> rawBytes(const Value& value) {
  if (const Data* data = value.asData()) return bytesView(*data);
  if (const std::string* text = value.asString()) return std::string_view(*text);
  return std::nullopt;
}

// What a byte of a field name asks for: kLower an upper-case letter instead, kNotPlain an
// escape in JSON text or a UTF-8 check (above 0x7F).
constexpr uint8_t kLower = 0x20;
constexpr uint8_t kNotPlain = 0x01;
constexpr uint8_t kHigh = 0x02;
constexpr std::array<uint8_t, 256> kNameByte = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = kNotPlain;
  table['"'] = table['\\'] = table[0x7F] = kNotPlain;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kLower;
  for (int c = 0x80; c < 0x100; ++c) table[c] = kNotPlain | kHigh;
  return table;
}();

// Upper-cases a field name where it stands (ASCII letters only, so its UTF-8 reading does not
// change); false when it is not UTF-8. `plain`: no byte of it needs an escape in JSON text.
bool upperCaseInPlace(char* name, size_t size, bool& plain) {
  uint8_t seen = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t kind = kNameByte[static_cast<unsigned char>(name[i])];
    seen |= kind;
    name[i] = static_cast<char>(name[i] - (kind & kLower));
  }
  plain = !(seen & kNotPlain);
  return !(seen & kHigh) || platform::isValidUtf8(std::string_view(name, size));
}

// Field names differ mostly in length or first letter: those are compared before the bytes.
inline bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

// Length, first and last byte of a name in one number, compared before the name itself.
inline uint32_t nameTag(std::string_view name) {
  if (name.empty()) return 0;
  return static_cast<uint32_t>(name.size() & 0xFFFF) | static_cast<uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(name.back())) << 24;
}

// The index of fields by name, made again for all of them once there are enough.
template <class Fields, class Index>
void indexAll(const Fields& fields, size_t from, Index& index) {
  index.clear();
  if (fields.size() < from) return;
  for (size_t i = 0; i < fields.size(); ++i) index.emplace(fields[i].name, i);
}

// Fields whose text the servers pad with cell separators.
bool isCleanedField(std::string_view name) {
  if (name.size() != 5 && name.size() != 9 && name.size() != 11) return false;
  return platform::equalsIgnoringCase(name, "title") || platform::equalsIgnoringCase(name, "bankmoney") ||
         platform::equalsIgnoringCase(name, "accountlist");
}

}  // namespace

void qmxNewMSParse::setActionAns2013(std::span<const uint8_t> record) {
  clearFields();
  dictvalue_.clear();
  fieldsRead_ = true;
  if (record.size() < kqmx2013KeyOffset) return;
  // One copy of the record holds every field: no allocation per field. The action's text
  // goes after it, before any view into it is taken.
  const std::string action = std::to_string(qmxGetLE16(record.data()));
  record_.reserve(record.size() + action.size());
  record_.assign(bytesView(record));
  record_.append(action);
  const std::string_view bytes(record_.data(), record.size());
  setField(kActionKey, std::string_view(record_).substr(record.size()), true, true);

  const size_t keyLength = qmxGetLE16(record.data() + kqmx2013KeyLengthOffset);
  if (keyLength > 0 && kqmx2013KeyOffset + keyLength <= bytes.size()) {
    setField(kReqnoKey, bytes.substr(kqmx2013KeyOffset, keyLength), false, true);
  }

  const size_t blockLengthOffset = kqmx2013KeyOffset + keyLength;
  if (blockLengthOffset + kqmxShortLengthBytes <= bytes.size()) {
    const size_t blockLength = qmxGetLE16(record.data() + blockLengthOffset);
    const size_t bodyOffset = keyLength + blockLength + kqmx2013FixedClearBytes;
    if (bodyOffset <= bytes.size()) readBody(bytes.substr(bodyOffset));
  }
  readHsString();
}

void qmxNewMSParse::readBody(std::string_view body) {
  const auto* const data = reinterpret_cast<const uint8_t*>(body.data());
  size_t at = 0;
  while (body.size() - at >= kPairHeadBytes) {
    const size_t nameLength = qmxGetLE16(data + at);
    at += kqmxShortLengthBytes;
    if (body.size() - at < nameLength) return;
    const size_t nameAt = at;
    at += nameLength;
    if (body.size() - at < kqmxLengthBytes) return;
    const size_t valueLength = qmxGetLE32(data + at);
    at += kqmxLengthBytes;
    if (body.size() - at < valueLength) return;
    const std::string_view value = body.substr(at, valueLength);
    at += valueLength;

    const std::string_view name = body.substr(nameAt, nameLength);
    bool plain = false;
    if (name.empty() || !upperCaseInPlace(record_.data() + (name.data() - record_.data()), name.size(), plain)) continue;
    // The header's action and request key identify the answer; the body cannot change them.
    if (sameName(name, kActionKey) || sameName(name, kReqnoKey)) {
      if (g_qmxLogLevel & 0x08) qmxConsoleLog(platform::format("重复包头数据%@", std::string(name)));
      continue;
    }
    setField(name, value, false, plain);
  }
}

void qmxNewMSParse::readHsString() {
  const Field* field = findField(kHsStringKey);
  if (!field) return;
  // A line may name the field itself and replace it while it is read: the text read is the
  // value found now. Lines' names are upper-cased in place; no value shares their bytes.
  std::string_view text = field->value;
  if (size_t zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);

  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    const std::string_view name = line.substr(0, equals);
    bool plain = false;
    if (!upperCaseInPlace(record_.data() + (name.data() - record_.data()), name.size(), plain)) continue;
    setField(name, line.substr(equals + 1), false, plain);
  }
  // The field itself is not kept.
  const Field* hs = findField(kHsStringKey);
  if (!hs) return;
  fields_.erase(fields_.begin() + (hs - fields_.data()));
  if (!fieldIndex_.empty()) indexAll(fields_, kIndexedFields, fieldIndex_);
}

const qmxNewMSParse::Field* qmxNewMSParse::findField(std::string_view name) const {
  if (fields_.size() < kIndexedFields) {
    const uint32_t tag = nameTag(name);
    for (const Field& field : fields_) {
      if (field.tag == tag && sameName(field.name, name)) return &field;
    }
    return nullptr;
  }
  const auto found = fieldIndex_.find(name);
  return found == fieldIndex_.end() ? nullptr : &fields_[found->second];
}

void qmxNewMSParse::setField(std::string_view name, std::string_view value, bool text, bool plainName) {
  if (const Field* existing = findField(name)) {
    Field& field = fields_[static_cast<size_t>(existing - fields_.data())];
    field.value = value;
    field.text = text;
    return;
  }
  if (fields_.empty()) fields_.reserve(kIndexedFields);
  fields_.push_back(Field{name, value, nameTag(name), text, plainName});
  if (fields_.size() == kIndexedFields) {
    indexAll(fields_, kIndexedFields, fieldIndex_);
  } else if (fields_.size() > kIndexedFields) {
    fieldIndex_.emplace(name, fields_.size() - 1);
  }
}

void qmxNewMSParse::makeTable() const {
  dictvalue_.clear();
  for (const Field& field : fields_) {
    dictvalue_.set(std::string(field.name),
                   field.text ? Value(std::string(field.value)) : Value(dataOf(bytesSpan(field.value))));
  }
  fieldsRead_ = false;
}

void qmxNewMSParse::clearFields() {
  tooLarge_ = false;
  action_.reset();
  fieldsRead_ = false;
  fields_.clear();
  fieldIndex_.clear();
  record_.clear();
}

void qmxNewMSParse::setDictvalue(Dictionary dictvalue) {
  clearFields();
  dictvalue_ = std::move(dictvalue);
}

bool qmxNewMSParse::WriteParse(const std::string& path) const {
  if (path.empty()) return false;
  if (!platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(path))) return false;
  // Answers may carry tokens and account data: the dump is private to the user.
  return platform::PropertyList::writeXml(Value(dictvalue()), path, 0600);
}

void qmxNewMSParse::ReadParse(const std::string& path) {
  setDictvalue(platform::PropertyList::dictionaryFromFile(path).value_or(Dictionary()));
}

std::optional<std::string_view> qmxNewMSParse::fieldBytes(std::string_view name) const {
  if (name.empty() || (fieldsRead_ ? fields_.empty() : dictvalue_.empty())) return std::nullopt;
  // The names asked for are short: upper-cased on the stack, not in a new string.
  char upper[32];
  std::string longName;
  std::string_view key;
  if (name.size() <= sizeof upper) {
    for (size_t i = 0; i < name.size(); ++i) upper[i] = upperAscii(name[i]);
    key = std::string_view(upper, name.size());
  } else {
    longName = platform::toUpperAscii(name);
    key = longName;
  }
  if (fieldsRead_) {
    const Field* field = findField(key);
    if (!field) return std::nullopt;
    return field->value;
  }
  const Value* value = dictvalue_.find(key);
  if (!value) return std::nullopt;
  return rawBytes(*value);
}

std::optional<Data> qmxNewMSParse::GetNSData(std::string_view name) const {
  auto raw = fieldBytes(name);
  if (!raw) return std::nullopt;
  return dataOf(bytesSpan(*raw));
}

std::optional<std::string> qmxNewMSParse::GetByName(std::string_view name) const {
  auto raw = fieldBytes(name);
  if (!raw) return std::string();
  return platform::stringFromUtf8(bytesSpan(*raw));
}

std::optional<std::string_view> qmxNewMSParse::GetTextByName(std::string_view name) const {
  auto raw = fieldBytes(name);
  if (!raw) return std::string_view();
  if (!platform::isValidUtf8(*raw)) return std::nullopt;
  return raw;
}

std::optional<std::string> qmxNewMSParse::GetByNameGBK(std::string_view name) const { return GetByName(name); }

std::optional<std::string> qmxNewMSParse::GetByNameUnicode(std::string_view name) const { return GetByName(name); }

std::optional<std::string> qmxNewMSParse::GetValueData(std::string_view name) const {
  auto raw = fieldBytes(name);
  // Strict ASCII: a byte above 0x7F has no ASCII reading, so the value is taken as absent.
  if (!raw || raw->empty() || !isAscii(*raw)) return std::nullopt;
  return std::string(*raw);
}

std::optional<Data> qmxNewMSParse::GetNSDataBase64(std::string_view name) const {
  auto text = GetByName(name);
  if (!text || text->empty()) return std::nullopt;
  return platform::Base64::decode(*text);
}

int qmxNewMSParse::GetIntByName(std::string_view name) const {
  // Text that is not UTF-8 has no number: it counts as absent, like an empty text.
  auto text = GetByName(name);
  if (!text || text->empty()) return -1;
  return platform::intValue(*text);
}

std::vector<std::vector<std::string>> qmxNewMSParse::GetArrayByName(std::string_view name) const {
  std::vector<std::vector<std::string>> rows;
  auto text = GetByNameUnicode(name);
  if (!text) return rows;
  for (const std::string& row : platform::splitNonEmpty(*text, "\r\n")) {
    std::vector<std::string> cells = platform::split(row, "|");
    if (platform::hasSuffix(row, "|")) cells.pop_back();
    rows.push_back(std::move(cells));
  }
  return rows;
}

int qmxNewMSParse::GetReqno() const {
  auto key = GetByName("Reqno");
  return qmxGetReqno(key.value_or(""));
}

std::string qmxNewMSParse::GetToken() const { return GetByName("Token").value_or(""); }

int qmxNewMSParse::GetErrorNo() const { return platform::intValue(GetTextByName("ErrorNo").value_or("")); }

std::string qmxNewMSParse::GetErrorMessage() const { return GetByName("ErrorMessage").value_or(""); }

int qmxNewMSParse::GetAction() const {
  // Asked by the channel and by each observer of every answer.
  if (!action_) action_ = platform::intValue(GetTextByName("Action").value_or(""));
  return *action_;
}

bool qmxNewMSParse::IsAction(std::string_view action) const { return platform::intValue(action) == GetAction(); }

bool qmxNewMSParse::IsAllJyLogin() const { return IsAction("100") || IsAction("104"); }

bool qmxNewMSParse::IsIphoneKey(int64_t iphonekey, int32_t reqno) {
  // Read in place: the key is longer than a short string and this runs for every answer.
  const auto raw = fieldBytes(kReqnoKey);
  const std::string_view key = raw && platform::isValidUtf8(*raw) ? *raw : std::string_view();
  if (key.empty()) {
    static constexpr std::string_view kNoReqno = "==============应答数据Reqno为空！！！！！！！=============";
    if (g_qmxLogLevel & 0x08) qmxConsoleLog(kNoReqno);
    qmxWriteLogEntry(__FILE__, "-[qmxNewMSParse IsIphoneKey:reqno:]", __LINE__, kNoReqno);
    return false;
  }
  const qmxNewReqno parsed = qmxNewReqno::reqnoWithString(key);
  if (parsed.getReqno() != reqno || parsed.getIphoneKey() != iphonekey) return false;

  const std::string token = GetToken();
  if (token.empty()) return true;
  if (auto sink = qmxTokenSink::getShareSink()) {
    sink->setlocalValue(platform::format("QMXTOKEN_%d", parsed.getTokenKind()), token);
  } else if (g_qmxLogLevel & 0x02) {
    qmxConsoleLog("未注册令牌存储,应答中的令牌未保存");
  }
  qmxperformSelector(this, kCommTokenHook);
  return true;
}

std::optional<Dictionary> qmxNewMSParse::GetJsonData() const {
  if (tooLarge_) return std::nullopt;
  const Dictionary& table = dictvalue();
  if (table.empty()) return std::nullopt;
  Dictionary json;
  for (const auto& [name, value] : table) {
    const std::string upper = platform::toUpperAscii(name);
    if (platform::hasPrefix(upper, kGridPrefix)) continue;
    auto raw = rawBytes(value);
    auto text = raw ? platform::stringFromUtf8(bytesSpan(*raw)) : std::nullopt;
    if (!text) continue;
    json.set(upper, Value(isCleanedField(name) ? withoutCellControls(*text) : std::move(*text)));
  }
  for (int n = 0; n < kGridCount; ++n) {
    const std::string gridName(kGridNames[n]);
    std::string text = GetByName(gridName).value_or("");
    if (n == 0 && text.empty()) text = GetByName(kGridPrefix).value_or("");
    text = platform::trimWhitespace(text);
    if (text.empty()) continue;
    platform::Array rows;
    for (const std::string& row : platform::split(text, "\r\n")) rows.emplace_back(cellControlsAsLineBreaks(row));
    json.set(gridName, Value(std::move(rows)));
  }
  return json;
}

namespace {

// ---- the JSON text of an answer, written in one pass ----
//
// The text is what the JSON library makes of GetJsonData (compact, keys in table order,
// UTF-8 kept): '"' and '\' escaped, \b \t \n \f \r by letter, other bytes below 0x20 as
// \u00xx. Values are checked as UTF-8 while they are written; one that is not is taken back
// out, as GetJsonData leaves it out.

// What a byte needs: 0 nothing, 1 an escape, 2 the start of a multi-byte sequence.
constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 1;
  table['"'] = 1;
  table['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) table[c] = 2;
  return table;
}();

// The first of 8 bytes (in memory order) that needs anything: below 0x20, '"', '\' or above
// 0x7F; 8 when none does. (Each test flags its first hit exactly; later flags may be false,
// which the lowest one never is.)
inline size_t firstSpecial(uint64_t x) {
  static_assert(std::endian::native == std::endian::little, "the lowest flag must be the first byte");
  constexpr uint64_t ones = 0x0101010101010101ULL;
  constexpr uint64_t highs = 0x8080808080808080ULL;
  const uint64_t quote = x ^ (ones * '"');
  const uint64_t slash = x ^ (ones * '\\');
  const uint64_t flags = (x & highs) | ((x - ones * 0x20) & ~x & highs) | ((quote - ones) & ~quote & highs) |
                         ((slash - ones) & ~slash & highs);
  return flags ? static_cast<size_t>(__builtin_ctzll(flags)) / 8 : 8;
}

// Length of the strict UTF-8 sequence at text[i] (as platform::isValidUtf8 reads it), 0 when
// the bytes there are not one.
size_t utf8SequenceAt(std::string_view text, size_t i, char32_t* codePoint = nullptr) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  size_t length;
  char32_t min;
  char32_t cp;
  if (b0 < 0x80) {
    if (codePoint) *codePoint = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (codePoint) *codePoint = cp;
  return length;
}

// White space as the platform's trimming takes it: ASCII space, tab to CR, and the Unicode
// spaces.
bool isUnicodeSpace(char32_t cp) {
  return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

size_t spaceAt(std::string_view text, size_t i) {
  const char c = text[i];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  char32_t cp = 0;
  const size_t length = utf8SequenceAt(text, i, &cp);
  return length > 1 && isUnicodeSpace(cp) ? length : 0;
}

// platform::trimWhitespace without the copy. Bytes that are not UTF-8 are never trimmed.
std::string_view trimmedView(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t n = spaceAt(text, start);
    if (n == 0) break;
    start += n;
  }
  size_t end = text.size();
  while (end > start) {
    size_t lead = end - 1;
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    if (spaceAt(text, lead) != end - lead) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

// How the servers' in-cell separators (codes 1 to 9) are written. Grid: as line breaks, and
// every CR LF ends a row (the text is the inside of a list of row texts).
enum class CellControls { Escape, Drop, Grid };

// Writes at a cursor into `out`, which it grows itself (doubling) and cuts back to what was
// written when it goes: no per-piece insert with its checks and bookkeeping.
template <class Buffer>
class JsonWriter {
 public:
  JsonWriter(Buffer& out, size_t maxBytes) : out_(out), start_(out.size()), size_(out.size()), maxBytes_(maxBytes) {}
  ~JsonWriter() { out_.resize(size_); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // False once something would have taken the text beyond the cap (nothing more is held).
  bool fits() const { return !overflowed_; }
  void makeRoom(size_t bytes) {
    if (out_.size() - size_ < bytes) out_.resize(size_ + bytes);
  }
  size_t mark() const { return size_; }
  // Takes back what was written since `mark`, the overflow of it too.
  void rollBack(size_t mark) {
    size_ = mark;
    overflowed_ = false;
  }

  // Inline, so the short constant pieces are copied without a call.
  [[gnu::always_inline]] void raw(std::string_view text) {
    if (text.empty() || !room(text.size())) return;
    std::memcpy(at(text.size()), text.data(), text.size());
  }
  [[gnu::always_inline]] void raw(char c) {
    if (room(1)) *at(1) = static_cast<typename Buffer::value_type>(c);
  }
  // `,"name":` (without the comma for the first), for a name that needs no escape.
  void plainKey(std::string_view name, bool first) {
    const size_t size = name.size() + (first ? 3 : 4);
    if (!room(size)) return;
    auto* p = at(size);
    if (!first) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p = ':';
  }

  // `text` as the inside of a JSON string; false when it is not valid UTF-8 or the cap was
  // reached.
  bool escaped(std::string_view text, CellControls cells) {
    const size_t n = text.size();
    const char* const p = text.data();
    size_t i = 0;
    size_t run = 0;  // start of the bytes not yet copied
    while (i < n) {
      if (n - i >= 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        const size_t plain = firstSpecial(word);
        i += plain;
        if (plain == 8) continue;
      }
      const auto c = static_cast<unsigned char>(p[i]);
      switch (kByteClass[c]) {
        case 0:
          ++i;
          break;
        case 2: {
          const size_t length = utf8SequenceAt(text, i);
          if (length == 0) return false;
          i += length;
          break;
        }
        default:
          raw(text.substr(run, i - run));
          if (c == '\r' && cells == CellControls::Grid && i + 1 < n && p[i + 1] == '\n') {
            raw("\",\"");
            ++i;
          } else {
            escape(c, cells);
          }
          run = ++i;
          if (overflowed_) return false;
          break;
      }
    }
    raw(text.substr(run));
    return !overflowed_;
  }

 private:
  [[gnu::always_inline]] bool room(size_t more) {
    if (!overflowed_ && size_ - start_ + more > maxBytes_) overflowed_ = true;
    return !overflowed_;
  }

  // Where `more` bytes go, the buffer grown first when they do not fit.
  [[gnu::always_inline]] typename Buffer::value_type* at(size_t more) {
    if (out_.size() - size_ < more) grow(more);
    typename Buffer::value_type* where = out_.data() + size_;
    size_ += more;
    return where;
  }

  void escape(unsigned char c, CellControls cells) {
    if (c >= 1 && c <= 9 && cells != CellControls::Escape) {
      if (cells == CellControls::Grid) raw("\\r\\n");
      return;
    }
    switch (c) {
      case '"': raw("\\\""); return;
      case '\\': raw("\\\\"); return;
      case '\b': raw("\\b"); return;
      case '\t': raw("\\t"); return;
      case '\n': raw("\\n"); return;
      case '\f': raw("\\f"); return;
      case '\r': raw("\\r"); return;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        raw(std::string_view(code, sizeof code));
      }
    }
  }

  // Kept out of line: the pieces written inline stay small.
  [[gnu::noinline]] void grow(size_t more) { out_.resize(std::max(out_.size() * 2, size_ + more)); }

  Buffer& out_;
  const size_t start_;
  size_t size_;  // end of what was written; `out_` may be longer
  const size_t maxBytes_;
  bool overflowed_ = false;
};

// No byte of the name needs an escape or a UTF-8 check.
bool isPlainName(std::string_view name) {
  for (const char c : name) {
    if (kNameByte[static_cast<unsigned char>(c)] & kNotPlain) return false;
  }
  return true;
}

// `plain`: isPlainName(name), when the caller knows it already.
template <class Buffer>
void writeKey(JsonWriter<Buffer>& json, bool& first, std::string_view name, std::optional<bool> plain = std::nullopt) {
  if (plain ? *plain : isPlainName(name)) {
    json.plainKey(name, first);
    first = false;
    return;
  }
  if (!first) json.raw(',');
  first = false;
  json.raw('"');
  json.escaped(name, CellControls::Escape);
  json.raw("\":");
}

enum class GridText { Written, Blank, Unusable };

// A grid as the list of its rows (CR LF between rows, in-cell separators as line breaks),
// written in one run over its text,
// white space trimmed from both ends first. Blank: nothing but white space, so nothing is
// written. Unusable: missing, empty or not UTF-8, so nothing is written either.
template <class Buffer>
GridText writeGrid(JsonWriter<Buffer>& json, bool& first, std::string_view name,
                   std::optional<std::string_view> grid) {
  if (!grid || grid->empty()) return GridText::Unusable;
  const std::string_view text = trimmedView(*grid);
  if (text.empty()) return GridText::Blank;
  const size_t mark = json.mark();
  const bool wasFirst = first;
  writeKey(json, first, name);
  json.raw("[\"");
  const bool valid = json.escaped(text, CellControls::Grid);
  json.raw("\"");
  if (!valid) {
    // A grid that met the cap counts only when it would have been written at all.
    if (!json.fits() && platform::isValidUtf8(text)) return GridText::Unusable;
    json.rollBack(mark);
    first = wasFirst;
    return GridText::Unusable;
  }
  json.raw(']');
  return GridText::Written;
}

// The JSON library's compact text of a dictionary of texts and lists of texts.
std::optional<std::string> jsonTextOf(const Dictionary& json) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : json) {
    if (const platform::Array* rows = value.asArray()) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const Value& row : *rows) list.push_back(row.stringOrEmpty());
      object[key] = std::move(list);
    } else {
      object[key] = value.stringOrEmpty();
    }
  }
  try {
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// A name the one-pass writer can take as it stands: no lower-case ASCII, valid UTF-8 (checked
// only when a byte above 0x7F asks for it).
bool isSimpleName(std::string_view name) {
  bool ascii = true;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return false;
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  return ascii || platform::isValidUtf8(name);
}

// The one-pass text of the fields in `fields`, each seen through `entry` as a FieldView. Nothing
// when a name is not one the writer can take as it stands: the caller then goes through the
// dictionary view.
enum class Written { Text, None, NotSimple };

struct FieldView {
  std::string_view name;
  std::optional<std::string_view> raw;  // nothing for a value that is neither bytes nor text
  std::optional<bool> plainName;        // isPlainName(name), when known
};

// `parsed`: the names are those of a parsed answer, upper case and UTF-8 already.
template <bool parsed, class Buffer, class Fields, class Entry>
Written writeJsonOf(Buffer& out, size_t maxBytes, const Fields& fields, Entry entry) {
  // A table filled by the host may hold two names that meet in upper case, or names that
  // are not UTF-8; the dictionary view settles those as it always did. Parsed answers are
  // upper case and UTF-8 throughout, so their grids are found by their exact names here,
  // in the same pass.
  // One allocation for text that needs few escapes (an eighth more than the bytes leaves room
  // for the quotes and commas of grid rows); never more than the cap.
  size_t estimate = 2;
  std::array<std::optional<std::string_view>, kGridCount> grids{};
  std::optional<std::string_view> gridStandIn;
  for (const auto& field : fields) {
    const auto [name, raw, plain] = entry(field);
    if (!parsed && !isSimpleName(name)) return Written::NotSimple;
    if (raw) estimate += name.size() + raw->size() + raw->size() / 8 + 8;
    if (name.starts_with(kGridPrefix)) {
      if (name.size() == kGridPrefix.size()) {
        gridStandIn = raw;
      } else if (name.size() == kGridPrefix.size() + 1 && name.back() >= '0' && name.back() <= '9') {
        grids[static_cast<size_t>(name.back() - '0')] = raw;
      }
    }
  }

  JsonWriter<Buffer> json(out, maxBytes);
  json.makeRoom(maxBytes < estimate ? maxBytes + 1 : estimate);
  json.raw('{');
  bool first = true;
  for (const auto& field : fields) {
    const auto [name, raw, plain] = entry(field);
    if (name.starts_with(kGridPrefix)) continue;
    if (!raw) continue;
    const size_t mark = json.mark();
    const bool wasFirst = first;
    writeKey(json, first, name, plain);
    json.raw('"');
    if (!json.escaped(*raw, isCleanedField(name) ? CellControls::Drop : CellControls::Escape)) {
      // A field that met the cap counts only when it would have been written at all.
      if (!json.fits() && platform::isValidUtf8(*raw)) return Written::None;
      json.rollBack(mark);  // not UTF-8: the field is left out
      first = wasFirst;
      continue;
    }
    json.raw('"');
  }
  for (size_t n = 0; n < grids.size(); ++n) {
    const std::string_view gridName = kGridNames[n];
    // "GRID" stands in for a "GRID0" that is missing, empty or not UTF-8.
    GridText grid = writeGrid(json, first, gridName, grids[n]);
    if (n == 0 && grid == GridText::Unusable && json.fits()) grid = writeGrid(json, first, gridName, gridStandIn);
    if (!json.fits()) return Written::None;
  }
  json.raw('}');
  return json.fits() ? Written::Text : Written::None;
}

}  // namespace

template <class Buffer>
bool qmxNewMSParse::writeJson(Buffer& out, size_t maxBytes) const {
  if (tooLarge_) return false;
  Written written;
  if (fieldsRead_) {
    if (fields_.empty()) return false;
    written = writeJsonOf<true>(out, maxBytes, fields_, [](const Field& field) {
      return FieldView{field.name, field.value, field.plainName};
    });
  } else {
    if (dictvalue_.empty()) return false;
    written = writeJsonOf<false>(out, maxBytes, dictvalue_, [](const Dictionary::Entry& field) {
      return FieldView{field.first, rawBytes(field.second), std::nullopt};
    });
  }
  if (written != Written::NotSimple) return written == Written::Text;
  const auto json = GetJsonData();
  const auto text = json ? jsonTextOf(*json) : std::nullopt;
  if (!text || text->size() > maxBytes) return false;
  out.insert(out.end(), text->begin(), text->end());
  return true;
}

std::optional<std::string> qmxNewMSParse::GetJsonText(size_t maxBytes) const {
  std::string out;
  if (!writeJson(out, maxBytes)) return std::nullopt;
  return out;
}

std::optional<Data> qmxNewMSParse::GetJsonBytes(size_t maxBytes) const {
  Data out;
  if (!writeJson(out, maxBytes)) return std::nullopt;
  return out;
}

int64_t qmxNewMSParse::UpLoadLogInfo(std::string_view text) {
  auto channel = qmxRequestSink::getShareSink(2);
  if (!channel) return 0;
  Dictionary request;
  setQmxObject(request, Value(kLogUploadAction), "Action");
  setQmxObject(request, qmxKeyChain::load("com.qmx.logmobile"), "ImageUrl");
  const platform::Environment device = platform::Environment::current();
  const auto bundle = platform::Bundle::main();
  const Value version = bundle->objectForInfoDictionaryKey("CFBundleVersion");
  setQmxObject(request,
               Value(platform::format("设备版本:%@%@\r\n软件版本号:%@\r\n%@", device.deviceModel,
                                      device.systemVersion, version, text)),
               "Grid");
  setQmxObject(request, Value(TimeToFormatString("yyyy-MM-dd HH:mm:sss", 0)), "date");
  setQmxObject(request, Value(qmxKeyReqno(channel->requesterObject(), 1)), "Reqno");
  return channel->sendRequest(kLogUploadAction, request);
}

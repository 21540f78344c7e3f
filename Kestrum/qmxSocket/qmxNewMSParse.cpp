#include "Kestrum/qmxSocket/qmxNewMSParse.h"

#include <algorithm>
#include <array>
#include <charconv>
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

}  // namespace

void qmxNewMSParse::setActionAns2013(std::span<const uint8_t> record) {
  // One copy of the record holds every field: no allocation per field.
  setActionAns2013(Data(record.begin(), record.end()));
}

void qmxNewMSParse::setActionAns2013(Data&& record) {
  clearFields();
  dictvalue_.clear();
  fieldsRead_ = true;
  if (record.size() < kqmx2013KeyOffset) return;
  // The record is kept as it came: a large answer is neither copied nor grown for the
  // action's text, which has a buffer of its own.
  record_ = std::move(record);
  const auto actionEnd =
      std::to_chars(actionText_.data(), actionText_.data() + actionText_.size(), qmxGetLE16(record_.data())).ptr;
  setField(kActionKey, std::string_view(actionText_.data(), static_cast<size_t>(actionEnd - actionText_.data())), true,
           true);
  const std::string_view bytes = bytesView(record_);

  const size_t keyLength = qmxGetLE16(record_.data() + kqmx2013KeyLengthOffset);
  if (keyLength > 0 && kqmx2013KeyOffset + keyLength <= bytes.size()) {
    setField(kReqnoKey, bytes.substr(kqmx2013KeyOffset, keyLength), false, true);
  }

  const size_t blockLengthOffset = kqmx2013KeyOffset + keyLength;
  if (blockLengthOffset + kqmxShortLengthBytes <= bytes.size()) {
    const size_t blockLength = qmxGetLE16(record_.data() + blockLengthOffset);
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
    if (name.empty() || !upperCaseInPlace(writable(name), name.size(), plain)) continue;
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
    if (!upperCaseInPlace(writable(name), name.size(), plain)) continue;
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

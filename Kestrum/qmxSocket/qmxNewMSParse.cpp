#include "Kestrum/qmxSocket/qmxNewMSParse.h"

#include <nlohmann/json.hpp>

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
constexpr size_t kPairHeadBytes = kqmxShortLengthBytes + kqmxLengthBytes;

std::string_view bytesView(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const uint8_t> bytesSpan(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

Data dataOf(std::span<const uint8_t> bytes) { return Data(bytes.begin(), bytes.end()); }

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

// Fields whose text the servers pad with cell separators.
bool isCleanedField(std::string_view name) {
  return platform::equalsIgnoringCase(name, "title") || platform::equalsIgnoringCase(name, "bankmoney") ||
         platform::equalsIgnoringCase(name, "accountlist");
}

}  // namespace

void qmxNewMSParse::setActionAns2013(std::span<const uint8_t> record) {
  dictvalue_.clear();
  if (record.size() < kqmx2013KeyOffset) return;
  dictvalue_.set(std::string(kActionKey), Value(std::to_string(qmxGetLE16(record.data()))));

  const size_t keyLength = qmxGetLE16(record.data() + kqmx2013KeyLengthOffset);
  if (keyLength > 0 && kqmx2013KeyOffset + keyLength <= record.size()) {
    dictvalue_.set(std::string(kReqnoKey), Value(dataOf(record.subspan(kqmx2013KeyOffset, keyLength))));
  }

  const size_t blockLengthOffset = kqmx2013KeyOffset + keyLength;
  if (blockLengthOffset + kqmxShortLengthBytes <= record.size()) {
    const size_t blockLength = qmxGetLE16(record.data() + blockLengthOffset);
    const size_t bodyOffset = keyLength + blockLength + kqmx2013FixedClearBytes;
    if (bodyOffset <= record.size()) readBody(record.subspan(bodyOffset));
  }
  readHsString();
  removeQmxObjectForKey(dictvalue_, "HsString");
}

void qmxNewMSParse::readBody(std::span<const uint8_t> body) {
  size_t at = 0;
  while (body.size() - at >= kPairHeadBytes) {
    const size_t nameLength = qmxGetLE16(body.data() + at);
    at += kqmxShortLengthBytes;
    if (body.size() - at < nameLength) return;
    const std::span<const uint8_t> name = body.subspan(at, nameLength);
    at += nameLength;
    if (body.size() - at < kqmxLengthBytes) return;
    const size_t valueLength = qmxGetLE32(body.data() + at);
    at += kqmxLengthBytes;
    if (body.size() - at < valueLength) return;
    const std::span<const uint8_t> value = body.subspan(at, valueLength);
    at += valueLength;

    auto text = platform::stringFromUtf8(name);
    if (!text || text->empty()) continue;
    std::string key = platform::toUpperAscii(*text);
    // The header's action and request key identify the answer; the body cannot change them.
    if (key == kActionKey || key == kReqnoKey) {
      if (g_qmxLogLevel & 0x08) qmxConsoleLog(platform::format("重复包头数据%@", key));
      continue;
    }
    dictvalue_.set(std::move(key), Value(dataOf(value)));
  }
}

void qmxNewMSParse::readHsString() {
  auto raw = fieldBytes(kHsStringKey);
  if (!raw) return;
  std::string_view text = *raw;
  if (size_t zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);

  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    auto name = platform::stringFromUtf8(bytesSpan(line.substr(0, equals)));
    if (!name) continue;
    dictvalue_.set(platform::toUpperAscii(*name), Value(dataOf(bytesSpan(line.substr(equals + 1)))));
  }
}

bool qmxNewMSParse::WriteParse(const std::string& path) const {
  if (path.empty()) return false;
  if (!platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(path))) return false;
  // Answers may carry tokens and account data: the dump is private to the user.
  return platform::PropertyList::writeXml(Value(dictvalue_), path, 0600);
}

void qmxNewMSParse::ReadParse(const std::string& path) {
  dictvalue_ = platform::PropertyList::dictionaryFromFile(path).value_or(Dictionary());
}

std::optional<std::string_view> qmxNewMSParse::fieldBytes(std::string_view name) const {
  if (name.empty() || dictvalue_.empty()) return std::nullopt;
  const Value* value = dictvalue_.find(platform::toUpperAscii(name));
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

int qmxNewMSParse::GetErrorNo() const { return platform::intValue(GetByName("ErrorNo").value_or("")); }

std::string qmxNewMSParse::GetErrorMessage() const { return GetByName("ErrorMessage").value_or(""); }

int qmxNewMSParse::GetAction() const { return platform::intValue(GetByName("Action").value_or("")); }

bool qmxNewMSParse::IsAction(std::string_view action) const { return platform::intValue(action) == GetAction(); }

bool qmxNewMSParse::IsAllJyLogin() const { return IsAction("100") || IsAction("104"); }

bool qmxNewMSParse::IsIphoneKey(int64_t iphonekey, int32_t reqno) {
  const std::string key = GetByName("Reqno").value_or("");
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
  if (dictvalue_.empty()) return std::nullopt;
  Dictionary json;
  for (const auto& [name, value] : dictvalue_) {
    const std::string upper = platform::toUpperAscii(name);
    if (platform::hasPrefix(upper, kGridPrefix)) continue;
    auto raw = rawBytes(value);
    auto text = raw ? platform::stringFromUtf8(bytesSpan(*raw)) : std::nullopt;
    if (!text) continue;
    json.set(upper, Value(isCleanedField(name) ? withoutCellControls(*text) : std::move(*text)));
  }
  for (int n = 0; n < kGridCount; ++n) {
    const std::string gridName = platform::format("GRID%d", n);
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

std::optional<std::string> qmxNewMSParse::GetJsonText() const {
  auto json = GetJsonData();
  if (!json) return std::nullopt;
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : *json) {
    if (const platform::Array* rows = value.asArray()) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const Value& row : *rows) list.push_back(row.stringOrEmpty());
      object[key] = std::move(list);
    } else {
      object[key] = value.stringOrEmpty();
    }
  }
  try {
    return object.dump();
  } catch (const nlohmann::json::exception&) {
    // Every text here was checked as UTF-8; a failure would be a fault of ours, not a crash.
    return std::nullopt;
  }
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

/*
 * Runs a set of simulated servers on the loopback address and builds the answers they give.
 * Starting loads a stock list, brings up one server per kind in use, and brings up the load
 * balancer last because its answer is made of the other servers' ports. Requests reach the answer
 * builders through callbacks that share the one read-only stock list; only the order callback
 * keeps state, its running contract number. The file service is started separately and may be
 * absent. Once servers are up, their addresses can be turned into server table entries and their
 * received requests into a text summary.
 */
#include "demo/qmxDemoBrokers.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxSession.h"
#include "demo/qmxDemoKindName.h"
#include "demo/qmxDemoProtocol.h"
#include "demo/qmxDemoQuote.h"
#include "demo/qmxDemoStockFile.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/net/HttpClient.h"

namespace {

// The kinds the demo bundle marks in use ("qmxserver_<index>" = 1), load balancing apart.
constexpr int kKinds[] = {1, 2, 4, 16, 32};

using Stocks = std::shared_ptr<const qmxDemoStockFile>;

// What the quotes server knows of the demo's one stock.
brokersim::ScriptedAnswer quoteAnswer() {
  // The figures agree with each other, so keep them in step when editing: 12.34 - 11.78 gives the
  // +0.56 of UpDown, the last GRID0 row ends on NewPrice, and the third column, 31200 + 40100 +
  // 52156, adds up to the Volume of 123456.
  brokersim::ScriptedAnswer answer = brokersim::ScriptedAnswer::withFields({
      {"StockCode", qmxDemoQuote::kStockCode},
      {"StockName", "演示科技"},
      {"NewPrice", "12.34"},
      {"PreClose", "11.78"},
      {"UpDown", "+0.56"},
      {"Volume", "123456"},
      {"GRID0", "09:30|12.02|31200\r\n10:30|12.18|40100\r\n11:30|12.34|52156"},
  });
  answer.errorNo = 0;
  return answer;
}

// The counterpart of the successful answers, which set errorNo to 0: a refusal carries -1 and its
// reason as the message, with no fields.
brokersim::ScriptedAnswer refusal(std::string reason) {
  brokersim::ScriptedAnswer answer;
  answer.errorNo = -1;
  answer.errorMessage = std::move(reason);
  return answer;
}

// Empty text is refused explicitly, since all_of is true for an empty range. The callers rely on
// this to reject blank fields and a price with nothing before or after its point.
bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number written in decimal digits only (no sign, no spaces); nothing otherwise or
// when it does not fit.
std::optional<int64_t> wholeNumber(std::string_view text) {
  // from_chars would accept a leading minus sign, so the digit check comes first. That is why
  // callers never see a negative number.
  if (!allDigits(text)) return std::nullopt;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still be too large: a 20-digit number makes from_chars report out of range,
  // and the caller sees nothing, just as for malformed text.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What the request said, for a refusal's text; cut short so a long field stays readable.
std::string quoted(const std::optional<std::string>& value) {
  // An absent field reads as 无 without quotation marks, which keeps it apart from a field that was
  // sent empty. Up to 24 UTF-16 units are shown whole; from 25 on, the first 20 and an ellipsis.
  if (!value) return "无";
  if (platform::utf16Length(*value) <= 24) return "\"" + *value + "\"";
  return "\"" + platform::utf16Prefix(*value, 20) + "…\"";
}

// Action 1001: one stock by "StockCode", or a window of the list by "StartPos"/"MaxCount".
brokersim::ScriptedAnswer quoteListAnswer(const brokersim::ReceivedRequest& asked, const qmxDemoStockFile& stocks) {
  const auto startText = asked.field(qmxdemo::kStartPosField);
  const auto countText = asked.field(qmxdemo::kMaxCountField);
  // Only the absence of both window fields selects the single-stock answer. With just one of them
  // the request counts as a list request and is refused for the other.
  if (!startText && !countText) return quoteAnswer();
  const auto start = startText ? wholeNumber(*startText) : std::nullopt;
  if (!start)
    return refusal("行情列表请求无效: StartPos 应为从 0 起的行号, 收到 " + quoted(startText));
  const auto count = countText ? wholeNumber(*countText) : std::nullopt;
  if (!count || *count < 1 || *count > qmxdemo::kMaxListWindow)
    return refusal(platform::format("行情列表请求无效: MaxCount 应为 1 到 %d 的行数, 收到 %@",
                                    qmxdemo::kMaxListWindow, quoted(countText)));
  const auto& rows = stocks.rows();
  const auto total = static_cast<int64_t>(rows.size());
  std::string grid;
  // Rows past the end are left out, not refused: with 5 rows, start 3 and count 10 give rows 3 and
  // 4, and start 5 gives an empty grid with the total still reported. Testing against total first
  // also means the sum is computed only for a start inside the list, so a huge start cannot
  // overflow it.
  for (int64_t row = *start; row < total && row < *start + *count; ++row) {
    if (!grid.empty()) grid += "\r\n";
    grid += rows[static_cast<size_t>(row)];
  }
  brokersim::ScriptedAnswer answer = brokersim::ScriptedAnswer::withFields({
      {qmxdemo::kStartPosField, std::to_string(*start)},
      {qmxdemo::kTotalCountField, std::to_string(total)},
      {"GRID0", grid},
  });
  answer.errorNo = 0;
  // As the client does with its requests: a long body travels deflated.
  answer.compress = grid.size() > 512;
  return answer;
}

// A price as the order form sends it: digits, at most one point with digits after it.
bool isPrice(std::string_view text) {
  // Without a point, find gives npos and substr takes the whole text, so "12" passes as a whole
  // part alone. "12.", ".5" and "1.2.3" all fail the digit checks.
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  if (!allDigits(whole) || text.size() > 16) return false;
  if (point != std::string_view::npos && !allDigits(text.substr(point + 1))) return false;
  // Some character other than 0 and the point must remain, which refuses "0" and "0.00" but
  // accepts "0.01". The value is never converted to a floating-point number.
  return text.find_first_not_of("0.") != std::string_view::npos;
}

// Action 1201: the order, checked as the broker's counter would before it takes it.
brokersim::ScriptedAnswer orderAnswer(const brokersim::ReceivedRequest& asked, const qmxDemoStockFile& stocks,
                                      int64_t& lastEntrustNo) {
  // The checks run in a fixed order and the first failure decides the message. The form of the
  // code is checked before the list is searched, so a malformed code and an unknown one get
  // different refusals.
  const auto code = asked.field("StockCode");
  if (!code || code->size() != 6 || !allDigits(*code))
    return refusal("委托失败: 证券代码应为六位数字, 收到 " + quoted(code));
  if (!stocks.hasCode(*code)) return refusal("委托失败: 证券代码 " + *code + " 不存在");
  const auto price = asked.field("Price");
  if (!price || !isPrice(*price)) return refusal("委托失败: 委托价格应为大于 0 的数字, 收到 " + quoted(price));
  const auto amountText = asked.field("Amount");
  const auto amount = amountText ? wholeNumber(*amountText) : std::nullopt;
  // Zero needs its own test because 0 % 100 is 0 as well. An amount of 300 passes; 250 leaves 50
  // and is refused.
  if (!amount || *amount <= 0 || *amount % 100 != 0)
    return refusal("委托失败: 委托数量应为 100 股的整数倍, 收到 " + quoted(amountText));
  const auto direction = asked.field("Direction");
  if (!direction || (*direction != "B" && *direction != "S"))
    return refusal("委托失败: 买卖方向应为 B(买入) 或 S(卖出), 收到 " + quoted(direction));
  // Counted only after every check has passed, so a refused order uses up no number. The count
  // starts at 0, making the first accepted order number 1.
  const int64_t entrustNo = ++lastEntrustNo;
  brokersim::ScriptedAnswer answer =
      brokersim::ScriptedAnswer::withFields({{qmxdemo::kEntrustNoField, std::to_string(entrustNo)}});
  answer.errorNo = 0;
  answer.errorMessage = platform::format("%@委托已提交, 合同号 %@", *direction == "B" ? "买入" : "卖出",
                                         std::to_string(entrustNo));
  return answer;
}

// Every kind gets a configuration, but only the quote and trade kinds get answer callbacks here.
// Without longLived the lifetime and idle limit keep the defaults of BrokerConfig.
brokersim::BrokerConfig configFor(int kind, bool longLived, const Stocks& stocks) {
  brokersim::BrokerConfig config;
  config.kind = kind;
  if (longLived) {
    config.lifetime = std::chrono::hours(24);
    config.idleLimit = std::chrono::hours(24);
  }
  if (kind == qmxdemo::kQuoteServerKind) {
    // The callback holds its own share of the stock list, because it is called long after start()
    // has returned and its local pointer is gone.
    config.answerFrom[qmxdemo::kQuoteListAction] = [stocks](const brokersim::ReceivedRequest& asked) {
      return quoteListAnswer(asked, *stocks);
    };
  }
  if (kind == qmxdemo::kTradeServerKind) {
    // The server's own contract numbers: the builder lives as long as its server.
    config.answerFrom[qmxdemo::kOrderAction] = [stocks, lastEntrustNo = int64_t{0}](
                                                   const brokersim::ReceivedRequest& asked) mutable {
      return orderAnswer(asked, *stocks, lastEntrustNo);
    };
  }
  return config;
}

}  // namespace

// Gives back either a complete set or null. On an early return the partly filled object is
// destroyed, and its destructor stops the servers already running. An empty stockFile means the
// list from the resource bundle.
std::unique_ptr<qmxDemoBrokers> qmxDemoBrokers::start(bool longLived, std::string& error,
                                                     const std::string& stockFile) {
  std::string path = stockFile;
  if (path.empty()) {
    const auto found = GetQmxBundlePath(qmxDemoStockFile::kName, qmxDemoStockFile::kType);
    if (!found) {
      error = platform::format("the stock list %@.%@ is missing from the resource bundle %@.bundle",
                               qmxDemoStockFile::kName, qmxDemoStockFile::kType, g_nsBundlename.get());
      return nullptr;
    }
    path = *found;
  }
  auto list = qmxDemoStockFile::load(path, error);
  if (!list) return nullptr;
  const Stocks stocks = std::make_shared<const qmxDemoStockFile>(std::move(*list));

  std::unique_ptr<qmxDemoBrokers> brokers(new qmxDemoBrokers());
  for (const int kind : kKinds) {
    auto server = brokersim::BrokerServer::start(configFor(kind, longLived, stocks));
    if (!server) {
      error = platform::format("cannot start the simulated %@ server on 127.0.0.1 (no free port, or the packet "
                               "key settings of qmxappsys are malformed)",
                               qmxDemoKindName(kind));
      return nullptr;
    }
    brokers->servers_.push_back(Server{kind, qmxDemoKindName(kind), std::move(server)});
  }
  // The load balancer hands out the servers above; the bundle names only the balancer
  // as its load-balancing list.
  brokersim::BrokerConfig balancer = configFor(8, longLived, stocks);
  brokersim::BalancerAnswer lists;
  // address() looks in servers_, so these calls work only after the loop above has filled it;
  // before that they would give empty strings.
  lists.serverHQ = brokers->address(1);
  lists.serverJY = brokers->address(2);
  lists.serverZX = brokers->address(4);
  lists.serverKH = brokers->address(32);
  lists.errorNo = 0;
  balancer.balancer = lists;
  auto server = brokersim::BrokerServer::start(balancer);
  if (!server) {
    error = "cannot start the simulated load-balancing server on 127.0.0.1";
    return nullptr;
  }
  brokers->servers_.push_back(Server{8, qmxDemoKindName(8), std::move(server)});
  return brokers;
}

// Calls stop() even when the owner already has, so stopping a server or the file service twice
// must stay harmless.
qmxDemoBrokers::~qmxDemoBrokers() { stop(); }

// Independent of the simulated servers: a failure leaves them running and only sets reason. The
// folder must exist before the certificates are made, and the certificates before the service
// starts, since its configuration names their files.
bool qmxDemoBrokers::startFileService(const std::string& certificateFolder, std::string& reason) {
  if (!platform::FileUtil::createPrivateFolder(certificateFolder)) {
    reason = "cannot create " + certificateFolder;
    return false;
  }
  const auto certificates = brokersim::FileService::makeTestCertificates(certificateFolder);
  if (!certificates) {
    reason = "no certificates could be made (is the openssl command installed?)";
    return false;
  }
  brokersim::FileService::Config config;
  config.certificateFile = certificates->certificateFile;
  config.privateKeyFile = certificates->privateKeyFile;
  fileService_ = brokersim::FileService::start(config);
  if (!fileService_) {
    reason = "the file service cannot listen on 127.0.0.1";
    return false;
  }
  // Downloads check certificates; the run's own authority joins the system's for this
  // process only.
  if (!platform::HttpClient::setExtraCAFile(certificates->caFile)) {
    // Downloads could not verify this service, so it is dropped again. An empty fileService_ is
    // what stop() and requestSummary() take to mean there is none.
    fileService_.reset();
    reason = "cannot trust the certificate authority " + certificates->caFile;
    return false;
  }
  return true;
}

// Searches by kind, not by position, and gives an empty string for a kind that has no server.
std::string qmxDemoBrokers::address(int kind) const {
  for (const Server& server : servers_) {
    if (server.kind == kind) return platform::format("127.0.0.1:%d", static_cast<int>(server.server->port()));
  }
  return {};
}

qmxDemoStringsFile::Entries qmxDemoBrokers::serverTableEntries() const {
  qmxDemoStringsFile::Entries entries;
  for (const Server& server : servers_) {
    // Table keys use the session index, not the kind: load balancing is kind 8 but appears as
    // index 3 in the key written after the loop.
    const int index = qmxIndexOfSession(server.kind);
    // The qualified call is needed because the new local variable already hides the method's name
    // within its own initializer.
    const std::string address = this->address(server.kind);
    entries.emplace_back(platform::format("qmxserver_list_%d", index), address);
    entries.emplace_back(platform::format("qmxserver_port_%d", index),
                         std::to_string(static_cast<int>(server.server->port())));
  }
  // Load balancing on: its index was left off in the shipped table.
  entries.emplace_back("qmxserver_3", "1");
  // The groups shared by every kind would make each kind's list hold every server (and its
  // first address current): each kind keeps to its own server instead.
  entries.emplace_back("qmxserver_list", "");
  return entries;
}

std::vector<std::string> qmxDemoBrokers::requestSummary() const {
  std::vector<std::string> lines;
  for (const Server& server : servers_) {
    std::map<uint16_t, int> counts;
    // A missing action starts at 0 in the map, and the map keeps actions in ascending order.
    // Requests 1201, 1001, 1001 therefore read "actions 1001 x2, 1201 x1", whatever order they
    // arrived in.
    for (const auto& request : server.server->requests()) counts[request.action]++;
    std::string actions;
    for (const auto& [action, count] : counts) {
      if (!actions.empty()) actions += ", ";
      actions += platform::format("%d x%d", static_cast<int>(action), count);
    }
    lines.push_back(platform::format("%-16s %@  %@", server.name.c_str(), address(server.kind),
                                     actions.empty() ? std::string("no requests") : "actions " + actions));
  }
  if (fileService_) {
    std::string targets;
    for (const auto& target : fileService_->requests()) targets += (targets.empty() ? "" : ", ") + target;
    lines.push_back(platform::format("%-16s %@  %@", "file service", fileService_->origin(),
                                     targets.empty() ? std::string("no requests") : "GET " + targets));
  }
  return lines;
}

// Stops the servers but keeps the objects, so servers_ and fileService_ remain filled until
// destruction.
void qmxDemoBrokers::stop() {
  for (Server& server : servers_) server.server->stop();
  if (fileService_) fileService_->stop();
}

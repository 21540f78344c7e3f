#include "demo/qmxDemoBrokers.h"

#include <map>

#include "Kestrum/base/qmxSession.h"
#include "demo/qmxDemoKindName.h"
#include "demo/qmxDemoQuote.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/net/HttpClient.h"

namespace {

// The kinds the demo bundle marks in use ("qmxserver_<index>" = 1), load balancing apart.
constexpr int kKinds[] = {1, 2, 4, 16, 32};

// What the quotes server knows of the demo's one stock.
brokersim::ScriptedAnswer quoteAnswer() {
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

brokersim::BrokerConfig configFor(int kind, bool longLived) {
  brokersim::BrokerConfig config;
  config.kind = kind;
  if (longLived) {
    config.lifetime = std::chrono::hours(24);
    config.idleLimit = std::chrono::hours(24);
  }
  if (kind == 1) config.answers[qmxDemoQuote::kAction] = quoteAnswer();
  return config;
}

}  // namespace

std::unique_ptr<qmxDemoBrokers> qmxDemoBrokers::start(bool longLived, std::string& error) {
  std::unique_ptr<qmxDemoBrokers> brokers(new qmxDemoBrokers());
  for (const int kind : kKinds) {
    auto server = brokersim::BrokerServer::start(configFor(kind, longLived));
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
  brokersim::BrokerConfig balancer = configFor(8, longLived);
  brokersim::BalancerAnswer lists;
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

qmxDemoBrokers::~qmxDemoBrokers() { stop(); }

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
    fileService_.reset();
    reason = "cannot trust the certificate authority " + certificates->caFile;
    return false;
  }
  return true;
}

std::string qmxDemoBrokers::address(int kind) const {
  for (const Server& server : servers_) {
    if (server.kind == kind) return platform::format("127.0.0.1:%d", static_cast<int>(server.server->port()));
  }
  return {};
}

qmxDemoStringsFile::Entries qmxDemoBrokers::serverTableEntries() const {
  qmxDemoStringsFile::Entries entries;
  for (const Server& server : servers_) {
    const int index = qmxIndexOfSession(server.kind);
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

void qmxDemoBrokers::stop() {
  for (Server& server : servers_) server.server->stop();
  if (fileService_) fileService_->stop();
}

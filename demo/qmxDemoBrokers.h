#pragma once
// The simulated broker of the demo: one server per server kind the demo's bundle uses
// (quotes, trading, news, margin trading, account opening), listening on 127.0.0.1 on free
// ports. They take their packet keys from the loaded strings tables (the bundle copy's
// "qmxappsys"), so KestrumInit must have run first. The quotes server answers the demo's
// quote request, for one stock or for a window of the demo's stock list; the trading server
// takes orders for the list's stocks (qmxDemoProtocol.h has both); every server answers
// other requests with "ErrorNo" 0. Each server records what it received (servers()).

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "demo/qmxDemoStringsFile.h"
#include "tools/broker-sim/BrokerServer.h"
#include "tools/broker-sim/FileService.h"

class qmxDemoBrokers {
 public:
  struct Server {
    int kind = 0;
    std::string name;
    std::unique_ptr<brokersim::BrokerServer> server;
  };

  // The servers, or nothing with a reason in `error`. With `longLived` they run for up to a
  // day (the --serve mode); otherwise they stop by themselves after ten minutes. The stock
  // list is read once, from `stockFile`, or when that is empty from qmxDemoStocks.txt of the
  // resource bundle (found through the loaded bundle name); a missing or malformed list
  // fails the start.
  static std::unique_ptr<qmxDemoBrokers> start(bool longLived, std::string& error,
                                               const std::string& stockFile = {});

  qmxDemoBrokers(const qmxDemoBrokers&) = delete;
  qmxDemoBrokers& operator=(const qmxDemoBrokers&) = delete;
  ~qmxDemoBrokers();

  // The trading server's file service, over https with a certificate authority made for
  // this run in `certificateFolder` and trusted by this process only. False, with a reason,
  // when it cannot be made (the openssl command is missing, or no port); the demo then runs
  // without it.
  bool startFileService(const std::string& certificateFolder, std::string& reason);
  // Null before startFileService succeeded.
  brokersim::FileService* fileService() const { return fileService_.get(); }

  const std::vector<Server>& servers() const { return servers_; }
  // "127.0.0.1:<port>" of the kind's server; empty when there is none.
  std::string address(int kind) const;
  // The "qmxappserver" entries that point the bundle's server lists at these servers.
  qmxDemoStringsFile::Entries serverTableEntries() const;
  // One line per server: where it listened and which actions it received.
  std::vector<std::string> requestSummary() const;
  void stop();

 private:
  qmxDemoBrokers() = default;

  std::vector<Server> servers_;
  std::unique_ptr<brokersim::FileService> fileService_;
};

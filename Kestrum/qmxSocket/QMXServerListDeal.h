#pragma once
// The process-wide store of server addresses and ports: one current address and port per
// server kind (1 quotes, 2 trading, 4 news, 8 load balancing, 16 margin trading, 32 account
// opening), the kinds' address lists, the merged, user and load-balancing lists, and the
// failover that moves a kind to its next address.
//
// Address table keys, with i the kind's session index: "qmxserver_list_<i>" (list of
// addresses), "qmxserver_add_<i>" (current address), "qmxserver_port_<i>" (current port as
// decimal text). An address is "host" or "host:port"; the channel connects to the part
// before the first ":".
//
// Every address that enters the store (list file, strings table, a server's answer, the
// host) must be a host name or IPv4 address (letters, digits, ".", "-", "_", at most 253
// characters) with an optional ":port" of 1 to 65535; anything else is logged and skipped,
// never stored. IPv6 literals are refused too: the channel cuts the address at its first
// ":", so "fe80::1" or "[::1]:80" would connect to a wrong host. Ports outside 1..65535 are
// treated like ports below 1 (a larger one would be cut to 16 bits by the socket).
//
// The list file Documents/"<qmxfilename>.plist" (written 0600) holds "SET_FORCE", "AddInfo",
// "LOC_LIST", "SERVER_LIST", "ADD_LIST", "PORT_LIST", "USERADD_LIST", "USERPORT_LIST",
// "JHADD_LIST" and "qmxver"; a saved file of another version gives way to the shipped list
// "<qmxfilename>_<qmxver>".
//
// Load-balancing bootstrap (nJHActive, "qmxserver_3"): the store observes the load-balancing
// channel (kind 8), which sends the balancing request when it connects, and takes the server
// lists, the next load-balancing list, "BeginDate" (user default "qmxJHSysDate") and the
// update fields from the answer of action 2; 25026 or a negative "ErrorNo" ends the exchange
// with nothing taken. Without an answer it tries the next load-balancing address every 6 s,
// and after a failed connection. Every attempt runs on the main queue: the retry timer and
// the reaction to a failure only schedule one there, never inside a channel callback (the
// channel an attempt replaces may be the one calling), and a failure-triggered attempt comes
// no earlier than 1 s after the one before, so balancers that all refuse are not retried in
// a tight loop. The answer posts "qmxUpdate_notification" when it offers an update.
//
// Threads: the main thread, the data sockets' queues (failover through the notification
// "QMXNotifi_OnGetServerAddPort", delivered on the posting thread) and the host use the
// store at once. One mutex guards all of it; it is recursive because the operations build
// on each other (an address set may ask for the next one, which sets one). Host hooks run,
// notifications are posted and channels are called with the mutex released.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kestrum/qmxSocket/qmxServerSwitchNotice.h"
#include "Kestrum/qmxSocket/qmxSocketDataDelegate.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

class qmxNewMSParse;
namespace platform {
class DispatchTimer;
}

class QMXServerListDeal : public platform::Object, public qmxSocketDataDelegate {
 public:
  QMX_OBJECT(QMXServerListDeal, platform::Object)

  // The server switch (qmxServerSwitchNotice.h).
  static constexpr std::string_view kGetServerAddPort = qmxServerSwitchNotice::kGetServerAddPort;
  static constexpr std::string_view kSetServerAddPort = qmxServerSwitchNotice::kSetServerAddPort;
  static constexpr int kAllChannels = qmxServerSwitchNotice::kAllChannels;
  static constexpr int kJHKind = 8;
  static constexpr int kJYKind = 2;
  static constexpr int kDefaultPort = 7778;
  // Posted when a load-balancing answer offers an update; object: "UpDateURL", "UpDateSign",
  // "UpDateTips".
  static constexpr std::string_view kUpdateNotification = "qmxUpdate_notification";
  static constexpr std::string_view kJHSysDateKey = "qmxJHSysDate";
  static constexpr int kJHAnswerAction = 2;
  static constexpr int kJHRefusedAction = 25026;
  static constexpr double kJHRetryInterval = 6;
  // Least time from one attempt to the next when a failed connection triggers it.
  static constexpr double kJHFailureSpacing = 1;
  // The waiting form turns the main run loop in steps of this many seconds.
  static constexpr double kJHWaitStep = 0.01;

  ~QMXServerListDeal() override;

  // The shared store, created (and loaded, with the host hooks run) when there is none.
  static std::shared_ptr<QMXServerListDeal> initShareClass();
  static std::shared_ptr<QMXServerListDeal> getShareClass();
  // Releases the shared store; it saves the list file when the last user lets it go.
  static void freeShareClass();

  // ---- current address and port of a kind ----
  // The current address; when none is stored, moves to the next address of the kind's list
  // (at most once per entry). "" when there is none.
  std::string GetAddressInfo(int kind);
  void SetAddressInfo(int kind, std::string_view address);
  // With add NO a kind that has a list keeps its current address; with add YES the address
  // joins the kind's list.
  void SetAddressInfo(int kind, std::string_view address, bool add);
  void SetServerInfo(int kind, std::string_view address, int port);
  // The kind's port, else the trading kind's, else "qmxserver_port_<i>", else the default
  // port; the port found is stored for the kind.
  int GetPortInfo(int kind);
  // A negative kind sets every kind but 8.
  void SetPortInfo(int kind, int port);
  void SetAllAddress(std::string_view address);
  void SetAllPort(int port);
  // "" while the servers are fixed; else the next address, now current.
  std::string GetNextServerAddress(int kind, bool bRand);

  void SetHQAddress(std::string_view address);
  std::string GetHQAddress();
  void SetJYAddress(std::string_view address);
  std::string GetJYAddress();
  void SetZXAddress(std::string_view address);
  std::string GetZXAddress();
  void SetRZAddress(std::string_view address);
  std::string GetRZAddress();
  void SetKHAddress(std::string_view address);
  std::string GetKHAddress();
  // Kind 8: joins the load-balancing list, becomes current and is saved at once.
  void SetJHAddress(std::string_view address);
  std::string GetJHAddress();
  // 8001 stands for the host's nJYPort.
  void SetHQPort(int port);
  int GetHQPort();
  void SetJYPort(int port);
  int GetJyPort();
  void SetZXPort(int port);
  int GetZXPort();
  void SetRZPort(int port);
  int GetRZPort();
  void SetKHPort(int port);
  int GetKHPort();
  void SetJHPort(int port);
  int GetJHPort();

  // ---- lists ----
  // Groups text: groups separated by "|", addresses by "&".
  void SetServerList(std::string_view serverList);
  void SetLocList(std::string_view locList);
  void SetServerList(std::string_view serverList, std::string_view locList);
  // Replaces the server and local groups, rebuilds the merged list and hands it to the kind
  // (-1: every kind but 8), then saves.
  void SetServerList(std::string_view serverList, std::string_view locList, int nSession);
  // Empties the dictionary and fills it with the groups "SERVER_<n>"; NO for no dictionary
  // or an empty text.
  bool DealServerList(std::string_view text, platform::Dictionary* dict);
  static std::string GetKeyString(int n);
  // Addresses separated by "&": the new load-balancing list; its first becomes current.
  void SetQmxJHServer(std::string_view text);
  void AddAddress(std::string_view address, int nSession);
  void AddAddressInfo(int kind, std::string_view address);
  bool RemoveAddressInfo(int kind, std::string_view address);
  bool RemoveAddress(std::string_view address);
  void AddPort(int port);
  bool RemovePort(int port);
  int AddressInfoCount(int kind);
  // A copy of the kind's list (kind 8: the load-balancing list); empty when it has none.
  std::vector<std::string> GetAddressList(int kind);
  int GetListCount();
  int GetPortCount();
  // YES saves the list file, NO loads it (with the strings-table fallbacks). Returns YES.
  bool SaveAndLoadServerList(bool save);
  // The creation sequence: load, host hooks for empty lists, save.
  void SystemDefault();
  void getAppServerInfo();
  void setAppServerInfo(int kind);
  static std::string qmxServerListKey(int kind);
  static std::string qmxServerActiveKey(int kind);
  static std::string qmxServerPortKey(int kind);
  static std::string qmxServerAddKey(int kind);
  // The user-defaults integer "qmxJHSysDate" (0 when absent).
  static void SetJHSysDate(int date);
  static int GetJHSysDate();

  // ---- failover ----
  // Reaction to "QMXNotifi_OnGetServerAddPort": next address of the kind, then SetServerOK
  // with that kind, also when no next address was found.
  void onChangeHostPort(const platform::Notification& notification);
  // Moves the first kind named by the bits to the next address of its list (wrapping), or
  // to a random other one; YES when a new current address was set.
  bool GetNextAddress(int kind, bool bRand);
  // Posts "QMXNotifi_OnSetServerAddPort" with the kind bits as decimal text.
  bool SetServerOK(int kind);
  bool SetServerOK() { return SetServerOK(kAllChannels); }

  // ---- load-balancing bootstrap ----
  // Waiting form: with load balancing off calls `completion` at once; otherwise runs the
  // exchange, keeping the main run loop turning, until an answer ends it or every address
  // was tried twice, then calls `completion`. Called elsewhere than on the main thread, it
  // runs there and blocks its caller meanwhile.
  void onSendJHAction(const std::function<void()>& completion);
  // Starts the exchange (load balancing on) and returns; it goes on until an answer ends it.
  void onSendJHActionNotWait();
  // Stops the retry timer; while the exchange runs and `seconds` is not negative: one attempt
  // now and the timer, which makes one every `seconds` (at least kJHFailureSpacing), first
  // after one interval.
  void SendJHActionWithTime(double seconds);
  // One attempt: the next load-balancing address (from the second on) and a new channel to it.
  // Runs on the main queue: called elsewhere, or from inside a channel callback, it is
  // scheduled there.
  void SendJHAction();
  // Reaction to "QMX_OnInitFinish": a failed load-balancing connection leads to the next
  // attempt, at least kJHFailureSpacing after the last one.
  void OnFinishAction(const platform::Notification& notification);
  // Ends the exchange: no timer, no registration, the load-balancing channel freed (on a later
  // main-queue turn when called from inside its callback).
  void OnJHFinish();
  void endsendTimer();
  bool bJHLoop() const { return read(bJHLoop_); }
  int nJHCount() const { return read(nJHCount_); }
  int nJHMax() const { return read(nJHMax_); }
  // The load-balancing channel's answers (wParam: qmxNewMSParse*); 1, or 0 when the exchange
  // ended on an error or there is no answer.
  uintptr_t OnCommNotify(uintptr_t wParam, uintptr_t lParam) override;

  // ---- properties ----
  int nqmxPort() const { return read(nqmxPort_); }
  void setNqmxPort(int port);
  platform::Dictionary qmxServerInfo() const { return read(qmxServerInfo_); }
  void setQmxServerInfo(const platform::Dictionary& info);
  bool bForce() const { return read(bForce_); }
  void setBForce(bool force) { write(bForce_, force); }
  std::string strJYAdd() const { return read(strJYAdd_); }
  void setStrJYAdd(std::string_view address) { writeAddress(strJYAdd_, address); }
  std::string strHQAdd() const { return read(strHQAdd_); }
  void setStrHQAdd(std::string_view address) { writeAddress(strHQAdd_, address); }
  std::string strRZAdd() const { return read(strRZAdd_); }
  void setStrRZAdd(std::string_view address) { writeAddress(strRZAdd_, address); }
  std::string strJHAdd() const { return read(strJHAdd_); }
  void setStrJHAdd(std::string_view address) { writeAddress(strJHAdd_, address); }
  std::string strZXAdd() const { return read(strZXAdd_); }
  void setStrZXAdd(std::string_view address) { writeAddress(strZXAdd_, address); }
  std::string strKHAdd() const { return read(strKHAdd_); }
  void setStrKHAdd(std::string_view address) { writeAddress(strKHAdd_, address); }
  // Port values kept for the host; the store itself reads only nJYPort (SetHQPort 8001).
  int nJYPort() const { return read(nJYPort_); }
  void setNJYPort(int port) { write(nJYPort_, port); }
  int nHQPort() const { return read(nHQPort_); }
  void setNHQPort(int port) { write(nHQPort_, port); }
  int nRZPort() const { return read(nRZPort_); }
  void setNRZPort(int port) { write(nRZPort_, port); }
  int nJHPort() const { return read(nJHPort_); }
  void setNJHPort(int port) { write(nJHPort_, port); }
  int nZXPort() const { return read(nZXPort_); }
  void setNZXPort(int port) { write(nZXPort_, port); }
  int nKHPort() const { return read(nKHPort_); }
  void setNKHPort(int port) { write(nKHPort_, port); }
  platform::Dictionary ayLocList() const { return read(ayLocList_); }
  void setAyLocList(const platform::Dictionary& groups);
  platform::Dictionary ayList() const { return read(ayList_); }
  void setAyList(const platform::Dictionary& groups);
  std::vector<std::string> ayAddList() const { return read(ayAddList_); }
  void setAyAddList(const std::vector<std::string>& addresses);
  std::vector<std::string> ayPortList() const { return read(ayPortList_); }
  void setAyPortList(const std::vector<std::string>& ports);
  platform::Dictionary ayUserAddList() const { return read(ayUserAddList_); }
  void setAyUserAddList(const platform::Dictionary& lists);
  std::vector<std::string> ayUserPortList() const { return read(ayUserPortList_); }
  void setAyUserPortList(const std::vector<std::string>& ports);
  std::vector<std::string> ayJHAddList() const { return read(ayJHAddList_); }
  void setAyJHAddList(const std::vector<std::string>& addresses);
  int nJHActive() const { return read(nJHActive_); }
  // Results of the last load-balancing answer.
  int nUpdateSign() const { return read(nUpdateSign_); }
  void setNUpdateSign(int sign) { write(nUpdateSign_, sign); }
  std::string strUpdateAdd() const { return read(strUpdateAdd_); }
  void setStrUpdateAdd(std::string_view text) { write(strUpdateAdd_, std::string(text)); }
  std::string strUpdateMsg() const { return read(strUpdateMsg_); }
  void setStrUpdateMsg(std::string_view text) { write(strUpdateMsg_, std::string(text)); }
  platform::Dictionary pDict() const { return read(pDict_); }
  void setPDict(platform::Dictionary dict) { write(pDict_, std::move(dict)); }

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  QMXServerListDeal();
  // Constructs, registers for the failover notification and runs SystemDefault.
  static std::shared_ptr<QMXServerListDeal> create();

  template <class T>
  T read(const T& member) const {
    Lock lock(mutex_);
    return member;
  }
  template <class T>
  void write(T& member, T value) {
    Lock lock(mutex_);
    member = std::move(value);
  }
  void writeAddress(std::string& member, std::string_view address);

  // Kinds of the session indices in use, load balancing (8) left out unless asked for.
  std::vector<int> kindsInUse(bool withJH) const;
  bool isKindActive(int kind) const;
  // The kind's list in the address table; nothing when the key is missing.
  std::optional<std::vector<std::string>> kindList(int kind) const;
  void setKindList(int kind, const std::vector<std::string>& list);
  std::string storedAddress(int kind) const;
  int storedPort(int kind) const;
  void storePort(int kind, int port);
  // GetPortInfo without storing what it finds.
  int effectivePort(int kind) const;
  // GetAddressInfo, also kept in the kind's address member for the host.
  std::string mirrorAddress(int kind);
  // The address mirrored for the host in strHQAdd, strJYAdd...; null for other kinds.
  std::string* addressMember(int kind);
  void loadList();
  void saveList() const;
  void invokeHook(std::string_view hook);

  // Load-balancing bootstrap (QMXServerListDealJH.cpp).
  void startJH();
  // The attempt itself; main thread, outside the channel's callbacks.
  void attemptJH();
  // Runs `step` on the main queue `seconds` from now (a later turn even for 0), unless the
  // exchange of `generation` is over by then.
  void deferJH(uint64_t generation, double seconds, std::function<void(QMXServerListDeal&)> step);
  void attemptAfterFailure();
  void releaseJHChannel();
  void takeJHAnswer(const qmxNewMSParse& answer);
  bool inJHCallback() const;

  mutable std::recursive_mutex mutex_;
  platform::NotificationCenter::Token observer_ = 0;

  // Load-balancing exchange; guarded by mutex_.
  std::shared_ptr<platform::DispatchTimer> sendTimer_;
  bool bJHLoop_ = false;
  int nJHCount_ = 0;
  int nJHMax_ = 0;
  uint64_t jhGeneration_ = 0;  // counts exchanges; a deferred step of an earlier one is dropped
  std::optional<platform::Clock::TimePoint> jhAttemptAt_;  // start of the last attempt
  bool jhFailurePending_ = false;                          // a failure-triggered attempt is scheduled
  platform::NotificationCenter::Token initFinishObserver_ = 0;
  int jhCallbackDepth_ = 0;  // main thread only: inside a load-balancing channel callback

  int nSessionMaxIndex_ = 6;
  int nJHActive_ = 0;
  int nqmxPort_ = kDefaultPort;
  platform::Dictionary qmxServerInfo_;
  bool bForce_ = false;
  int nJYPort_ = 0;
  int nHQPort_ = 0;
  int nRZPort_ = 0;
  int nJHPort_ = 0;
  int nZXPort_ = 0;
  int nKHPort_ = 0;
  int nUpdateSign_ = 0;
  std::string strJYAdd_;
  std::string strHQAdd_;
  std::string strRZAdd_;
  std::string strJHAdd_;
  std::string strZXAdd_;
  std::string strKHAdd_;
  platform::Dictionary ayLocList_;
  platform::Dictionary ayList_;
  std::vector<std::string> ayAddList_;
  std::vector<std::string> ayPortList_;
  platform::Dictionary ayUserAddList_;
  std::vector<std::string> ayUserPortList_;
  std::vector<std::string> ayJHAddList_;
  std::string strUpdateAdd_;
  std::string strUpdateMsg_;
  platform::Dictionary pDict_;
};

// TEMPORARY stand-in for the quote list client until the real one lands: it sends the
// window request on the quotes channel like the real client, and when the quotes server
// answers without rows (a server that does not know the list yet) it fills the window
// from a made-up list of 1,000 stocks.

#include <map>
#include <utility>

#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "demo/qmxDemoProtocol.h"
#include "demo/qmxDemoQuoteList.h"
#include "platform/core/Text.h"
#include "platform/core/Value.h"

namespace {

// What one request needs until its answer comes. It is kept beside the list object, since the
// shared header has no fields for it.
struct Pending {
  std::shared_ptr<qmxMoblieStockComm> channel;
  std::function<void(const qmxDemoQuoteList::Window&)> done;
  int64_t startPos = 0;
  int maxCount = 0;
  int reqno = 0;
};

// Keyed by the list's address, at most one entry per list. The destructor erases the entry, so a
// later list at the same address does not inherit it.
std::map<const qmxDemoQuoteList*, Pending>& pending() {
  static std::map<const qmxDemoQuoteList*, Pending> all;
  return all;
}

constexpr int64_t kFakeTotal = 1000;

// The row depends on its index alone, so overlapping windows agree. For i = 1 the base is 5 + 37 /
// 10 = 8.70 and the change (13 - 10) / 100 = 3%, which gives "600001", "演示0002", "8.96", "8.70"
// and "8919". The change stays between -10% and +10%.
std::vector<std::string> fakeRow(int64_t i) {
  const double pre = 5 + static_cast<double>((i * 37) % 400) / 10;
  const double change = static_cast<double>((i * 13) % 21 - 10) / 100;
  const double price = pre * (1 + change);
  return {platform::format("%06d", {600000 + i}), platform::format("演示%04d", {i + 1}), platform::format("%.2f", {price}),
          platform::format("%.2f", {pre}), platform::format("%d", {(i * 7919) % 900000 + 1000})};
}

}  // namespace

std::shared_ptr<qmxDemoQuoteList> qmxDemoQuoteList::create() { return std::make_shared<qmxDemoQuoteList>(); }

qmxDemoQuoteList::~qmxDemoQuoteList() { pending().erase(this); }

bool qmxDemoQuoteList::requestWindow(int64_t startPos, int maxCount, std::function<void(const Window&)> done) {
  cancel();
  // Shared by all lists and raised for each request, so an answer to a replaced request no longer
  // matches.
  static int reqno = 0;
  Pending p;
  p.channel = qmxMoblieStockComm::getShareInstance(qmxdemo::kQuoteServerKind);
  p.done = std::move(done);
  p.startPos = startPos;
  p.maxCount = maxCount;
  p.reqno = ++reqno;
  p.channel->addObj(sharedAs<qmxDemoQuoteList>());
  platform::Dictionary request;
  request.set("Reqno", platform::Value(qmxKeyReqno(this, p.reqno)));
  request.set(qmxdemo::kStartPosField, platform::Value(std::to_string(startPos)));
  request.set(qmxdemo::kMaxCountField, platform::Value(std::to_string(maxCount)));
  // A copy, since `p` is moved into the map before the send. The entry has to be there first:
  // OnCommNotify() looks up the request number in it.
  auto channel = p.channel;
  pending()[this] = std::move(p);
  if (channel->onSendDataAction(std::to_string(qmxdemo::kQuoteListAction), request) != 0) return true;
  cancel();
  return false;
}

void qmxDemoQuoteList::cancel() {
  auto it = pending().find(this);
  if (it == pending().end()) return;
  if (it->second.channel) it->second.channel->removeObj(this);
  pending().erase(it);
}

uintptr_t qmxDemoQuoteList::OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  auto* parsed = reinterpret_cast<qmxNewMSParse*>(wParam);
  auto it = pending().find(this);
  if (!parsed || it == pending().end() || !parsed->IsIphoneKey(static_cast<int64_t>(objectId()), it->second.reqno))
    return 0;
  // Moved out because cancel() erases the entry, and with the entry gone `done` can ask for
  // another window.
  Pending p = std::move(it->second);
  cancel();
  Window window;
  window.errorNo = parsed->GetErrorNo();
  window.errorMessage = parsed->GetErrorMessage();
  window.startPos = p.startPos;
  window.rows = parsed->GetArrayByName("GRID0");
  // A total of zero or more marks an answer that knows the list, and its rows are kept. Below
  // zero, without an error, the window is made up instead.
  const bool listAnswer = parsed->GetIntByName(qmxdemo::kTotalCountField) >= 0;
  window.totalCount = listAnswer ? parsed->GetIntByName(qmxdemo::kTotalCountField) : 0;
  if (window.errorNo >= 0 && !listAnswer) {
    window.rows.clear();
    window.totalCount = kFakeTotal;
    // Cut at both the window's size and the list's end: start 995 with 20 rows gives 995 to 999,
    // and a start of 1000 or more gives none.
    for (int64_t i = p.startPos; i < p.startPos + p.maxCount && i < kFakeTotal; ++i) window.rows.push_back(fakeRow(i));
  }
  // The callback may drop the last outside reference to this list.
  const auto keep = sharedAs<qmxDemoQuoteList>();
  if (p.done) p.done(window);
  return 1;
}

uintptr_t qmxDemoQuoteList::OnNotify(uintptr_t wParam, uintptr_t /*lParam*/) {
  if (wParam != 8) return 0;
  auto it = pending().find(this);
  if (it == pending().end()) return 0;
  // As with an answer, the callback is taken out before the entry goes.
  Pending p = std::move(it->second);
  cancel();
  Window window;
  window.errorNo = -1;
  window.errorMessage = "the quotes channel failed";
  if (p.done) p.done(window);
  return 0;
}

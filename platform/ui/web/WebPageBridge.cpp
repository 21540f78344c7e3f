// WebPage's script bridge: the native functions the bootstrap script builds the page's DOM,
// timers, dialogs, cookies, navigation and requests on, each bound to the document it was
// made for. Apart because it is the page's one door from script to native code.

#include "platform/ui/web/WebPage.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/core/Timer.h"
#include "platform/ui/Image.h"
#include "platform/ui/web/WebPageParts.h"

namespace platform {

using namespace webpage;

namespace {

// What one call may make for the context's scripts; 0 there sets no such bound.
size_t scriptAllocationLimit(const WebScriptContext& script) {
  const size_t limit = script.allocationLimit();
  // SIZE_MAX stands for "no bound", so callers compare a size with one number and need no separate
  // case for 0.
  return limit > 0 ? limit : SIZE_MAX;
}

// The UTF-16 units a text takes as a JSON string the engine reads (answerJson): escapes
// counted, a byte that is not UTF-8 as the one character that replaces it.
size_t jsonStringUnits(std::string_view text) {
  // For example, the text a"é followed by byte 0x01 counts 1 for the letter, 2 for the escaped
  // quote, 1 for the two-byte é and 6 for the control character, 10 units in all.
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      units += byte == '"' || byte == '\\' || byte == '\b' || byte == '\f' || byte == '\n' || byte == '\r' || byte == '\t' ? 2
               : byte < 0x20                                                                              ? 6
                                                                                                          : 1;
      ++i;
      continue;
    }
    // The lead byte alone sets the expected length. A stray continuation byte, 0x80 to 0xBF, gets
    // length 1 here and so falls through to the replacement case below.
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    size_t continued = 1;
    // Stops at the first byte that is not a continuation, and at the end of the text, so a
    // sequence cut off there is never read past its last byte.
    while (continued < length && i + continued < text.size() &&
           (static_cast<unsigned char>(text[i + continued]) & 0xC0) == 0x80) {
      ++continued;
    }
    // A complete four-byte sequence lies outside the basic plane and becomes a surrogate pair, two
    // units; the shorter ones become one.
    if (length > 1 && continued == length) {
      units += length == 4 ? 2 : 1;
      i += length;
    } else {
      // Only the lead byte of a broken sequence is consumed here, and its leftover continuation
      // bytes are then counted one by one: E2 82 at the end of the text counts 2.
      ++units;
      ++i;
    }
  }
  return units;
}

}  // namespace

void WebPage::defineBridge() {
  // The functions stay with the script context, so they hold the page weakly; a strong reference
  // would keep the page alive as long as the context kept them. It needs a page already owned by a
  // shared_ptr, or each call finds no page and returns the empty value.
  std::weak_ptr<WebPage> weak = weak_from_this();
  auto define = [this, weak](const std::string& name, std::function<WebScriptValue(WebPage&, const std::vector<WebScriptArg>&)> fn) {
    // Every bridge function serves the document whose context it was made in, and no other:
    // a script that outlived its document (it waited in a confirm while another was
    // committed) reaches neither the new document, its cookies nor its requests.
    script_->defineFunction("__qmx", name, [weak, documentId = documentId_, fn = std::move(fn)](
                                               const std::vector<WebScriptArg>& args) -> WebScriptValue {
      // The lock is held until the call returns, so the plain reference given to fn stays valid
      // even if the work drops the other owners of the page.
      auto page = weak.lock();
      if (!page) {
        return std::monostate{};
      }
      // Counted before the document is compared, so a call from a script of an earlier document
      // counts as well.
      ++page->bridgeCalls_;
      // The id captured at definition goes in beside the work, not into it: callForDocument has
      // both before fn has touched anything of the page.
      return page->callForDocument(documentId, [&] { return fn(*page, args); });
    });
  };
  // A missing argument reads as a default one, so the functions below index freely without
  // checking how many they were given. The result is a reference into args or to the static, so it
  // must not outlive args.
  auto arg = [](const std::vector<WebScriptArg>& args, size_t i) -> const WebScriptArg& {
    static const WebScriptArg kUndefined;
    return i < args.size() ? args[i] : kUndefined;
  };
  auto handleArg = [arg](const std::vector<WebScriptArg>& args, size_t i) {
    const WebScriptArg& a = arg(args, i);
    // Anything but a number of zero or more becomes handle 0. That covers NaN, which fails the
    // comparison, and the -1 that lookups return for "no node", so a script may pass such a result
    // straight on.
    return a.kind == WebScriptArg::Kind::Number && a.number >= 0 ? static_cast<uint32_t>(a.number) : 0u;
  };
  // Scripts hold nodes by number and never by pointer; each use of a handle looks the node up
  // again in the current document.
  auto handles = [](const std::vector<WebNode*>& nodes) {
    std::vector<double> out;
    for (const WebNode* node : nodes) {
      out.push_back(node->handle);
    }
    return out;
  };
  // Called after the tree was altered, and not when the handle named no node or the document
  // refused the change.
  auto changed = [](WebPage& page) { page.contentChanged(); };
  // What the document hands a script is sized before it is made, against what one call may
  // make for a script (the engine option); past it the answer is false, which the script
  // side turns into a RangeError, and nothing large was made.
  auto limit = [](WebPage& page) { return scriptAllocationLimit(*page.script_); };
  // For text that is gathered under the limit: the gatherer reports passing it by returning
  // nothing, which becomes false here. An empty text is still a string.
  auto handed = [](std::optional<std::string> text) -> WebScriptValue {
    if (!text) {
      return false;
    }
    return std::move(*text);
  };
  auto copied = [limit](WebPage& page, std::string_view text) -> WebScriptValue {
    // A UTF-8 byte becomes at most one two-byte unit, so a text of up to half the limit always
    // fits and is not counted: with a limit of 1000, 500 bytes pass at once and 501 are measured.
    // Halving the limit, where doubling the size would also do, cannot overflow.
    if (text.size() > limit(page) / 2 && WebDocument::scriptBytes(text) > limit(page)) {
      return false;
    }
    return std::string(text);
  };

  // The element's boxes, laid out first when the page changed (see scriptGeometry).
  define("box", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    return page.scriptGeometry(handleArg(args, 0));
  });
  define("nodeType", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    if (node == nullptr) {
      return 0.0;
    }
    // These are the DOM's own nodeType numbers; 0 is none of them and means the handle names no
    // node.
    switch (node->kind) {
      case WebNode::Kind::Element: return 1.0;
      case WebNode::Kind::Text: return 3.0;
      case WebNode::Kind::Comment: return 8.0;
      case WebNode::Kind::Document: return 9.0;
    }
    return 0.0;
  });
  define("special", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const std::string& which = arg(args, 0).text;
    // A name other than these three, the empty one included, gives the document's root node.
    const WebNode* node = which == "html"   ? page.document_->documentElement()
                          : which == "head" ? page.document_->head()
                          : which == "body" ? page.document_->body()
                                            : &page.document_->root();
    // -1 cannot be a handle, since handles are not negative; here it says that the document has no
    // such element at the moment.
    return node != nullptr ? static_cast<double>(node->handle) : -1.0;
  });
  define("parent", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    // An unknown handle and a node without a parent, such as the root or a detached node, both
    // answer -1.
    return node != nullptr && node->parent != nullptr ? static_cast<double>(node->parent->handle) : -1.0;
  });
  define("connected", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr && page.document_->isConnected(*node);
  });
  define("childNodes", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    // Children keep the tree's order. An unknown handle gives an empty list, just as a childless
    // node does.
    std::vector<double> out;
    if (const WebNode* node = page.document_->node(handleArg(args, 0))) {
      for (const auto& child : node->children) {
        out.push_back(child->handle);
      }
    }
    return out;
  });
  define("text", [handleArg, limit, handed, copied](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    if (node == nullptr) {
      return std::string();
    }
    // A comment's text lies ready on the node, so it is measured and copied; for other nodes the
    // text has to be put together first, so the limit goes into that work.
    return node->kind == WebNode::Kind::Comment ? copied(page, node->text)
                                                : handed(WebDocument::textContent(*node, limit(page)));
  });
  define("setText", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    // As in the other setters, a handle that names no node is passed over silently, and the page
    // is not marked as changed.
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setTextContent(*node, arg(args, 1).text);
      changed(page);
    }
    return std::monostate{};
  });
  define("tag", [handleArg, copied](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr ? copied(page, node->tag) : std::string();
  });
  define("attr", [handleArg, arg, copied](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    // HTML attribute names ignore case, so the name is lowered before the lookup: asking for
    // "HREF" finds href.
    const std::string* value = node != nullptr ? node->attribute(toLowerAscii(arg(args, 1).text)) : nullptr;
    if (value == nullptr) {
      // Three answers are kept apart here: null for an attribute that is not there, an empty
      // string for one without a value, and false for a value too large to hand over.
      return nullptr;
    }
    return copied(page, *value);
  });
  define("hasAttr", [handleArg, arg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr && node->attribute(toLowerAscii(arg(args, 1).text)) != nullptr;
  });
  define("setAttr", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setAttribute(*node, arg(args, 1).text, arg(args, 2).text);
      changed(page);
    }
    return std::monostate{};
  });
  define("removeAttr", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->removeAttribute(*node, arg(args, 1).text);
      changed(page);
    }
    return std::monostate{};
  });
  define("insert", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    WebNode* parent = page.document_->node(handleArg(args, 0));
    WebNode* child = page.document_->node(handleArg(args, 1));
    // A negative third argument means "append at the end". Zero or more must name a node.
    WebNode* before = arg(args, 2).number >= 0 ? page.document_->node(handleArg(args, 2)) : nullptr;
    // A reference handle that no longer names a node fails the call; without this test it would
    // reach insertBefore as null and quietly turn into an append.
    if (parent == nullptr || child == nullptr || (arg(args, 2).number >= 0 && before == nullptr) ||
        !page.document_->insertBefore(*parent, *child, before)) {
      return false;
    }
    changed(page);
    // Scripts and images a page inserts load as the parser's do.
    std::vector<WebNode*> inserted{child};
    // The inserted node comes first and its descendants follow. The whole list is taken before any
    // of them is started.
    const auto below = page.document_->elementsByTag(*child, "*");
    inserted.insert(inserted.end(), below.begin(), below.end());
    // Nothing starts in a detached tree, and its nodes stay unmarked. A script appended to a loose
    // div therefore waits until the div itself is inserted, when it is found among the
    // descendants.
    if (page.document_->isConnected(*child)) {
      for (WebNode* node : inserted) {
        if (node->tag == "script" && !node->started) {
          // Marked before it is handed on, so that moving the node later, which is an insert
          // again, does not run it a second time.
          node->started = true;
          page.onScriptNode(*node, false);
        } else if (node->tag == "img" && node->attribute("src") != nullptr && !node->started) {
          // An image without a src is not marked, so it can still load if it is inserted again
          // once it has one.
          node->started = true;
          page.startSubresource(*node, *node->attribute("src"), false);
        }
      }
    }
    return true;
  });
  define("removeChild", [handleArg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    WebNode* parent = page.document_->node(handleArg(args, 0));
    WebNode* child = page.document_->node(handleArg(args, 1));
    // The page counts as changed only when the child was really taken out; a wrong parent or an
    // unknown handle answers false.
    if (parent == nullptr || child == nullptr || !page.document_->removeChild(*parent, *child)) {
      return false;
    }
    changed(page);
    return true;
  });
  define("innerHTML", [handleArg, limit, handed](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    // An unknown handle gives an empty string, while false is kept for markup that passes the
    // limit.
    return node != nullptr ? handed(WebDocument::innerHTML(*node, limit(page))) : std::string();
  });
  define("setInnerHTML", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setInnerHTML(*node, arg(args, 1).text);
      // Scripts put in through markup never run, as in a browser.
      for (WebNode* script : page.document_->elementsByTag(*node, "script")) {
        // This is the mark insert tests, so such a script stays inert even when the page later
        // moves it elsewhere in the tree.
        script->started = true;
      }
      changed(page);
    }
    return std::monostate{};
  });
  define("value", [handleArg, limit, handed](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr ? handed(WebDocument::value(*node, limit(page))) : std::string();
  });
  define("setValue", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setValue(*node, arg(args, 1).text);
      changed(page);
    }
    return std::monostate{};
  });
  define("checked", [handleArg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr && WebDocument::checked(*node);
  });
  define("setChecked", [handleArg, arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    if (WebNode* node = page.document_->node(handleArg(args, 0))) {
      page.document_->setChecked(*node, arg(args, 1).number != 0);
      changed(page);
    }
    return std::monostate{};
  });
  define("byId", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->elementById(arg(args, 0).text);
    return node != nullptr ? static_cast<double>(node->handle) : -1.0;
  });
  define("byTag", [handleArg, arg, handles](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    return node != nullptr ? handles(page.document_->elementsByTag(*node, arg(args, 1).text)) : std::vector<double>();
  });
  define("byClass", [handleArg, arg, handles, limit](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->node(handleArg(args, 0));
    if (node == nullptr) {
      return std::vector<double>();
    }
    // The search is given the limit as well. No result at all means it was passed and answers
    // false; an empty list only means that nothing matched.
    const auto found = page.document_->elementsByClass(*node, arg(args, 1).text, limit(page));
    if (!found) {
      return false;
    }
    return handles(*found);
  });
  define("create", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    // The new element belongs to the document but has no place in the tree yet, so nothing is
    // reported as changed until insert puts it somewhere.
    const WebNode* node = page.document_->createElement(arg(args, 0).text);
    return node != nullptr ? static_cast<double>(node->handle) : -1.0;
  });
  define("createText", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebNode* node = page.document_->createText(arg(args, 0).text);
    return node != nullptr ? static_cast<double>(node->handle) : -1.0;
  });
  define("title", [limit, handed](WebPage& page, const auto&) -> WebScriptValue {
    return handed(page.document_->title(limit(page)));
  });
  define("setTitle", [arg, changed](WebPage& page, const auto& args) -> WebScriptValue {
    page.document_->setTitle(arg(args, 0).text);
    changed(page);
    return std::monostate{};
  });
  define("readyState", [](WebPage& page, const auto&) -> WebScriptValue {
    // Scripts see two states only: "interactive" until the load event has fired and "complete"
    // from then on.
    return std::string(page.loadEventFired_ ? "complete" : "interactive");
  });
  define("resolve", [arg, copied](WebPage& page, const auto& args) -> WebScriptValue {
    const std::string& reference = arg(args, 0).text;
    // An empty reference means the document's own address. A reference that cannot be resolved is
    // handed back as it was written, so the script gets a string either way.
    const auto url = reference.empty() ? WebUrl::parse(page.documentUrl_.text()) : page.documentUrl_.resolve(reference);
    return copied(page, url ? url->text() : reference);
  });
  define("location", [copied](WebPage& page, const auto&) -> WebScriptValue {
    return copied(page, page.documentUrl_.text());
  });
  define("origin", [](WebPage& page, const auto&) -> WebScriptValue { return page.documentUrl_.origin().serialize(); });
  define("navigate", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const int type = static_cast<int>(arg(args, 1).number);
    // Clamped before the cast so that a script's number cannot make a value outside the range: -3
    // becomes 0 and 9 becomes 5.
    page.navigateFromScript(arg(args, 0).text, static_cast<WebNavigationType>(std::clamp(type, 0, 5)),
                            arg(args, 2).text, arg(args, 3).text);
    return std::monostate{};
  });
  // The page's own reload and steps through history are the page's, whoever began the entry.
  define("reload", [](WebPage& page, const auto&) -> WebScriptValue {
    page.reloadEntry(true);
    return std::monostate{};
  });
  define("historyGo", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    // A step past history goes nowhere; NaN is 0, as a browser reads it.
    const double asked = arg(args, 0).number;
    // Only NaN differs from itself. The clamp comes before the cast to int, because converting a
    // double outside int's range is undefined, and it also keeps the sum with the current index
    // from overflowing.
    const double step = asked == asked ? std::clamp(asked, -1e6, 1e6) : 0;
    const int index = page.historyIndex_ + static_cast<int>(step);
    // A step of 0 reloads, as history.go(0) does in browsers, and so does a fraction such as 0.5,
    // which the cast cuts to 0.
    if (index == page.historyIndex_) {
      page.reloadEntry(true);
    } else if (index >= 0 && index < static_cast<int>(page.history_.size())) {
      // With five entries and the current index at 2, a step of -2 goes to entry 0, while a step
      // of 3 gives 5 and is ignored.
      page.goToHistoryIndex(index, WebNavigationType::BackForward, true);
    }
    return std::monostate{};
  });
  define("historyLength", [](WebPage& page, const auto&) -> WebScriptValue {
    // Never below 1, even while no entry has been recorded: the document being shown counts as
    // one.
    return static_cast<double>(std::max<size_t>(page.history_.size(), 1));
  });
  define("cookie", [](WebPage& page, const auto&) -> WebScriptValue {
    return page.cookies_.scriptCookies(page.documentUrl_);
  });
  define("setCookie", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    // The cookie is set for the document's own address, never for one the script names. The owner
    // follows powers_ by the same rule as in scriptRequest, so a page's cookies have one owner
    // whether script or a response sets them.
    page.cookies_.setCookie(page.documentUrl_, arg(args, 0).text, true,
                            page.powers_ ? WebCookieJar::Owner::App : WebCookieJar::Owner::Page);
    return std::monostate{};
  });
  define("userAgent", [](WebPage&, const auto&) -> WebScriptValue { return defaultUserAgent(); });
  define("log", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    if (page.onConsoleMessage) {
      // Plain "log" messages go out bare; other levels are put in front, as in "warn: text".
      page.onConsoleMessage(arg(args, 0).text == "log" ? arg(args, 1).text : arg(args, 0).text + ": " + arg(args, 1).text);
    }
    return std::monostate{};
  });
  define("alert", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    // The handler is the app's code and may let go of the page while the dialog is up; this
    // reference keeps the page alive until the call is done.
    auto self = page.shared_from_this();
    if (page.onAlert) {
      // The message is captured by reference from this call's arguments, which holds only because
      // runDialog finishes before it returns. confirm relies on the same for its answer.
      page.runDialog([&page, &message = arg(args, 0).text] { page.onAlert(message); });
    }
    return std::monostate{};
  });
  define("confirm", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    auto self = page.shared_from_this();
    // Without a handler the answer stays false, as if the user had cancelled.
    bool answer = false;
    if (page.onConfirm) {
      page.runDialog([&page, &answer, &message = arg(args, 0).text] { answer = page.onConfirm(message); });
    }
    return answer;
  });
  define("setTimer", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    const WebScriptArg& handler = arg(args, 0);
    // Only a function can be scheduled. Code given as a string is not evaluated, and nothing is
    // entered in timers_.
    if (handler.kind != WebScriptArg::Kind::Function) {
      return 0.0;
    }
    const bool repeats = arg(args, 2).number != 0;
    // As browsers do: no negative delays, and an interval of at least a millisecond.
    const double ms = std::max(arg(args, 1).number, repeats ? 1.0 : 0.0);
    const double id = page.nextTimerId_++;
    auto timer = std::make_shared<ScriptTimer>();
    timer->function = handler.function;
    timer->repeats = repeats;
    // The page holds the timer through timers_, so a strong reference in the timer's own callback
    // would form a cycle and keep both alive.
    std::weak_ptr<WebPage> owner = page.weak_from_this();
    const uint64_t documentId = page.documentId_;
    timer->timer = Timer::scheduled(ms / 1000.0, repeats, [owner, id, documentId] {
      auto self = owner.lock();
      // A timer that outlasts its document must not call its function in the script context of the
      // next one.
      if (!self || documentId != self->documentId_) {
        return;
      }
      const auto it = self->timers_.find(id);
      // No entry means the timer was cleared in the meantime.
      if (it == self->timers_.end()) {
        return;
      }
      // A copy of the shared pointer, not a reference into the map: the function must survive the
      // erase below, and also a repeating handler that clears its own timer while it runs.
      const auto entry = it->second;
      if (!entry->repeats) {
        // Taken out before the call, so a single timer is already gone when its function runs, and
        // clearing its own id from there does nothing.
        self->timers_.erase(it);
      }
      self->script_->call(*entry->function, {});
    });
    // The callback looks itself up under this id and does nothing when it is not found, so the
    // entry is what makes the timer live.
    page.timers_[id] = timer;
    return id;
  });
  define("clearTimer", [arg](WebPage& page, const auto& args) -> WebScriptValue {
    // An id that was never given out, was cleared before or belongs to a single timer that has
    // fired is ignored.
    const auto it = page.timers_.find(arg(args, 0).number);
    if (it != page.timers_.end()) {
      // Stopped explicitly before the entry goes, so that stopping it does not depend on who else
      // still holds the timer.
      it->second->timer->invalidate();
      page.timers_.erase(it);
    }
    return std::monostate{};
  });
  define("request", [](WebPage& page, const auto& args) -> WebScriptValue {
    page.scriptRequest(args);
    return std::monostate{};
  });
}

void WebPage::scriptRequest(const std::vector<WebScriptArg>& args) {
  // The arguments are method, address, headers as JSON, body and callback, in that order. Without
  // a callback nobody could be told the outcome, so the request is dropped. The count is tested
  // first because args[4] is read right after it.
  if (args.size() < 5 || args[4].kind != WebScriptArg::Kind::Function) {
    return;
  }
  const std::shared_ptr<WebScriptFunction> callback = args[4].function;
  const uint64_t documentId = documentId_;
  std::weak_ptr<WebPage> weak = weak_from_this();
  // Answers always arrive later, from the main loop, never inside the call that asked. The
  // answer's bytes count against the page's total until the script has it.
  auto answer = [weak, documentId, callback](const std::string& json,
                                              std::shared_ptr<HttpClient::HeldBytes> held = nullptr) {
    RunLoop::main().async([weak, documentId, callback, json, held] {
      auto page = weak.lock();
      // Checked again on the main loop, since the page may have closed or moved to another
      // document after the answer was queued.
      if (page && documentId == page->documentId_ && page->script_) {
        page->script_->call(*callback, {json});
      }
    });
  };

  WebRequest request;
  // The method is compared in upper case below, so "post" is accepted as POST.
  request.method = toUpperAscii(args[0].text);
  const std::optional<WebUrl> url = documentUrl_.resolve(args[1].text);
  if (!url || !url->isHttp() || url->origin().opaque) {
    answer(errorJson("Failed to fetch: unsupported URL"));
    return;
  }
  try {
    // The text is a JSON array of pairs, such as [["Accept","text/html"]]. at() and get() throw on
    // a wrong shape or type, so the one catch covers bad syntax and bad contents alike.
    for (const auto& pair : nlohmann::json::parse(args[2].text)) {
      const std::string name = pair.at(0).get<std::string>();
      // A forbidden name is dropped without an error and the request goes on without it, as in
      // browsers.
      if (!isForbiddenHeader(name)) {
        request.headers.emplace_back(name, pair.at(1).get<std::string>());
      }
    }
  } catch (const nlohmann::json::exception&) {
    answer(errorJson("Failed to fetch: bad headers"));
    return;
  }
  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
    answer(errorJson("Failed to fetch: method not supported"));
    return;
  }
  // A body given with GET or HEAD is ignored.
  if (request.method == "POST") {
    request.body.assign(args[3].text.begin(), args[3].text.end());
  }
  const WebOrigin page = documentUrl_.origin();
  const WebOrigin target = url->origin();
  const bool sameOrigin = page.sameOrigin(target);
  if (!sameOrigin && !isSimpleRequest(request.method, request.headers)) {
    // A browser would ask the server first, and no answer permits another origin: not sent.
    answer(errorJson("Failed to fetch: cross-origin request refused"));
    return;
  }
  const std::optional<WebOrigin> initiator = page;
  HttpClient::Request http = httpRequest(request, *url, {initiator, false}, fetchSite(initiator, target), "cors", "empty");
  // Cookies go only to the page's own origin: no answer from another is ever shared with it.
  if (!sameOrigin) {
    // Taken from the finished header list, so it does not matter which step put the header there.
    std::erase_if(http.headers, [](const auto& h) { return equalsIgnoringCase(h.first, "Cookie"); });
  }
  if (request.method == "HEAD") {
    // HEAD goes out as GET. The script's own method is captured separately for the response, where
    // it decides that the body is left out.
    http.method = HttpClient::Method::Get;
  }
  // Same-origin GET and HEAD go without the Origin header; a POST, or a request to another origin,
  // carries it.
  if (!sameOrigin || (request.method != "GET" && request.method != "HEAD")) {
    http.headers.emplace_back("Origin", page.serialize());
  }
  // Stored only for the page's own origin (below): the app's when the page has powers.
  const WebCookieJar::Owner cookieOwner = powers_ ? WebCookieJar::Owner::App : WebCookieJar::Owner::Page;
  subresourceTimeouts(http);
  WebFetchPool::shared().fetch(documentFetches_, std::move(http),
                           [weak, url = *url, sameOrigin, answer, method = request.method,
                            cookieOwner](HttpClient::Response response) {
                             auto owner = weak.lock();
                             if (!owner) {
                               return;
                             }
                             if (!response.ok()) {
                               answer(errorJson("Failed to fetch: " + response.message));
                               return;
                             }
                             // The request did go out, but the script learns neither status,
                             // headers nor body. The test stands before storeCookies, so another
                             // origin's response sets no cookies here either.
                             if (!sameOrigin) {
                               answer(errorJson("Failed to fetch: the answer of another origin cannot be read"));
                               return;
                             }
                             // Comes before the redirect test, so cookies that a redirect sets are
                             // kept although the script is told that the request failed.
                             owner->storeCookies(url, response, cookieOwner);
                             if (isRedirect(response.status)) {
                               // Followed by hand would need each hop's origin checked; a page gets
                               // the redirect refused instead of a silently different answer.
                               answer(errorJson("Failed to fetch: redirected"));
                               return;
                             }
                             // Past the page's total this one request fails, as a network error:
                             // the page learns of it as of any failed request and goes on.
                             HeldText held = holdBodyText(response, owner->fetchBudget_);
                             if (!held.text) {
                               answer(errorJson(held.overBudget ? std::string("Failed to fetch: ") + kOverBudget
                                                                : "Failed to fetch: content does not decode"));
                               return;
                             }
                             const std::string& body = *held.text;
                             nlohmann::json headers = nlohmann::json::array();
                             for (const auto& [name, value] : response.headers) {
                               // Fetch hides these two from scripts; passing them on would let a
                               // script read cookies marked HttpOnly.
                               if (!equalsIgnoringCase(name, "Set-Cookie") && !equalsIgnoringCase(name, "Set-Cookie2")) {
                                 headers.push_back({toLowerAscii(name), value});
                               }
                             }
                             // The body starts out empty so that the rest of the reply can be
                             // measured before the body is copied into it.
                             nlohmann::json reply{{"status", response.status}, {"url", url.text()}, {"headers", headers},
                                                  {"body", std::string()}};
                             // Sized before it is written: escaped, a body of control characters
                             // grows sixfold.
                             const bool withBody = method != "HEAD";
                             const size_t limit = owner->script_ ? scriptAllocationLimit(*owner->script_) : SIZE_MAX;
                             // Doubled because the engine keeps two bytes per unit. The empty
                             // body's quotes are already in the first size, so only the contents
                             // are added: 100 bytes of reply and a body of 1000 bytes of 0x01 give
                             // 2 * (100 + 6000) = 12200.
                             if (withBody && 2 * (answerJson(reply).size() + jsonStringUnits(body)) > limit) {
                               answer(errorJson("Failed to fetch: the answer is larger than one call may make"));
                               return;
                             }
                             if (withBody) {
                               reply["body"] = body;
                             }
                             std::string json = answerJson(reply);
                             // The JSON now carries the contents, so the decoded text is let go
                             // before the share is refitted. The reference body points into that
                             // text and must not be used from here on.
                             held.text.reset();
                             // Capacity and not size, since that is what the string really
                             // occupies. Escaping can make the JSON larger than the text it
                             // replaces, so the page's total may be passed only at this point.
                             if (!held.held->resize(json.capacity())) {
                               answer(errorJson(std::string("Failed to fetch: ") + kOverBudget));
                               return;
                             }
                             answer(json, std::move(held.held));
                           });
}

}  // namespace platform

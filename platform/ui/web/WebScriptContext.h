#pragma once
// WebScriptContext: one JavaScriptCore global context (through its GLib API), on the main
// thread. Every context shares one process-wide virtual machine, whose own settings are
// fixed with the first context; the bounds below (WebEngineOptions) are ours, and each
// context keeps those in force when it was made. A page's scripts cannot hold the app: each
// entry into script (an evaluation, a timer, a callback, and the promise jobs it queues) is
// ended past a limit in wall time, a context's scripts together may take only a share of any
// window of time, and a context whose scripts grow the process past a budget is halted; its
// owner hears of both (setOverrunHandler). Memory is sampled by a thread of its own while
// script or the page's layout runs (ChargeScope), so one long built-in call is seen at its
// peak. Time the host spends answering a script (a dialog) is the user's, or, for dialogs
// that follow one another, the page's (WaitScope). The engine uses SIGUSR1 internally (in
// gdb: handle SIGUSR1 nostop pass).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct _JSCContext;
struct _JSCValue;
struct OpaqueJSContext;

namespace platform {

struct WebEngineOptions {
  // A script still running this long (wall time) after it was entered is ended; 0 never
  // ends one.
  unsigned watchdogMilliseconds = 5000;
  // Over any window of scriptWindowMilliseconds, one context's scripts may run for
  // scriptShareMilliseconds in all; past that a running script is ended and the owner told.
  // A share of 0 sets no such bound.
  unsigned scriptWindowMilliseconds = 5000;
  unsigned scriptShareMilliseconds = 2500;
  // How far one context's scripts may grow the process (resident memory, summed over its
  // entries into script) before it is halted; 0 sets no bound.
  size_t scriptMemoryBytes = size_t{256} << 20;
  // Script:
  // The most one built-in call may allocate at a script's request (a buffer, a typed array,
  // an array's elements at 8 bytes each, a string from repeat, padding or join at 2 bytes a
  // character); asked for more it throws a RangeError. 0: the memory budget.
  size_t scriptAllocationBytes = 0;
  // How often the memory of a process running a page's script or layout is sampled.
  unsigned memorySampleMilliseconds = 5;
  // Dialogs a page may open one right after another (each within dialogGapMilliseconds of
  // the end of the one before); past that its dialogs answer at once for as long as the
  // document is shown (alert returns, confirm is false, prompt null).
  unsigned dialogsInARow = 3;
  unsigned dialogGapMilliseconds = 1000;
  // Layout:
  // One layout pass (building the laid-out tree and laying it out) may run this long (wall
  // time) and make this many boxes (elements, words and table grid cells); a page past
  // either is halted and unloaded. 0 sets no bound.
  unsigned layoutMilliseconds = 5000;
  size_t layoutMaxBoxes = 1'000'000;
  // Table cells span at most this many columns and rows, as browsers clamp them.
  unsigned layoutMaxColspan = 1000;
  unsigned layoutMaxRowspan = 65534;
  // Tables nested deeper than this are laid out as blocks.
  unsigned layoutMaxTableDepth = 8;
  // Fonts (face, size and decoration) one page's layout may make; a later one takes the
  // nearest size already made.
  unsigned layoutMaxFonts = 256;
  // Fetches:
  // What pages load (documents, scripts, images, style sheets, fetch and XMLHttpRequest)
  // goes through a pool of its own (WebFetchPool), never the shared background queue, so a
  // server that never answers holds no more than these threads: fetchThreads in all, at most
  // fetchPerHost of them for one scheme, host and port (as browsers limit a host to 6).
  unsigned fetchThreads = 16;
  unsigned fetchPerHost = 6;
  // Of those threads, this many are kept for the app's own pages (documents the host granted
  // powers, and loads the host or such a document began): foreign pages together hold at
  // most the rest, so a foreign page on many hosts cannot make the app's own wait.
  unsigned fetchOwnThreads = 6;
  // What one page may hold of what it fetched (bodies as they arrive and while they are
  // kept: scripts until they run, style sheets while the document is shown, images until
  // decoded, fetch and XMLHttpRequest answers until handed to the script; and the requests
  // waiting on the pool), and how many fetches one document may have waiting or under way.
  // A fetch past either fails as a network error; 0 sets no bound.
  size_t fetchPageBytes = size_t{64} << 20;
  unsigned fetchPerPage = 1000;
  // A sub-resource's time-outs (connect, whole exchange); 0: libcurl's default, no limit.
  unsigned fetchConnectTimeoutMilliseconds = 10'000;
  unsigned fetchTimeoutMilliseconds = 30'000;

  friend bool operator==(const WebEngineOptions&, const WebEngineOptions&) = default;
};

class WebEngine {
 public:
  WebEngine() = delete;
  // Sets the options for the script contexts made from now on; those that exist keep theirs.
  // Always accepted (true): none of them is a setting of the virtual machine itself.
  static bool configure(const WebEngineOptions& options);
  static WebEngineOptions options();
};

// A script function kept by native code (a timer's handler, a request's callback).
class WebScriptFunction {
 public:
  explicit WebScriptFunction(_JSCValue* function);  // takes a reference of its own
  ~WebScriptFunction();
  WebScriptFunction(const WebScriptFunction&) = delete;
  WebScriptFunction& operator=(const WebScriptFunction&) = delete;
  _JSCValue* value() const { return value_; }

 private:
  _JSCValue* value_;
};

// An argument a script passed to a native function.
struct WebScriptArg {
  enum class Kind { Undefined, Null, Boolean, Number, String, Function, Object };
  Kind kind = Kind::Undefined;
  std::string text;  // String(value); JSON for objects
  double number = 0;
  std::shared_ptr<WebScriptFunction> function;

  bool isNullish() const { return kind == Kind::Undefined || kind == Kind::Null; }
};

// What a native function answers.
using WebScriptValue = std::variant<std::monostate /* undefined */, std::nullptr_t, bool, double, std::string,
                                    std::vector<double>>;

class WebScriptContext {
 public:
  using Native = std::function<WebScriptValue(const std::vector<WebScriptArg>& args)>;
  // Exceptions that reach the top (a message and the source line), for the console.
  using ErrorHandler = std::function<void(const std::string& message)>;
  // Time: the scripts used up their share of the window (the context goes on; what is
  // scheduled should stop). Memory: the scripts grew the process past the budget; the
  // context is halted and runs nothing more. Called once the script has returned, possibly
  // inside a native function's caller: an owner that lets go of the context does it later.
  enum class Overrun { Time, Memory };
  using OverrunHandler = std::function<void(Overrun)>;

  // While one lives, the scripts that are running wait for the host (a dialog). The user's
  // time does not count as theirs; the page's (counted) is theirs, toward the limit of the
  // entry and the share of the window alike. Measured on the platform clock, so a clock moved
  // by hand counts too.
  class WaitScope {
   public:
    enum class Time { User, Page };
    explicit WaitScope(Time time = Time::User);
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

   private:
    Time time_;
    int64_t start_;
    int64_t clockStart_;
  };

  // While one lives, the host works for the context's page outside its scripts (lays it out):
  // the memory the process grows by meanwhile is charged to the context as its scripts' is.
  // A context past its budget is halted, and its owner told, when the scope ends. Null: no
  // context, nothing charged. Inside one of the context's scripts (a layout a script asked
  // for) it charges nothing itself: the script's entry already counts all the process grows
  // by while it runs.
  class ChargeScope {
   public:
    explicit ChargeScope(WebScriptContext* context);
    ~ChargeScope();
    ChargeScope(const ChargeScope&) = delete;
    ChargeScope& operator=(const ChargeScope&) = delete;

   private:
    WebScriptContext* context_;
    size_t residentAtStart_ = 0;
    size_t peakBefore_ = 0;
  };

  // Takes the engine options in force.
  static std::unique_ptr<WebScriptContext> create();
  // The highest resident size the memory watchdog has seen in the spans under way, 0 when
  // none is (for tests and diagnostics).
  static size_t watchedPeakBytes();
  // When the scripts on the stack are to be ended (the nearest limit of any entry under way,
  // by the steady clock); nothing when none is running or none has a limit. Work done for a
  // running script (a layout it asked for) stops there too.
  static std::optional<std::chrono::steady_clock::time_point> scriptDeadline();
  ~WebScriptContext();
  WebScriptContext(const WebScriptContext&) = delete;
  WebScriptContext& operator=(const WebScriptContext&) = delete;

  void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
  void setOverrunHandler(OverrunHandler handler) { onOverrun_ = std::move(handler); }
  // Halted by the memory budget: evaluations answer nothing and calls fail.
  bool isHalted() const { return halted_; }
  // A script of this context is on the stack (maybe waiting in a nested loop).
  bool isRunning() const { return running_ > 0; }
  // The options it was made with.
  const WebEngineOptions& options() const { return options_; }
  // The most one built-in call may allocate for its scripts, in bytes.
  size_t allocationLimit() const;

  // One entry into script (internal to the engine).
  struct Run;

  // Runs the code; its result as text: "" for undefined and null, an exception (also the
  // watchdog's end) or a syntax error; nothing in those last cases from evaluateChecked.
  std::string evaluate(std::string_view code, std::string_view sourceUrl = {});
  std::optional<std::string> evaluateChecked(std::string_view code, std::string_view sourceUrl = {});
  // The engine's own code (what every document starts with): the page did not choose it,
  // so it is neither timed against the page's limits nor charged to its memory; a slow
  // first start of the engine must not leave the page without its document.
  void evaluateOwnCode(std::string_view code, std::string_view sourceUrl);
  // Defines a global function (or, with an object name, a method of that global object,
  // made when missing). The function answers synchronously.
  void defineFunction(const std::string& objectName, const std::string& name, Native native);
  // Calls a kept function with text arguments; false when it threw.
  bool call(const WebScriptFunction& function, const std::vector<std::string>& args);

 private:
  friend bool runsShouldEnd();

  WebScriptContext();
  bool reportException(Run* run = nullptr);
  // Script time of this context within the window that ends now, in nanoseconds.
  int64_t usedInWindow(int64_t now);
  void finishRun(Run& run);
  std::optional<std::string> evaluateIn(std::string_view code, std::string_view sourceUrl, bool ownCode);
  // Does the work as the run's entry into script; the outermost entry of the machine also
  // runs the promise jobs the work queued, under the same limits.
  void enter(Run& run, void (*work)(void*), void* data);
  static _JSCValue* runEntry(void* args, void* self);
  // Charges memory growth (now, and at its peak) to the context; true when past the budget.
  bool charge(size_t grownNow, size_t grownAtPeak);
  void reportOverrun(Overrun overrun);

  WebEngineOptions options_;
  _JSCContext* context_ = nullptr;
  _JSCValue* entry_ = nullptr;  // the native function the outermost entries go through
  std::pair<void (*)(void*), void*> entryWork_{};
  ErrorHandler onError_;
  OverrunHandler onOverrun_;
  std::vector<std::pair<int64_t, int64_t>> spent_;  // (end, length) of recent runs, in ns
  size_t grown_ = 0;  // resident bytes the process grew by while this context's scripts ran
  int running_ = 0;  // entries of this context under way (they nest)
  bool halted_ = false;
};

}  // namespace platform

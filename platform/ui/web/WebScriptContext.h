#pragma once
// WebScriptContext: one JavaScriptCore global context (through its GLib API), on the main
// thread. Every context shares one process-wide virtual machine, whose own settings are
// fixed with the first context; the bounds below (WebEngineOptions) are ours, and each
// context keeps those in force when it was made. A page's scripts cannot hold the app: each
// entry into script (an evaluation, a timer, a callback, and the promise jobs it queues) is
// ended past a limit of its own time, a context's scripts together may take only a share of any
// window of time, and a context whose scripts grow the process past a budget is halted; its
// owner hears of both (setOverrunHandler). Memory is sampled by a thread of its own while
// script or the page's layout runs (ChargeScope), so one long built-in call is seen at its
// peak. Each check is of the context whose script is running: one page's limits never end
// another page's script, nor the engine's own code. Time the host spends answering a script
// (a dialog) is the user's (WaitScope). The engine uses SIGUSR1 internally (in gdb: handle
// SIGUSR1 nostop pass).

#include <chrono>
#include <cstdint>
#include <deque>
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
  // A script that has run this long since it was entered is ended; 0 never ends one. Its
  // time is the main thread's processor time (a busy machine, whose other processes take
  // turns, does not shorten it), and a script that waits in host calls without using the
  // processor is ended at three times the limit in wall time. The time a dialog is up
  // never counts.
  unsigned watchdogMilliseconds = 5000;
  // Over any window of scriptWindowMilliseconds (wall time), one context's scripts may run
  // for scriptShareMilliseconds in all (their own time, as above); past that a running
  // script is ended and the owner told.
  // A share of 0 sets no such bound.
  unsigned scriptWindowMilliseconds = 10'000;
  unsigned scriptShareMilliseconds = 5000;
  // How far one context's scripts may grow the process (resident memory, summed over its
  // entries into script and the host's work for it) before it is halted; 0 sets no bound.
  // A running script past it has the garbage collected and free memory given back first,
  // and is halted only if it still holds more; a page whose growth at its peak (garbage
  // included) was more than twice the budget is halted too.
  size_t scriptMemoryBytes = size_t{256} << 20;
  // Script:
  // The most one built-in call may make at a script's request (a buffer, a typed array, an
  // array's elements at 8 bytes each, a string at 2 bytes a character from repeat, padding,
  // join, concat, replace and replaceAll or JSON.stringify); asked for more it throws a
  // RangeError. 0: a quarter of the memory budget, as a call that builds its result piece by
  // piece (JSON, a join) holds up to twice what it has made meanwhile, and its arguments
  // are held too. The engine has no such limit of its own.
  size_t scriptAllocationBytes = 0;
  // How long one call of a built-in the engine runs in one piece (normalization, collation,
  // case mapping, segmenting, list formatting, locale lists, listing a string's or an array's
  // own keys, URI encoding, splitting and matching into arrays, compiling a pattern, searching
  // a string backwards, formatting a number given as a decimal string) may take
  // at its worst input: each is refused with a RangeError when its input's size is past what
  // its worst input, measured on this machine, gets through in this time, or would make more
  // than scriptAllocationBytes. 0: refused by that memory bound only.
  unsigned scriptBuiltInMilliseconds = 1000;
  // Whether pages have WebAssembly (its memories grow by gigabytes in one call). A setting of
  // the virtual machine: taken from the options in force when the first context is made.
  bool scriptWebAssembly = false;
  // How often the memory of a process running a page's script or layout is sampled.
  unsigned memorySampleMilliseconds = 5;
  // Dialogs a page may open one after another without the user in between (each within
  // dialogGapMilliseconds of the end of the one before, with no tap on the page since);
  // past that its dialogs answer at once for as long as the document is shown (alert
  // returns, confirm is false, prompt null). The time a dialog is up is the user's, never
  // the page's scripts'.
  unsigned dialogsInARow = 3;
  unsigned dialogGapMilliseconds = 5000;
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
  // Text is handed to shaping in runs of at most layoutMaxShapedBytes (a longer word is
  // measured and drawn piece by piece), and a character keeps at most
  // layoutMaxCombiningMarks combining marks (the rest are dropped, as browsers drop them),
  // so the layout's time bound is checked inside a long text too. 0 sets no such cut.
  unsigned layoutMaxShapedBytes = 1024;
  unsigned layoutMaxCombiningMarks = 32;
  // The markup one pass hands the layout engine, whoever made its text (the page or a
  // script), is about this many bytes at most: past it the rest of the text and of the page
  // is left out of the layout, as past the node cap. The engine's parse and its copies of
  // the text grow with it, inside one call. As much as a page's own markup may be, so a
  // page the parser keeps whole is laid out whole.
  size_t layoutMaxMarkupBytes = size_t{8} << 20;
  // Elements generated content (::before, ::after) may make in one pass, each word and
  // blank one, counted before the engine makes them and toward layoutMaxBoxes too: past it
  // the rest of the generated content is left out.
  size_t layoutMaxGeneratedBoxes = 200'000;
  // Steps the engine's table grids may take in one pass: each cell it places looks up its
  // column through every row above for a cell spanning down to it. Spans may take half of
  // it: one that would take more ends at the row where it would; a pass whose tables' rows
  // go past it is halted, as past its time.
  uint64_t layoutMaxGridSteps = 400'000'000;
  // Drawing:
  // One drawing of a page may run this long (wall time); past it the rest of the page waits
  // for the next frame (the page asks its host for one), so no drawing holds the main loop.
  // 0 sets no bound.
  unsigned drawMilliseconds = 100;
  // Images:
  // An image's width, height and bit depth are read from its header before it is decoded:
  // one of more than imageMaxPixels (a 16-bit one counts twice), or one past what is left
  // of its document's imagePagePixels, is not decoded and fails to load (its error event).
  // Images are decoded away from the main loop. 0 sets no such bound.
  uint64_t imageMaxPixels = uint64_t{4096} * 4096;
  uint64_t imagePagePixels = uint64_t{32} << 20;
  // Fetches:
  // What pages load (documents, scripts, images, style sheets, fetch and XMLHttpRequest)
  // goes through a pool of its own (WebFetchPool), never the shared background queue, so a
  // server that never answers holds no more than these threads: fetchThreads in all, at most
  // fetchPerHost of them for one scheme, host and port (as browsers limit a host to 6),
  // counted apart for the app's own pages and for foreign ones, so foreign fetches to a host
  // the app's own pages use never keep those waiting.
  unsigned fetchThreads = 16;
  unsigned fetchPerHost = 6;
  // Of those threads, this many are kept for the app's own pages (documents the host granted
  // powers, and loads the host or such a document began; a page's own reload or
  // back/forward is the page's): foreign pages together hold at most the rest, so a foreign
  // page on many hosts cannot make the app's own wait.
  unsigned fetchOwnThreads = 6;
  // What one document may hold of what it fetched (bodies as they arrive and while they are
  // kept: scripts until they run, style sheets while the document is shown, images until
  // decoded, fetch and XMLHttpRequest answers until handed to the script; and the requests
  // waiting on the pool), and how many fetches one document may have waiting or under way.
  // A fetch past either fails as a network error; 0 sets no bound. Each document has its
  // own: a navigation counts toward the document it brings, never toward the one it replaces.
  size_t fetchPageBytes = size_t{64} << 20;
  unsigned fetchPerPage = 1000;
  // A sub-resource's time-outs (connect, whole exchange); 0: libcurl's default, no limit.
  unsigned fetchConnectTimeoutMilliseconds = 10'000;
  unsigned fetchTimeoutMilliseconds = 30'000;
  // History:
  // A view keeps at most historyEntries entries, as browsers do (the oldest goes first), and
  // what they hold is charged to the shown document's fetchPageBytes, of which they may take
  // a quarter (past it, the oldest go too). An entry keeps a form's body only up to historyBodyBytes: a larger one is not sent
  // again, and a reload or back/forward to that entry asks for its URL without it (a GET).
  // 64 KB keeps every form a person fills in (a login, a search, an order), which is what a
  // resubmission is for, while fifty entries together stay within a few megabytes.
  unsigned historyEntries = 50;
  size_t historyBodyBytes = size_t{64} << 10;

  friend bool operator==(const WebEngineOptions&, const WebEngineOptions&) = default;
};

class WebEngine {
 public:
  WebEngine() = delete;
  // Sets the options for the script contexts made from now on; those that exist keep theirs.
  // Refused (false, nothing changed) only when it would change a setting of the virtual
  // machine (scriptWebAssembly) once the machine is made.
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

  // A moment on the clocks a script's time is read from (internal to the engine): the wall,
  // the platform clock, the main thread's processor time and how long it has waited for a
  // processor while ready to run.
  struct Instant {
    int64_t wall = 0;
    int64_t clock = 0;
    int64_t processor = 0;
    int64_t queued = 0;

    static Instant now();
    // The wall time the thread was not kept from running: on a busy machine, the turns other
    // processes took are left out.
    int64_t ownWall() const { return wall - queued; }
    Instant operator-(const Instant& other) const {
      return {wall - other.wall, clock - other.clock, processor - other.processor, queued - other.queued};
    }
    Instant& operator+=(const Instant& other) {
      wall += other.wall;
      clock += other.clock;
      processor += other.processor;
      queued += other.queued;
      return *this;
    }
  };

  // While one lives, the scripts that are running wait for the host (a dialog): the user's
  // time. It counts toward neither the limit of their entries nor the share of the window,
  // nor what the process grows by meanwhile toward their budget; scripts that run inside the
  // wait (another page's, a timer's) are timed and charged on their own. Measured on the
  // wall clock, or the platform clock where it moved further (a clock moved by hand).
  class WaitScope {
   public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

   private:
    Instant start_;
    size_t resident_;
    size_t peakBefore_;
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
    bool measuredClean_ = false;  // from a start with the garbage collected
  };

  // The host's work for the context's page outside its scripts (laying it out again after
  // it changed) counts toward the share of the window as its scripts' time does, measured
  // the same way: while one lives, the work under way is timed, and counted when it ends.
  // Null, or a context without a share bound: nothing is counted. Inside one of the
  // context's scripts it counts nothing itself: the script's entry counts its time.
  class ShareScope {
   public:
    explicit ShareScope(WebScriptContext* context);
    ~ShareScope();
    ShareScope(const ShareScope&) = delete;
    ShareScope& operator=(const ShareScope&) = delete;

   private:
    WebScriptContext* context_;
    Instant start_;
  };
  // What is left of the share of the window that ends now, for host work; nothing when no
  // share bound applies (none set, or a script of the context is running).
  std::optional<std::chrono::nanoseconds> shareLeft();
  // When the earliest time counted in the window leaves it (steady clock); nothing when
  // none is counted.
  std::optional<std::chrono::steady_clock::time_point> shareReturnsAt();
  // The time counted in the window that ends now, scripts and host work (for tests and
  // diagnostics).
  std::chrono::nanoseconds shareUsed();

  // Takes the engine options in force.
  static std::unique_ptr<WebScriptContext> create();
  // A context for a page's document under the options in force, and whether the caps on
  // built-in calls (webScriptBootstrapCaps) already ran on it. The caps cost about two
  // milliseconds on every new global object, so the next page's context is made ahead: one
  // spare at most, on a later turn of the main loop that finds nothing else waiting and no
  // document loading (LoadUnderWay). It is never seen before the page that takes it, and one
  // made for other options (WebEngine::configure since) is dropped, never used. Without a
  // spare (nothing was made ahead, or the caps failed on it) a new context: the page runs
  // the whole start.
  static std::unique_ptr<WebScriptContext> createForPage(bool& capsRan);
  // A view was made: its first page will want a context, so the spare is made on the first
  // turn with nothing else waiting, under the options in force then (taken only under them).
  static void prepareSpare();
  // A page's load under way, as the making of the spare sees it. While a document loads (its
  // scripts, sub-resources and load event still to come), no spare is made: that load's next
  // step, whose answer may arrive at any moment, would wait for it. While a navigation waits
  // for its document and no spare is kept for it, the spare is made in that wait: the
  // navigation takes it once its document arrives.
  class LoadUnderWay {
   public:
    enum class Stage { AwaitingDocument, DocumentLoading };
    explicit LoadUnderWay(Stage stage);
    ~LoadUnderWay();
    LoadUnderWay(const LoadUnderWay&) = delete;
    LoadUnderWay& operator=(const LoadUnderWay&) = delete;

   private:
    Stage stage_;
  };
  // Drops the spare, if any (at shutdown; tests).
  static void dropSpare();
  // Whether a spare is kept, made for the options in force or not, and how many pages took
  // one so far (tests and diagnostics).
  static bool hasSpare();
  static uint64_t sparesTaken();
  // The highest resident size the memory watchdog has seen in the spans under way, 0 when
  // none is (for tests and diagnostics).
  static size_t watchedPeakBytes();
  // When the running script is to be ended (the nearest limit of its context's entries
  // under way since the host last waited, by the steady clock); nothing when none is
  // running, the engine's own code is, or none has a limit. Work done for a running script
  // (a layout it asked for) stops there too.
  static std::optional<std::chrono::steady_clock::time_point> scriptDeadline();
  ~WebScriptContext();
  WebScriptContext(const WebScriptContext&) = delete;
  WebScriptContext& operator=(const WebScriptContext&) = delete;

  void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
  void setOverrunHandler(OverrunHandler handler) { onOverrun_ = std::move(handler); }
  // Halted by the memory budget: evaluations answer nothing and calls fail.
  bool isHalted() const { return halted_; }
  // Halts it for its owner: it runs nothing more.
  void halt() { halted_ = true; }
  // A script of this context is on the stack (maybe waiting in a nested loop).
  bool isRunning() const { return running_ > 0; }
  // The options it was made with.
  const WebEngineOptions& options() const { return options_; }
  // The most one built-in call may allocate for its scripts, in bytes.
  size_t allocationLimit() const;
  // Whether a text of the page may be handed to the engine to compile, which nothing stops
  // once begun: its worst cost (WebScriptText.h) within the time limit of one entry and the
  // memory budget. A text past it is refused before the engine sees it.
  bool scriptTextFits(std::string_view code) const;
  // Longer texts never fit (SIZE_MAX: no bound).
  size_t scriptTextMostBytes() const;
  // Whether any bound applies to single built-in calls: what one may allocate, how long one
  // may take, how much text one may hand the engine to compile. Without one, a page's
  // built-ins are left as the engine has them.
  bool boundsBuiltIns() const;
  // The calls through which the start script's caps read this context's bounds (what one
  // call may allocate and take, what text fits), as methods of the bridge object.
  void defineBoundsCalls();

  // One entry into script (internal to the engine).
  struct Run;

  // Runs the code; its result as text: "" for undefined and null, an exception (also the
  // watchdog's end), a syntax error or a text too large to compile (reported as a script
  // error); nothing in those last cases from evaluateChecked.
  std::string evaluate(std::string_view code, std::string_view sourceUrl = {});
  std::optional<std::string> evaluateChecked(std::string_view code, std::string_view sourceUrl = {});
  // The engine's own code (what every document starts with): the page did not choose it,
  // so it is neither timed against the page's limits nor charged to its memory; a slow
  // first start of the engine must not leave the page without its document. False when it
  // did not complete (it threw, or was ended): the context must not be used for a page.
  bool evaluateOwnCode(std::string_view code, std::string_view sourceUrl);
  // Defines a global function (or, with an object name, a method of that global object,
  // made when missing). The function answers synchronously.
  void defineFunction(const std::string& objectName, const std::string& name, Native native);
  // Calls a kept function with text arguments; false when it threw.
  bool call(const WebScriptFunction& function, const std::vector<std::string>& args);

 private:
  friend bool runsShouldEnd();

  WebScriptContext();
  // Makes the spare (createForPage) once the main loop has nothing else waiting.
  static void makeSpareWhenIdle();
  bool reportException(Run* run = nullptr);
  // Script time of this context within the window that ends now, in nanoseconds.
  int64_t usedInWindow(int64_t now);
  void addSpent(int64_t end, int64_t length);
  void finishRun(Run& run);
  std::optional<std::string> evaluateIn(std::string_view code, std::string_view sourceUrl);
  // Does the work as the run's entry into script; the outermost entry of the machine also
  // runs the promise jobs the work queued, under the same limits.
  void enter(Run& run, void (*work)(void*), void* data);
  static _JSCValue* runEntry(void* args, void* self);
  // Charges memory growth (now, and at its peak) to the context; true when it halted it for
  // being past the budget.
  bool charge(size_t grownNow, size_t grownAtPeak);
  bool pastBudget(size_t held, size_t heldAtPeak) const;
  // Collects the machine's garbage and gives free memory back, so that a running script's
  // growth is what it holds; answers the resident size after.
  size_t reclaim();
  void reportOverrun(Overrun overrun);

  WebEngineOptions options_;
  _JSCContext* context_ = nullptr;
  _JSCValue* entry_ = nullptr;  // the native function the outermost entries go through
  std::pair<void (*)(void*), void*> entryWork_{};
  ErrorHandler onError_;
  OverrunHandler onOverrun_;
  std::deque<std::pair<int64_t, int64_t>> spent_;  // (end, length) of recent runs, in ns
  int64_t spentTotal_ = 0;  // the lengths in spent_
  size_t grown_ = 0;  // resident bytes the process grew by while this context's scripts ran
  size_t reclaimedAt_ = 0;  // the resident size after the last collection for it
  int running_ = 0;  // entries of this context under way (they nest)
  bool halted_ = false;
};

}  // namespace platform

#include "platform/ui/web/WebScriptContext.h"

#include <JavaScriptCore/JSContextRef.h>
#include <JavaScriptCore/JSObjectRef.h>
#include <JavaScriptCore/JSStringRef.h>
#include <JavaScriptCore/JSValueRef.h>
#include <fcntl.h>
#include <jsc/jsc.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/web/WebScriptBootstrap.h"
#include "platform/ui/web/WebScriptText.h"

// The GLib API offers no limit on script time but its watchdog option, which counts CPU time
// and can only end a script: a script that waits, or that is held back by a busy machine,
// runs on in wall time, and nothing bounds a context over many entries. The C API's execution
// time limit calls back instead of ending, so the callback can look at the wall clock and the
// process's memory. Both functions are exported by the library but declared only in its
// private headers: the C API context behind a GLib context (C++ linkage), and the limit.
JSGlobalContextRef jscContextGetJSContext(JSCContext* context);
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void* context);
}
// The machine runs promise jobs when the last call into it returns, each job as an entry of
// its own, and its limit starts afresh with every entry: jobs that queue jobs never reach it.
// So the outermost entry runs them itself, before it returns, through the machine's own
// drain (a member of the machine, which a context group is; exported, not declared).
void jscDrainPromiseJobs(const OpaqueJSContextGroup* machine) __asm__("_ZN3JSC2VM15drainMicrotasksEv");
// What a page holds is found by giving back what nothing holds any more: a full collection
// of the machine's garbage, and the free memory its allocator keeps (both exported by the
// library, declared only in its private headers).
extern "C" JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef context);
void jscReleaseFreeMemory() __asm__("_ZN3WTF27releaseFastMallocFreeMemoryEv");
// Under the sanitizers, freed memory waits in a quarantine; this hands it back.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));
// A script prepared once for a machine and run in any of its contexts: its text is taken
// in once, so running it again neither converts nor hashes the text anew, which for the
// engine's own code of every page cost as much as running much of it (exported by the
// library, declared only in its private headers).
extern "C" {
typedef struct OpaqueJSScript* JSScriptRef;
JS_EXPORT JSScriptRef JSScriptCreateFromString(JSContextGroupRef group, JSStringRef url, int startingLineNumber,
                                               JSStringRef source, JSStringRef* errorMessage, int* errorLine);
JS_EXPORT JSValueRef JSScriptEvaluate(JSContextRef context, JSScriptRef script, JSValueRef thisValue,
                                      JSValueRef* exception);
JS_EXPORT void JSScriptRelease(JSScriptRef script);
}

namespace platform {

bool shouldTerminateScript(const OpaqueJSContext*, void*);
bool runsShouldEnd();

namespace {

std::mutex optionsMutex;
WebEngineOptions currentOptions;
// The machine's own settings, once it is made (under optionsMutex).
std::optional<bool> machineWebAssembly;

// How often, in script CPU time, the engine asks whether a running script should end.
constexpr double kCheckSeconds = 0.01;
constexpr int64_t kNever = INT64_MAX;

// The one virtual machine of the process, made with the first context and kept for the
// process's life: contexts of pages come and go, the machine (and its options) stays.
JSCVirtualMachine* sharedMachine(const WebEngineOptions& options) {
  static JSCVirtualMachine* machine = [&options] {
    // Compiled loops look at the engine's checks themselves, rather than being stopped by a
    // signal: asked as often as the limit below asks, the signal way can miss one and leave a
    // runaway loop running.
    jsc_options_set_boolean("usePollingTraps", TRUE);
    // Without it the WebAssembly global is not there at all.
    jsc_options_set_boolean("useWasm", options.scriptWebAssembly ? TRUE : FALSE);
    std::lock_guard lock(optionsMutex);
    machineWebAssembly = options.scriptWebAssembly;
    return jsc_virtual_machine_new();
  }();
  return machine;
}

int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The main thread's processor time: a script's own time on a busy machine, where the wall
// clock also counts the turns other processes take.
int64_t processorNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The second number a file of the kernel's holds (0 where it cannot be read). The file is
// kept open and read again from its start, which makes the kernel write it anew.
unsigned long long secondNumberIn(int fd) {
  if (fd < 0) {
    return 0;
  }
  char buffer[128];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) {
    return 0;
  }
  buffer[n] = '\0';
  char* end = nullptr;
  std::strtoull(buffer, &end, 10);
  return std::strtoull(end, nullptr, 10);
}

// How long the calling thread has waited for a processor while ready to run (0 where the
// kernel does not tell).
int64_t queuedNanoseconds() {
  // Read at every entry into script and at each of its checks, from a file of the thread's.
  struct File {
    int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    ~File() {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  };
  thread_local const File file;
  return static_cast<int64_t>(secondNumberIn(file.fd));  // the time on a processor comes first
}

// A script that hardly uses the processor (it waits in host calls) is still ended once it
// has run this many times its limit in wall time. Not the time the machine kept it waiting
// for a processor: a script kept from running by other processes would be ended for their
// turns.
constexpr int64_t kWallTimeFactor = 3;

// The own time of a span of a script's or the host's work: processor time, or the platform
// clock where it moved further (a clock moved by hand in tests), or a share of the wall time
// it was not kept from running, for work that waits in host calls.
int64_t ownTime(const WebScriptContext::Instant& span) {
  return std::max({span.processor, span.clock, span.ownWall() / kWallTimeFactor});
}

int64_t saturatedAdd(int64_t a, int64_t b) {
  return a > kNever - b ? kNever : a + b;
}

// The process's resident memory. Script memory has no one place to ask: the engine's heap
// holds objects, typed arrays keep their contents outside it, and the nodes a script makes
// live in the document; the process's resident size counts them all. Read directly from
// the kernel, it costs a few microseconds.
size_t residentBytes() {
  // Read at every entry into script and by the sampler.
  static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  static const size_t pageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return static_cast<size_t>(secondNumberIn(fd)) * pageSize;  // the total size comes first
}

// Samples the process's resident size from a thread of its own while spans (entries into
// script, layouts) are under way, keeping the peak: one long built-in call or layout holds
// the main thread and lets no check of its own run. Asleep while no span is under way.
class MemorySampler {
 public:
  static MemorySampler& shared() {
    static MemorySampler* sampler = new MemorySampler();  // lives as long as the process
    return *sampler;
  }

  // Begins a span at this resident size; answers what ends it needs (the peak before).
  size_t begin(size_t resident, unsigned periodMilliseconds) {
    std::lock_guard lock(mutex_);
    // A sample taken before this point belongs to what came before.
    ++generation_;
    const size_t before = peak_.exchange(resident);
    period_ = std::chrono::milliseconds(std::max(1u, periodMilliseconds));
    if (spans_++ == 0) {
      if (!started_) {
        started_ = true;
        std::thread([this] { loop(); }).detach();
      }
      if (idle_) {
        wake_.notify_one();
      }
    }
    return before;
  }
  // The peak resident size seen since the span began (at least this one).
  size_t peak(size_t resident) const { return std::max(peak_.load(), resident); }
  size_t watchedPeak() {
    std::lock_guard lock(mutex_);
    return spans_ > 0 ? peak_.load() : 0;
  }
  // Ends a span; the peak of the spans around it keeps what this one saw.
  void end(size_t before) {
    raise(before);
    std::lock_guard lock(mutex_);
    if (--spans_ == 0) {
      lastEnd_ = std::chrono::steady_clock::now();
    }
  }
  // While the host waits (a dialog), what the process reaches belongs to no span under way:
  // the peak before the wait is kept aside and, after it, stands again from where it ends.
  size_t suspend(size_t resident) {
    std::lock_guard lock(mutex_);
    ++generation_;
    return peak_.exchange(resident);
  }
  void resume(size_t before, size_t resident) {
    std::lock_guard lock(mutex_);
    ++generation_;
    peak_.store(std::max(before, resident));
  }
  // After a collection: the peak so far counted garbage, now gone; it stands again from here.
  void restart(size_t resident) {
    std::lock_guard lock(mutex_);
    ++generation_;
    peak_.store(resident);
  }

 private:
  MemorySampler() = default;

  void raise(size_t value) {
    size_t seen = peak_.load();
    while (value > seen && !peak_.compare_exchange_weak(seen, value)) {
    }
  }
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (spans_ == 0) {
        if (std::chrono::steady_clock::now() - lastEnd_ < kLinger) {
          wake_.wait_for(lock, period_, [] { return false; });
          continue;
        }
        idle_ = true;
        wake_.wait(lock, [this] { return spans_ > 0; });
        idle_ = false;
      }
      const auto period = period_;
      const uint64_t generation = generation_;
      lock.unlock();
      const size_t resident = residentBytes();
      lock.lock();
      if (generation == generation_) {
        raise(resident);
      }
      wake_.wait_for(lock, period, [] { return false; });
    }
  }

  std::atomic<size_t> peak_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::chrono::milliseconds period_{5};
  // After the last span ends the thread stays awake this long, taking no samples, so that
  // the short entries of a page at work one after another do not each wake it: a wake costs
  // an entry more than its own two readings.
  static constexpr std::chrono::seconds kLinger{1};
  std::chrono::steady_clock::time_point lastEnd_;
  uint64_t generation_ = 0;
  int spans_ = 0;
  bool started_ = false;
  bool idle_ = false;  // waiting for a span, not between samples
};

// Collects the garbage of every context and gives the memory no one holds back to the
// system; answers the resident size after.
size_t reclaimedResidentBytes(JSCContext* context) {
  JSSynchronousGarbageCollectForDebugging(jscContextGetJSContext(context));
  jscReleaseFreeMemory();
  ::malloc_trim(0);
  if (__sanitizer_purge_allocator != nullptr) {
    __sanitizer_purge_allocator();
  }
  return residentBytes();
}

std::string takeString(char* text) {
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

WebScriptArg argOf(JSCValue* value) {
  WebScriptArg arg;
  if (jsc_value_is_undefined(value)) {
    return arg;
  }
  if (jsc_value_is_null(value)) {
    arg.kind = WebScriptArg::Kind::Null;
    arg.text = "null";
    return arg;
  }
  if (jsc_value_is_function(value)) {
    arg.kind = WebScriptArg::Kind::Function;
    arg.function = std::make_shared<WebScriptFunction>(value);
    return arg;
  }
  if (jsc_value_is_boolean(value)) {
    arg.kind = WebScriptArg::Kind::Boolean;
    arg.number = jsc_value_to_boolean(value) ? 1 : 0;
  } else if (jsc_value_is_number(value)) {
    arg.kind = WebScriptArg::Kind::Number;
    arg.number = jsc_value_to_double(value);
  } else if (jsc_value_is_string(value)) {
    arg.kind = WebScriptArg::Kind::String;
  } else if (jsc_value_is_object(value)) {
    arg.kind = WebScriptArg::Kind::Object;
  }
  arg.text = takeString(jsc_value_to_string(value));
  return arg;
}

JSCValue* valueOf(JSCContext* context, const WebScriptValue& result) {
  if (const auto* text = std::get_if<std::string>(&result)) {
    return jsc_value_new_string(context, text->c_str());
  }
  if (const auto* number = std::get_if<double>(&result)) {
    return jsc_value_new_number(context, *number);
  }
  if (const auto* flag = std::get_if<bool>(&result)) {
    return jsc_value_new_boolean(context, *flag);
  }
  if (std::holds_alternative<std::nullptr_t>(result)) {
    return jsc_value_new_null(context);
  }
  if (const auto* numbers = std::get_if<std::vector<double>>(&result)) {
    JSCValue* array = jsc_value_new_array(context, G_TYPE_NONE);
    if (array == nullptr) {
      return nullptr;  // the script was ended meanwhile
    }
    for (size_t i = 0; i < numbers->size(); ++i) {
      JSCValue* item = jsc_value_new_number(context, (*numbers)[i]);
      if (item == nullptr) {
        break;  // the script was ended meanwhile
      }
      jsc_value_object_set_property_at_index(array, static_cast<guint>(i), item);
      g_object_unref(item);
    }
    return array;
  }
  return jsc_value_new_undefined(context);
}

JSCValue* callNative(GPtrArray* args, gpointer user) {
  const auto& native = *static_cast<WebScriptContext::Native*>(user);
  std::vector<WebScriptArg> converted;
  converted.reserve(args != nullptr ? args->len : 0);
  for (guint i = 0; args != nullptr && i < args->len; ++i) {
    converted.push_back(argOf(static_cast<JSCValue*>(g_ptr_array_index(args, i))));
  }
  return valueOf(jsc_context_get_current(), native(converted));
}

void deleteNative(gpointer user) {
  delete static_cast<WebScriptContext::Native*>(user);
}

std::string textOf(JSStringRef string) {
  if (string == nullptr) {
    return {};
  }
  std::string text(JSStringGetMaximumUTF8CStringSize(string), '\0');
  text.resize(JSStringGetUTF8CString(string, text.data(), text.size()) - 1);
  return text;
}

// The engine's own code, prepared once for the machine per text (a page's start is the same
// text every time), the few latest kept: the machine's cache of compiled code is found by the
// text, which a prepared script hands over as it is.
class OwnScripts {
 public:
  struct Prepared {
    JSScriptRef script = nullptr;
    std::string error;  // a syntax error: nothing prepared
  };
  Prepared prepared(JSContextGroupRef machine, std::string_view code, std::string_view uri) {
    for (const Entry& entry : entries_) {
      if (entry.code.size() == code.size() && entry.uri == uri &&
          std::memcmp(entry.code.data(), code.data(), code.size()) == 0) {
        return {entry.script, {}};
      }
    }
    Entry entry{std::string(code), std::string(uri), nullptr};
    JSStringRef source = JSStringCreateWithUTF8CString(entry.code.c_str());
    JSStringRef url = uri.empty() ? nullptr : JSStringCreateWithUTF8CString(entry.uri.c_str());
    JSStringRef message = nullptr;
    int line = 0;
    entry.script = JSScriptCreateFromString(machine, url, 1, source, &message, &line);
    JSStringRelease(source);
    if (url != nullptr) {
      JSStringRelease(url);
    }
    if (entry.script == nullptr) {
      std::string error = textOf(message);
      if (message != nullptr) {
        JSStringRelease(message);
      }
      return {nullptr, error + " (" + entry.uri + ":" + std::to_string(line) + ")"};
    }
    if (entries_.size() == kKept) {
      JSScriptRelease(entries_.front().script);
      entries_.pop_front();
    }
    entries_.push_back(std::move(entry));
    return {entries_.back().script, {}};
  }

 private:
  struct Entry {
    std::string code;
    std::string uri;
    JSScriptRef script;
  };
  static constexpr size_t kKept = 4;
  std::deque<Entry> entries_;
};

// Main thread only, as scripts are.
OwnScripts& ownScripts() {
  static OwnScripts* scripts = new OwnScripts();
  return *scripts;
}

// An exception a prepared script threw, as the error handler is told of one.
std::string exceptionText(JSContextRef context, JSValueRef exception) {
  JSStringRef string = JSValueToStringCopy(context, exception, nullptr);
  std::string text = textOf(string);
  if (string != nullptr) {
    JSStringRelease(string);
  }
  if (JSValueIsObject(context, exception)) {
    JSObjectRef object = JSValueToObject(context, exception, nullptr);
    JSStringRef lineName = JSStringCreateWithUTF8CString("line");
    JSStringRef urlName = JSStringCreateWithUTF8CString("sourceURL");
    JSValueRef line = JSObjectGetProperty(context, object, lineName, nullptr);
    JSValueRef url = JSObjectGetProperty(context, object, urlName, nullptr);
    JSStringRelease(lineName);
    JSStringRelease(urlName);
    if (line != nullptr && JSValueIsNumber(context, line)) {
      std::string where;
      if (url != nullptr && JSValueIsString(context, url)) {
        JSStringRef urlText = JSValueToStringCopy(context, url, nullptr);
        where = textOf(urlText);
        JSStringRelease(urlText);
      }
      text += " (" + where + ":" + std::to_string(static_cast<long long>(JSValueToNumber(context, line, nullptr))) +
              ")";
    }
  }
  return text;
}

// The platform clock where it is moved by hand (tests); on real time it stands still here:
// it is the wall clock there, which counts the turns other processes take as the script's.
int64_t clockNanoseconds() {
  const Clock& clock = Clock::shared();
  if (!clock.isManual()) {
    return 0;
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clock.now().time_since_epoch()).count();
}

}  // namespace

WebScriptContext::Instant WebScriptContext::Instant::now() {
  return {nowNanoseconds(), clockNanoseconds(), processorNanoseconds(), queuedNanoseconds()};
}

// One entry into script, from its start to its return.
struct WebScriptContext::Run {
  Run(WebScriptContext& owner, bool ownCode);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  // What the process grew by since the entry began, at this resident size, without what it
  // grew by while the entry waited for the host.
  size_t grownBy(size_t resident) const {
    const size_t base = residentAtStart + excluded;
    return resident > base ? resident - base : 0;
  }
  // The script's own time so far, less the waits.
  int64_t elapsed(const Instant& now) const { return ownTime(now - start - waited); }
  bool overdue(const Instant& now) const { return limit != kNever && elapsed(now) >= limit; }

  WebScriptContext& context;
  Instant start;
  int64_t limit = kNever;  // of its own time
  Instant waited;          // not the script's own time: subtracted from its length
  size_t residentAtStart = 0;
  size_t excluded = 0;     // grown while it waited: not the script's
  size_t peakBefore = 0;
  bool outermost = false;  // of its context since the host last waited: charged for time and memory
  bool ownCode = false;    // the engine's own code: neither timed nor charged to the page
  bool first = false;      // of the machine: nothing else on the stack, the jobs run here
  bool sampled = false;
  bool reported = false;   // its exception went to the error handler already
  std::optional<Overrun> ended;
};

namespace {

// The entries under way, innermost last. Main thread only: scripts run there, and the
// engine asks its question on the thread that runs the script.
std::vector<WebScriptContext::Run*> runs;
// For each wait for the host under way (WaitScope), innermost last: how many entries were
// under way when it began. Those wait with it; only the entries above the innermost wait
// are running.
std::vector<size_t> waits;

size_t runningFrom() {
  return waits.empty() ? 0 : waits.back();
}

// An entry of the context runs above the innermost wait.
bool runsNow(const WebScriptContext& context) {
  for (size_t i = runningFrom(); i < runs.size(); ++i) {
    if (&runs[i]->context == &context) {
      return true;
    }
  }
  return false;
}

}  // namespace

WebScriptContext::Run::Run(WebScriptContext& owner, bool own)
    : context(owner), start(Instant::now()), ownCode(own) {
  const WebEngineOptions& options = context.options_;
  outermost = !runsNow(context);
  ++context.running_;
  first = runs.empty();
  if (ownCode) {
    runs.push_back(this);
    return;
  }
  residentAtStart = options.scriptMemoryBytes > 0 ? residentBytes() : 0;
  if (outermost && options.scriptMemoryBytes > 0) {
    peakBefore = MemorySampler::shared().begin(residentAtStart, options.memorySampleMilliseconds);
    sampled = true;
  }
  limit = options.watchdogMilliseconds > 0 ? int64_t{options.watchdogMilliseconds} * 1'000'000 : kNever;
  if (options.scriptShareMilliseconds > 0) {
    const int64_t share = int64_t{options.scriptShareMilliseconds} * 1'000'000;
    limit = std::min(limit, std::max<int64_t>(0, share - context.usedInWindow(start.wall)));
  }
  runs.push_back(this);
}

WebScriptContext::Run::~Run() {
  if (sampled) {
    MemorySampler::shared().end(peakBefore);
  }
  runs.erase(std::find(runs.begin(), runs.end(), this));
  --context.running_;
}

bool shouldTerminateScript(const OpaqueJSContext* context, void*) {
  const bool end = runs.empty() ? false : runsShouldEnd();
  if (!end) {
    // The engine asks once per limit it is given; asked again after the next slice.
    JSContextGroupSetExecutionTimeLimit(JSContextGetGroup(context), kCheckSeconds, &shouldTerminateScript, nullptr);
  }
  return end;
}

// Only the innermost entry's context is asked about: its script is the one running, and
// the engine's end unwinds that script alone, to where the host entered it. An entry
// further down (another page waiting in a dialog) is asked once its own script runs again.
bool runsShouldEnd() {
  WebScriptContext::Run* innermost = runs.back();
  if (innermost->ownCode) {
    return false;
  }
  WebScriptContext& context = innermost->context;
  const WebEngineOptions& options = context.options_;
  const WebScriptContext::Instant now = WebScriptContext::Instant::now();
  const size_t peak = options.scriptMemoryBytes > 0 ? MemorySampler::shared().peak(residentBytes()) : 0;
  bool end = false;
  for (size_t i = runningFrom(); i < runs.size(); ++i) {
    WebScriptContext::Run* run = runs[i];
    if (&run->context != &context || run->ownCode) {
      continue;
    }
    if (run->outermost && options.scriptMemoryBytes > 0 && !context.halted_ &&
        context.grown_ + run->grownBy(peak) > options.scriptMemoryBytes) {
      const size_t atPeak = context.grown_ + run->grownBy(peak);
      // Collected and measured again only once the process grew well past the last time:
      // a page that makes garbage as it goes is not collected at every check.
      const size_t resident = residentBytes();
      if (context.reclaimedAt_ == 0 || resident > context.reclaimedAt_ + options.scriptMemoryBytes / 8) {
        if (context.pastBudget(context.grown_ + run->grownBy(context.reclaim()), atPeak)) {
          context.halted_ = true;
        }
      } else if (context.pastBudget(0, atPeak)) {
        context.halted_ = true;
      }
    }
    if (context.halted_) {
      run->ended = WebScriptContext::Overrun::Memory;
      end = true;
    } else if (run->overdue(now)) {
      run->ended = run->ended.value_or(WebScriptContext::Overrun::Time);
      end = true;
    }
  }
  return end;
}

WebScriptContext::WaitScope::WaitScope()
    : start_(Instant::now()), resident_(residentBytes()),
      peakBefore_(MemorySampler::shared().suspend(resident_)) {
  waits.push_back(runs.size());
}

WebScriptContext::WaitScope::~WaitScope() {
  waits.pop_back();
  // The user's time, and the processor time of what ran meanwhile.
  const Instant waited = Instant::now() - start_;
  const size_t resident = residentBytes();
  // What the process grew by meanwhile (other pages' scripts and layouts, the host's
  // drawing) is not the waiting scripts' doing.
  const size_t grown = resident > resident_ ? resident - resident_ : 0;
  MemorySampler::shared().resume(peakBefore_, resident);
  for (Run* run : runs) {
    run->waited += waited;
    run->excluded += grown;
  }
}

WebScriptContext::ChargeScope::ChargeScope(WebScriptContext* context)
    : context_(context != nullptr && !context->halted_ && context->options_.scriptMemoryBytes > 0 &&
                       !runsNow(*context)
                   ? context
                   : nullptr) {
  if (context_ == nullptr) {
    return;
  }
  residentAtStart_ = residentBytes();
  // A page that holds much already may go past its budget with this work: what the process
  // holds as garbage is given back first, so that what the work grows by is measured from
  // there (at most once for each eighth of the budget the process grew by since).
  const size_t budget = context_->options_.scriptMemoryBytes;
  if (context_->grown_ > budget / 4 && residentAtStart_ > context_->reclaimedAt_ + budget / 8) {
    residentAtStart_ = context_->reclaim();
    measuredClean_ = true;
  }
  peakBefore_ = MemorySampler::shared().begin(residentAtStart_, context_->options_.memorySampleMilliseconds);
}

WebScriptContext::ChargeScope::~ChargeScope() {
  if (context_ == nullptr) {
    return;
  }
  const size_t resident = residentBytes();
  const size_t peak = MemorySampler::shared().peak(resident);
  MemorySampler::shared().end(peakBefore_);
  auto grown = [this](size_t at) { return at > residentAtStart_ ? at - residentAtStart_ : 0; };
  size_t grownNow = grown(resident);
  if (measuredClean_ && !context_->halted_ &&
      context_->pastBudget(context_->grown_ + grownNow, context_->grown_ + grown(peak))) {
    // Measured from a collected start, the work's own garbage can be told apart too.
    grownNow = grown(context_->reclaim());
  }
  if (context_->charge(grownNow, grown(peak)) && !context_->isRunning()) {
    context_->reportOverrun(Overrun::Memory);
  }
}

bool WebScriptContext::charge(size_t grownNow, size_t grownAtPeak) {
  const size_t budget = options_.scriptMemoryBytes;
  if (budget == 0 || halted_) {
    return false;
  }
  const size_t before = grown_;
  grown_ += grownNow;
  if (pastBudget(grown_, before + grownAtPeak)) {
    halted_ = true;
    return true;
  }
  return false;
}

bool WebScriptContext::pastBudget(size_t held, size_t heldAtPeak) const {
  // The peak counts garbage the collector had not taken yet, and no collection can tell it
  // apart afterwards: only a peak far past the budget is the page's.
  const size_t budget = options_.scriptMemoryBytes;
  return held > budget || heldAtPeak / 2 > budget;
}

size_t WebScriptContext::reclaim() {
  const Instant start = Instant::now();
  const size_t after = reclaimedResidentBytes(context_);
  reclaimedAt_ = after;
  MemorySampler::shared().restart(after);
  // The engine's work, not the page's: its scripts' time stands still meanwhile.
  const Instant took = Instant::now() - start;
  for (Run* under : runs) {
    under->waited += took;
  }
  return after;
}

void WebScriptContext::reportOverrun(Overrun overrun) {
  if (onOverrun_) {
    const OverrunHandler handler = onOverrun_;
    handler(overrun);
  }
}

std::optional<std::chrono::steady_clock::time_point> WebScriptContext::scriptDeadline() {
  if (runs.empty() || runs.back()->ownCode) {
    return std::nullopt;
  }
  const WebScriptContext& context = runs.back()->context;
  const Instant now = Instant::now();
  int64_t nearest = kNever;
  for (size_t i = runningFrom(); i < runs.size(); ++i) {
    const Run* run = runs[i];
    if (&run->context == &context && !run->ownCode && run->limit != kNever) {
      nearest = std::min(nearest, saturatedAdd(now.wall, std::max<int64_t>(0, run->limit - run->elapsed(now))));
    }
  }
  if (nearest == kNever) {
    return std::nullopt;
  }
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(nearest)));
}

size_t WebScriptContext::watchedPeakBytes() {
  return MemorySampler::shared().watchedPeak();
}

size_t WebScriptContext::allocationLimit() const {
  return options_.scriptAllocationBytes > 0 ? options_.scriptAllocationBytes : options_.scriptMemoryBytes / 4;
}

bool WebScriptContext::scriptTextFits(std::string_view code) const {
  return webScriptTextFits(code, options_.watchdogMilliseconds, options_.scriptMemoryBytes);
}

size_t WebScriptContext::scriptTextMostBytes() const {
  return webScriptTextMostBytes(options_.watchdogMilliseconds, options_.scriptMemoryBytes);
}

bool WebScriptContext::boundsBuiltIns() const {
  return allocationLimit() > 0 || options_.scriptBuiltInMilliseconds > 0 || scriptTextMostBytes() != SIZE_MAX;
}

int64_t WebScriptContext::usedInWindow(int64_t now) {
  const int64_t window = int64_t{options_.scriptWindowMilliseconds} * 1'000'000;
  while (!spent_.empty() && spent_.front().first <= now - window) {
    spentTotal_ -= spent_.front().second;
    spent_.pop_front();
  }
  return spentTotal_;
}

void WebScriptContext::addSpent(int64_t end, int64_t length) {
  // Kept in the order they end, so what leaves the window leaves from the front: a page that
  // enters many times pays the same for each entry's accounting as one that enters once.
  if (!spent_.empty()) {
    end = std::max(end, spent_.back().first);
  }
  spent_.emplace_back(end, length);
  spentTotal_ += length;
}

WebScriptContext::ShareScope::ShareScope(WebScriptContext* context)
    : context_(context != nullptr && context->shareLeft() ? context : nullptr), start_(Instant::now()) {}


WebScriptContext::ShareScope::~ShareScope() {
  if (context_ == nullptr) {
    return;
  }
  const Instant end = Instant::now();
  // The host's work, timed as a script's entry is.
  context_->addSpent(end.wall, std::max<int64_t>(0, ownTime(end - start_)));
}

std::optional<std::chrono::nanoseconds> WebScriptContext::shareLeft() {
  if (options_.scriptShareMilliseconds == 0 || runsNow(*this)) {
    return std::nullopt;
  }
  const int64_t share = int64_t{options_.scriptShareMilliseconds} * 1'000'000;
  return std::chrono::nanoseconds(std::max<int64_t>(0, share - usedInWindow(nowNanoseconds())));
}

std::optional<std::chrono::steady_clock::time_point> WebScriptContext::shareReturnsAt() {
  usedInWindow(nowNanoseconds());
  if (spent_.empty()) {
    return std::nullopt;
  }
  const int64_t at = saturatedAdd(spent_.front().first, int64_t{options_.scriptWindowMilliseconds} * 1'000'000);
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(at)));
}

std::chrono::nanoseconds WebScriptContext::shareUsed() {
  return std::chrono::nanoseconds(usedInWindow(nowNanoseconds()));
}

void WebScriptContext::finishRun(Run& run) {
  if (!run.outermost || run.ownCode) {
    return;
  }
  const WebEngineOptions& options = options_;
  const Instant end = Instant::now();
  addSpent(end.wall, std::max<int64_t>(0, run.elapsed(end)));
  if (options.scriptMemoryBytes > 0) {
    const size_t resident = residentBytes();
    charge(run.grownBy(resident), run.grownBy(MemorySampler::shared().peak(resident)));
  }
  std::optional<Overrun> overrun;
  if (halted_) {
    overrun = Overrun::Memory;
  } else if (options.scriptShareMilliseconds > 0 &&
             usedInWindow(end.wall) >= int64_t{options.scriptShareMilliseconds} * 1'000'000) {
    overrun = Overrun::Time;
  }
  if (overrun) {
    reportOverrun(*overrun);
  }
}

bool WebEngine::configure(const WebEngineOptions& options) {
  std::lock_guard lock(optionsMutex);
  if (machineWebAssembly && *machineWebAssembly != options.scriptWebAssembly) {
    return false;
  }
  currentOptions = options;
  return true;
}

WebEngineOptions WebEngine::options() {
  std::lock_guard lock(optionsMutex);
  return currentOptions;
}

WebScriptFunction::WebScriptFunction(_JSCValue* function) : value_(JSC_VALUE(g_object_ref(function))) {}

WebScriptFunction::~WebScriptFunction() {
  g_object_unref(value_);
}

std::unique_ptr<WebScriptContext> WebScriptContext::create() {
  return std::unique_ptr<WebScriptContext>(new WebScriptContext());
}

namespace {

// The next page's context, made ahead (main thread only). Its options are its own
// (options()), compared with those in force when it is taken.
struct Spare {
  std::unique_ptr<WebScriptContext> context;
  bool capsRan = false;
  bool scheduled = false;
  uint64_t taken = 0;
  // The caps failed on a spare made for these: the pages under them run the whole start
  // themselves (and report what fails), rather than a spare being made in vain each turn.
  std::optional<WebEngineOptions> failedFor;
};

// Loads under way (LoadUnderWay), by stage; main thread only.
int awaitingDocument = 0;
int documentsLoading = 0;

Spare& spare() {
  // Destroyed at exit, the spare with it.
  static Spare kept;
  return kept;
}

}  // namespace

void WebScriptContext::dropSpare() {
  spare().context.reset();
  spare().capsRan = false;
}

bool WebScriptContext::hasSpare() {
  return spare().context != nullptr;
}

uint64_t WebScriptContext::sparesTaken() {
  return spare().taken;
}

namespace {

// Whether a spare for the options in force is kept, or could not be made under them.
bool spareReady(const Spare& kept) {
  const WebEngineOptions options = WebEngine::options();
  return (kept.context && kept.context->options() == options) || kept.failedFor == options;
}

}  // namespace

void WebScriptContext::prepareSpare() {
  Spare& kept = spare();
  if (!kept.scheduled && !spareReady(kept)) {
    kept.scheduled = true;
    RunLoop::main().async(makeSpareWhenIdle);
  }
}

WebScriptContext::LoadUnderWay::LoadUnderWay(Stage stage) : stage_(stage) {
  if (stage_ == Stage::AwaitingDocument) {
    ++awaitingDocument;
    prepareSpare();
  } else {
    ++documentsLoading;
  }
}

WebScriptContext::LoadUnderWay::~LoadUnderWay() {
  if (stage_ == Stage::AwaitingDocument) {
    --awaitingDocument;
  } else if (--documentsLoading == 0) {
    prepareSpare();
  }
}

std::unique_ptr<WebScriptContext> WebScriptContext::createForPage(bool& capsRan) {
  Spare& kept = spare();
  std::unique_ptr<WebScriptContext> context;
  capsRan = false;
  if (kept.context && kept.context->options_ == WebEngine::options()) {
    context = std::move(kept.context);
    capsRan = kept.capsRan;
    ++kept.taken;
  } else {
    kept.context.reset();
    context = create();
  }
  kept.capsRan = false;
  prepareSpare();
  return context;
}

void WebScriptContext::makeSpareWhenIdle() {
  Spare& kept = spare();
  // Work waiting (a load's next step) goes first: the spare waits for a turn with nothing
  // else to do. A loop nested in a script's wait (a dialog) may make it, as it may start a
  // page: waiting there for the script to return would spin that loop.
  if (RunLoop::main().pendingCount() > 0) {
    RunLoop::main().async(makeSpareWhenIdle);
    return;
  }
  kept.scheduled = false;
  if (spareReady(kept)) {
    return;
  }
  // Made again once the last document loading ends (LoadUnderWay), unless a navigation
  // waits for its document meanwhile: the spare is then that navigation's.
  if (documentsLoading > 0 && awaitingDocument == 0) {
    return;
  }
  const WebEngineOptions options = WebEngine::options();
  kept.context.reset();
  auto context = create();
  if (!context->boundsBuiltIns()) {
    kept.context = std::move(context);
    return;
  }
  context->defineBoundsCalls();
  // Its first calls are made too, unless a navigation waits for its document, which may
  // arrive at any moment: they would cost that load what they save it.
  if (!context->evaluateOwnCode(webScriptBootstrapCaps(), "qmx:bootstrap") ||
      (awaitingDocument == 0 && !context->evaluateOwnCode(webScriptWarmUp(), "qmx:warm-up"))) {
    kept.failedFor = options;
    return;
  }
  kept.context = std::move(context);
  kept.capsRan = true;
}

WebScriptContext::WebScriptContext()
    : options_(WebEngine::options()), context_(jsc_context_new_with_virtual_machine(sharedMachine(options_))) {
  entry_ = jsc_value_new_function_variadic(context_, nullptr, G_CALLBACK(runEntry), this, nullptr, JSC_TYPE_VALUE);
  // The machine's limit is set once, through its first context; every context shares it.
  static const bool limited = [this] {
    JSContextGroupSetExecutionTimeLimit(JSContextGetGroup(jscContextGetJSContext(context_)), kCheckSeconds,
                                        &shouldTerminateScript, nullptr);
    return true;
  }();
  (void)limited;
}

WebScriptContext::~WebScriptContext() {
  g_object_unref(entry_);
  g_object_unref(context_);
}

JSCValue* WebScriptContext::runEntry(void*, void* self) {
  auto* context = static_cast<WebScriptContext*>(self);
  const auto [work, data] = context->entryWork_;
  work(data);
  jscDrainPromiseJobs(JSContextGetGroup(jscContextGetJSContext(context->context_)));
  return jsc_value_new_undefined(context->context_);
}

void WebScriptContext::enter(Run& run, void (*work)(void*), void* data) {
  if (!run.first) {
    work(data);  // the entry below runs the jobs
    return;
  }
  entryWork_ = {work, data};
  JSCValue* result = jsc_value_function_callv(entry_, 0, nullptr);
  if (result != nullptr) {
    g_object_unref(result);
  }
  // Ended among its jobs (the work's own exception was taken inside).
  if (run.reported) {
    jsc_context_clear_exception(context_);
  } else {
    reportException(&run);
  }
}

bool WebScriptContext::reportException(Run* run) {
  JSCException* exception = jsc_context_get_exception(context_);
  if (exception == nullptr) {
    return false;
  }
  if (run != nullptr) {
    run->reported = true;
  }
  if (onError_) {
    const char* message = jsc_exception_get_message(exception);
    // An ended script's exception carries no message.
    std::string text = message != nullptr                                    ? std::string(message)
                       : run != nullptr && run->ended == Overrun::Memory ? "script ended: it used too much memory"
                                                                             : "script ended: it ran too long";
    if (const guint line = jsc_exception_get_line_number(exception); line > 0) {
      const char* uri = jsc_exception_get_source_uri(exception);
      text += " (" + std::string(uri != nullptr ? uri : "") + ":" + std::to_string(line) + ")";
    }
    onError_(text);
  }
  jsc_context_clear_exception(context_);
  return true;
}

std::optional<std::string> WebScriptContext::evaluateChecked(std::string_view code, std::string_view sourceUrl) {
  return evaluateIn(code, sourceUrl);
}

bool WebScriptContext::evaluateOwnCode(std::string_view code, std::string_view sourceUrl) {
  if (halted_) {
    return false;
  }
  JSGlobalContextRef global = jscContextGetJSContext(context_);
  const OwnScripts::Prepared prepared = ownScripts().prepared(JSContextGetGroup(global), code, sourceUrl);
  if (prepared.script == nullptr) {
    if (onError_) {
      onError_("SyntaxError: " + prepared.error);
    }
    return false;
  }
  Run run(*this, true);
  struct Evaluation {
    WebScriptContext* self;
    Run* run;
    JSGlobalContextRef global;
    JSScriptRef script;
    bool completed = false;
  } evaluation{this, &run, global, prepared.script};
  enter(run, [](void* data) {
    auto& e = *static_cast<Evaluation*>(data);
    JSValueRef exception = nullptr;
    JSScriptEvaluate(e.global, e.script, nullptr, &exception);
    if (exception != nullptr) {
      e.run->reported = true;
      if (e.self->onError_) {
        e.self->onError_(exceptionText(e.global, exception));
      }
      return;
    }
    e.completed = true;
  }, &evaluation);
  finishRun(run);
  return evaluation.completed && !run.ended;
}

std::optional<std::string> WebScriptContext::evaluateIn(std::string_view code, std::string_view sourceUrl) {
  if (halted_) {
    return std::nullopt;
  }
  if (!scriptTextFits(code)) {
    if (onError_) {
      onError_("RangeError: the script is too large to compile (" + std::to_string(code.size()) + " bytes)" +
               (sourceUrl.empty() ? std::string() : " (" + std::string(sourceUrl) + ")"));
    }
    return std::nullopt;
  }
  const std::string uri(sourceUrl);
  Run run(*this, false);
  struct Evaluation {
    WebScriptContext* self;
    Run* run;
    std::string_view code;
    const std::string* uri;
    std::optional<std::string> text;
  } evaluation{this, &run, code, &uri, std::nullopt};
  enter(run, [](void* data) {
    auto& e = *static_cast<Evaluation*>(data);
    JSCValue* result = jsc_context_evaluate_with_source_uri(e.self->context_, e.code.data(),
                                                            static_cast<gssize>(e.code.size()),
                                                            e.uri->empty() ? nullptr : e.uri->c_str(), 1);
    if (!e.self->reportException(e.run)) {
      e.text = (result == nullptr || jsc_value_is_undefined(result) || jsc_value_is_null(result))
                   ? std::string()
                   : takeString(jsc_value_to_string(result));
    }
    if (result != nullptr) {
      g_object_unref(result);
    }
  }, &evaluation);
  finishRun(run);
  // Ended among the jobs its script queued: no result either.
  if (run.ended) {
    evaluation.text.reset();
  }
  return evaluation.text;
}

std::string WebScriptContext::evaluate(std::string_view code, std::string_view sourceUrl) {
  return evaluateChecked(code, sourceUrl).value_or(std::string());
}

void WebScriptContext::defineBoundsCalls() {
  defineFunction("__qmx", "allocationLimit", [this](const std::vector<WebScriptArg>&) -> WebScriptValue {
    return static_cast<double>(allocationLimit());
  });
  defineFunction("__qmx", "builtInMilliseconds", [this](const std::vector<WebScriptArg>&) -> WebScriptValue {
    return static_cast<double>(options_.scriptBuiltInMilliseconds);
  });
  defineFunction("__qmx", "scriptTextFits", [this](const std::vector<WebScriptArg>& args) -> WebScriptValue {
    return !args.empty() && args[0].kind == WebScriptArg::Kind::String && scriptTextFits(args[0].text);
  });
  defineFunction("__qmx", "scriptTextMostBytes", [this](const std::vector<WebScriptArg>&) -> WebScriptValue {
    const size_t most = scriptTextMostBytes();
    return most == SIZE_MAX ? std::numeric_limits<double>::infinity() : static_cast<double>(most);
  });
}

void WebScriptContext::defineFunction(const std::string& objectName, const std::string& name, Native native) {
  JSCValue* function = jsc_value_new_function_variadic(context_, name.c_str(), G_CALLBACK(callNative),
                                                       new Native(std::move(native)), deleteNative, JSC_TYPE_VALUE);
  if (objectName.empty()) {
    jsc_context_set_value(context_, name.c_str(), function);
  } else {
    JSCValue* object = jsc_context_get_value(context_, objectName.c_str());
    if (!jsc_value_is_object(object)) {
      g_object_unref(object);
      object = jsc_value_new_object(context_, nullptr, nullptr);
      jsc_context_set_value(context_, objectName.c_str(), object);
    }
    jsc_value_object_set_property(object, name.c_str(), function);
    g_object_unref(object);
  }
  g_object_unref(function);
}

bool WebScriptContext::call(const WebScriptFunction& function, const std::vector<std::string>& args) {
  if (halted_) {
    return false;
  }
  Run run(*this, false);
  struct Call {
    WebScriptContext* self;
    Run* run;
    const WebScriptFunction* function;
    const std::vector<std::string>* args;
    bool ok = false;
  } call{this, &run, &function, &args};
  enter(run, [](void* data) {
    auto& c = *static_cast<Call*>(data);
    std::vector<JSCValue*> values;
    values.reserve(c.args->size());
    for (const std::string& arg : *c.args) {
      values.push_back(jsc_value_new_string(c.self->context_, arg.c_str()));
    }
    JSCValue* result = jsc_value_function_callv(c.function->value(), static_cast<guint>(values.size()), values.data());
    for (JSCValue* value : values) {
      g_object_unref(value);
    }
    if (result != nullptr) {
      g_object_unref(result);
    }
    c.ok = !c.self->reportException(c.run);
  }, &call);
  finishRun(run);
  return call.ok && !run.ended;
}

}  // namespace platform

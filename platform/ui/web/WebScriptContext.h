#pragma once
// WebScriptContext: one JavaScriptCore global context (through its GLib API), on the main
// thread. Every context shares one process-wide virtual machine, whose options are set once,
// before the first context exists (WebEngineOptions); its watchdog ends a script that runs
// longer than the limit, counted from each entry into script (an evaluation, a timer, a
// callback). The engine uses SIGUSR1 internally (in gdb: handle SIGUSR1 nostop pass).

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

namespace platform {

struct WebEngineOptions {
  // A script still running this long after it was entered is ended; 0 never ends one.
  unsigned watchdogMilliseconds = 5000;

  friend bool operator==(const WebEngineOptions&, const WebEngineOptions&) = default;
};

class WebEngine {
 public:
  WebEngine() = delete;
  // Sets the process-wide options. Only before the first script context; afterwards only
  // the options already in force are accepted (true), any others refused (false).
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

  // Freezes the engine options on first use.
  static std::unique_ptr<WebScriptContext> create();
  ~WebScriptContext();
  WebScriptContext(const WebScriptContext&) = delete;
  WebScriptContext& operator=(const WebScriptContext&) = delete;

  void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

  // Runs the code; its result as text: "" for undefined and null, an exception (also the
  // watchdog's end) or a syntax error; nothing in those last cases from evaluateChecked.
  std::string evaluate(std::string_view code, std::string_view sourceUrl = {});
  std::optional<std::string> evaluateChecked(std::string_view code, std::string_view sourceUrl = {});
  // Defines a global function (or, with an object name, a method of that global object,
  // made when missing). The function answers synchronously.
  void defineFunction(const std::string& objectName, const std::string& name, Native native);
  // Calls a kept function with text arguments; false when it threw.
  bool call(const WebScriptFunction& function, const std::vector<std::string>& args);

 private:
  WebScriptContext();
  bool reportException();

  _JSCContext* context_ = nullptr;
  ErrorHandler onError_;
};

}  // namespace platform

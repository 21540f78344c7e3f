#include "platform/ui/web/WebScriptContext.h"

#include <jsc/jsc.h>

#include <mutex>

namespace platform {

namespace {

std::mutex optionsMutex;
WebEngineOptions currentOptions;
bool optionsFrozen = false;

// The one virtual machine of the process, made with the first context and kept for the
// process's life: contexts of pages come and go, the machine (and its options) stays.
JSCVirtualMachine* sharedMachine() {
  static JSCVirtualMachine* machine = [] {
    std::lock_guard lock(optionsMutex);
    optionsFrozen = true;
    // The watchdog is armed when the machine is made and counts from each entry into script.
    jsc_options_set_uint("watchdog", currentOptions.watchdogMilliseconds);
    return jsc_virtual_machine_new();
  }();
  return machine;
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
    for (size_t i = 0; i < numbers->size(); ++i) {
      JSCValue* item = jsc_value_new_number(context, (*numbers)[i]);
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

}  // namespace

bool WebEngine::configure(const WebEngineOptions& options) {
  std::lock_guard lock(optionsMutex);
  if (optionsFrozen) {
    return options == currentOptions;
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

WebScriptContext::WebScriptContext() : context_(jsc_context_new_with_virtual_machine(sharedMachine())) {}

WebScriptContext::~WebScriptContext() {
  g_object_unref(context_);
}

bool WebScriptContext::reportException() {
  JSCException* exception = jsc_context_get_exception(context_);
  if (exception == nullptr) {
    return false;
  }
  if (onError_) {
    const char* message = jsc_exception_get_message(exception);
    // The watchdog's end carries no message.
    std::string text = message != nullptr ? message : "script ended: it ran too long";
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
  const std::string uri(sourceUrl);
  JSCValue* result = jsc_context_evaluate_with_source_uri(context_, code.data(), static_cast<gssize>(code.size()),
                                                          uri.empty() ? nullptr : uri.c_str(), 1);
  std::optional<std::string> text;
  if (!reportException()) {
    text = (result == nullptr || jsc_value_is_undefined(result) || jsc_value_is_null(result))
               ? std::string()
               : takeString(jsc_value_to_string(result));
  }
  if (result != nullptr) {
    g_object_unref(result);
  }
  return text;
}

std::string WebScriptContext::evaluate(std::string_view code, std::string_view sourceUrl) {
  return evaluateChecked(code, sourceUrl).value_or(std::string());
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
  std::vector<JSCValue*> values;
  values.reserve(args.size());
  for (const std::string& arg : args) {
    values.push_back(jsc_value_new_string(context_, arg.c_str()));
  }
  JSCValue* result = jsc_value_function_callv(function.value(), static_cast<guint>(values.size()), values.data());
  for (JSCValue* value : values) {
    g_object_unref(value);
  }
  if (result != nullptr) {
    g_object_unref(result);
  }
  return !reportException();
}

}  // namespace platform

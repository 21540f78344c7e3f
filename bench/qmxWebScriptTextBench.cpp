// What compiling script text costs the engine, and what pricing it first costs a page.
//
// CompileKind/i: the search behind the prices in WebScriptText.cpp. Each kind of text made
// 256 KB long and compiled once in a fresh bare context of the engine (no page, no bounds),
// its top level never run ("throw 0;" first) but for patterns, which are built when first
// used: counters ns_per_byte (processor time of the call) and bytes_per_byte (the process's
// peak growth during it). A price holds where every kind's figures are at most the price of
// its class (code, or pattern body).
//
// PricedAgainstBare: an ordinary script (functions, objects, calls, strings, a few pattern
// literals, 64 KB) compiled and run in a bare context, and the same after its price was
// read: both sides and their ratio (the bound's cost to an ordinary page's script).

#include <benchmark/benchmark.h>
#include <jsc/jsc.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/web/WebScriptText.h"
#include "bench/qmxPairedFigures.h"

namespace {

using qmxbench::median;

double processorSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

size_t statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string name(field);
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0) return static_cast<size_t>(std::stoull(line.substr(name.size()))) << 10;
  }
  return 0;
}

std::string repeated(const std::string& piece, size_t bytes) {
  std::string out;
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

std::string numbered(const std::string& before, const std::string& after, size_t bytes) {
  std::string out;
  for (size_t i = 0; out.size() < bytes; ++i) out += before + std::to_string(i) + after;
  return out;
}

struct Kind {
  const char* name;
  bool pattern;  // built when used, so run
  std::function<std::string(size_t)> make;
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"statements a;", false, [](size_t n) { return repeated("a;", n); }},
      {"calls a(a);", false, [](size_t n) { return repeated("a(a);", n); }},
      {"commas 0,", false, [](size_t n) { return repeated("0,", n) + "0"; }},
      {"tagged templates a``;", false, [](size_t n) { return repeated("a``;", n); }},
      {"templates `${a}`;", false, [](size_t n) { return repeated("`${a}`;", n); }},
      {"destructuring", false, [](size_t n) { return "var {" + repeated("a,", n) + "}=0"; }},
      {"a list (a,a,...)", false, [](size_t n) { return "(" + repeated("a,", n) + "a)"; }},
      {"let declarations", false, [](size_t n) { return "let " + numbered("a", ",", n) + "b"; }},
      {"arrows (()=>0);", false, [](size_t n) { return repeated("(()=>0);", n); }},
      {"a++;", false, [](size_t n) { return repeated("a++;", n); }},
      {"object literal", false, [](size_t n) { return "({" + numbered("a", ":0,", n) + "})"; }},
      {"numbers 1;", false, [](size_t n) { return repeated("1;", n); }},
      {"strings 'a';", false, [](size_t n) { return repeated("'a';", n); }},
      {"nesting ((((", false, [](size_t n) { return repeated("(", n / 2) + "a" + repeated(")", n / 2); }},
      {"pattern groups (a)", true, [](size_t n) { return "/" + repeated("(a)", n) + "/.test('')"; }},
      {"pattern one long", true, [](size_t n) { return "/" + repeated("a", n) + "/.test('')"; }},
      {"pattern classes v", true, [](size_t n) { return "/" + repeated("[[a-z]--[b]]", n) + "/v.test('')"; }},
      {"pattern quantifiers", true, [](size_t n) { return "/" + repeated("a{2}", n) + "/.test('')"; }},
      {"patterns /a/;", true, [](size_t n) { return repeated("/a/;", n); }},
  };
  return all;
}

void BM_CompileKind(benchmark::State& state) {
  const Kind& kind = kinds()[static_cast<size_t>(state.range(0))];
  state.SetLabel(kind.name);
  const std::string text = (kind.pattern ? "" : "throw 0;") + kind.make(size_t{256} << 10);
  double seconds = 0;
  size_t grown = 0;
  JSCVirtualMachine* machine = jsc_virtual_machine_new();
  for (auto _ : state) {
    JSCContext* context = jsc_context_new_with_virtual_machine(machine);
    const size_t before = statusBytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    const double start = processorSeconds();
    JSCValue* value = jsc_context_evaluate(context, text.data(), static_cast<gssize>(text.size()));
    seconds = processorSeconds() - start;
    grown = statusBytes("VmHWM:") - std::min(statusBytes("VmHWM:"), before);
    if (value != nullptr) g_object_unref(value);
    g_object_unref(context);
  }
  g_object_unref(machine);
  state.counters["ns_per_byte"] = seconds * 1e9 / static_cast<double>(text.size());
  state.counters["bytes_per_byte"] = static_cast<double>(grown) / static_cast<double>(text.size());
}
BENCHMARK(BM_CompileKind)->DenseRange(0, 18)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string ordinaryScript() {
  std::string out;
  for (int i = 0; out.size() < (size_t{64} << 10); ++i) {
    const std::string n = std::to_string(i);
    out += "function row" + n + "(quote) {\n  const code = String(quote.code).padStart(6, '0');\n"
           "  if (/^6\\d{5}$/.test(code)) return { code, market: 'sh', price: quote.price / 100 };\n"
           "  return { code, market: 'sz', price: Math.round(quote.price * 100) / 100, text: `${code}:${quote.name}` };\n}\n"
           "var table" + n + " = [row" + n + "({ code: " + n + ", price: 1234, name: 'n' })];\n";
  }
  return out;
}

void BM_PricedAgainstBare(benchmark::State& state) {
  const std::string script = ordinaryScript();
  JSCVirtualMachine* machine = jsc_virtual_machine_new();
  std::vector<double> bare;
  std::vector<double> priced;
  auto run = [&](bool price) {
    JSCContext* context = jsc_context_new_with_virtual_machine(machine);
    const double start = processorSeconds();
    bool fits = true;
    if (price) fits = platform::webScriptTextFits(script, 5000, size_t{256} << 20);
    JSCValue* value = fits ? jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size())) : nullptr;
    const double took = processorSeconds() - start;
    if (value != nullptr) g_object_unref(value);
    g_object_unref(context);
    return took;
  };
  run(false);  // the engine's first start
  // Each side goes first every other time: a context's garbage is collected during the next.
  bool pricedFirst = false;
  for (auto _ : state) {
    if (pricedFirst) priced.push_back(run(true));
    bare.push_back(run(false));
    if (!pricedFirst) priced.push_back(run(true));
    pricedFirst = !pricedFirst;
  }
  g_object_unref(machine);
  state.counters["bare_us"] = median(bare) * 1e6;
  state.counters["priced_us"] = median(priced) * 1e6;
  state.counters["ratio"] = median(bare) > 0 ? median(priced) / median(bare) : 0;
  state.counters["script_bytes"] = static_cast<double>(script.size());
}
BENCHMARK(BM_PricedAgainstBare)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

// What sizing the document's answers to script costs an ordinary page: a quote table of 2,000
// rows (classes on each row and cell, text with entities to escape), its body's inner HTML and
// text made without a limit and sized against the defaults' cap first (counted, then made),
// and a class query of two names by the table of distinct names next to a search of each
// element's split class list for each name. Each benchmark runs both sides in turn in every
// iteration and prints both times (without_us, with_us, processor time) and with/without (ratio; goal: at
// most 1.05).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebScriptContext.h"

namespace {

std::string quotePage(int rows) {
  std::string html = "<title>Quotes &amp; more</title><table id='quotes'>";
  for (int i = 0; i < rows; ++i) {
    html += "<tr class='row " + std::string(i % 2 ? "odd" : "even") + (i % 7 ? "" : " flagged") +
            "'><td class='name'>Stock " + std::to_string(i) + " &amp; Sons</td><td class='price up'>" +
            std::to_string(100 + i % 97) + ".25</td><td class='change' title='a \"quoted\" note'>+1.5%</td></tr>";
  }
  return html + "</table>";
}

size_t defaultCap() {
  return platform::WebEngineOptions{}.scriptMemoryBytes / 4;
}

// Each side is timed in the thread's own processor time: on a shared machine the wall time
// of two calls this short is mostly other processes' turns.
struct Clock {
  using duration = std::chrono::nanoseconds;
  static duration now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }
};

double microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

template <typename Without, typename With>
void bothSides(benchmark::State& state, const Without& without, const With& with) {
  Clock::duration plain{};
  Clock::duration sized{};
  // In turn first and second, so neither side gains from what the other left in the caches.
  bool withFirst = false;
  for (auto _ : state) {
    const auto start = Clock::now();
    withFirst ? with() : without();
    const auto middle = Clock::now();
    withFirst ? without() : with();
    const auto end = Clock::now();
    (withFirst ? sized : plain) += middle - start;
    (withFirst ? plain : sized) += end - middle;
    withFirst = !withFirst;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["without_us"] = microseconds(plain) / n;
  state.counters["with_us"] = microseconds(sized) / n;
  state.counters["ratio"] = microseconds(sized) / microseconds(plain);
}

void BM_InnerHTMLSized(benchmark::State& state) {
  const auto document = platform::WebDocument::parse(quotePage(2000));
  const platform::WebNode& body = *document->body();
  bothSides(
      state, [&] { benchmark::DoNotOptimize(platform::WebDocument::innerHTML(body)); },
      [&] { benchmark::DoNotOptimize(platform::WebDocument::innerHTML(body, defaultCap())); });
  state.counters["bytes"] = static_cast<double>(platform::WebDocument::innerHTML(body).size());
}
BENCHMARK(BM_InnerHTMLSized)->Unit(benchmark::kMicrosecond);

void BM_TextContentSized(benchmark::State& state) {
  const auto document = platform::WebDocument::parse(quotePage(2000));
  const platform::WebNode& body = *document->body();
  bothSides(
      state, [&] { benchmark::DoNotOptimize(platform::WebDocument::textContent(body)); },
      [&] { benchmark::DoNotOptimize(platform::WebDocument::textContent(body, defaultCap())); });
  state.counters["bytes"] = static_cast<double>(platform::WebDocument::textContent(body).size());
}
BENCHMARK(BM_TextContentSized)->Unit(benchmark::kMicrosecond);

// The search it replaced: each element's class list split into strings, searched for each name.
std::vector<platform::WebNode*> searchedByClass(const platform::WebNode& from, std::string_view classNames) {
  std::vector<platform::WebNode*> found;
  const std::vector<std::string> wanted = platform::splitNonEmpty(classNames, " ");
  std::vector<const platform::WebNode*> stack{&from};
  while (!stack.empty()) {
    const platform::WebNode* node = stack.back();
    stack.pop_back();
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      stack.push_back(it->get());
    }
    const std::string* value = node->isElement() ? node->attribute("class") : nullptr;
    if (value == nullptr || wanted.empty() || node == &from) {
      continue;
    }
    const std::vector<std::string> classes = platform::splitNonEmpty(*value, " ");
    if (std::all_of(wanted.begin(), wanted.end(), [&classes](const std::string& name) {
          return std::find(classes.begin(), classes.end(), name) != classes.end();
        })) {
      found.push_back(const_cast<platform::WebNode*>(node));
    }
  }
  return found;
}

void BM_ClassQueryByDistinctNames(benchmark::State& state) {
  const auto document = platform::WebDocument::parse(quotePage(2000));
  const platform::WebNode& root = document->root();
  const size_t expected = searchedByClass(root, "odd row").size();
  if (document->elementsByClass(root, "odd row", defaultCap())->size() != expected) {
    return state.SkipWithError("the two queries disagree");
  }
  bothSides(
      state, [&] { benchmark::DoNotOptimize(searchedByClass(root, "odd row")); },
      [&] { benchmark::DoNotOptimize(document->elementsByClass(root, "odd row", defaultCap())); });
  state.counters["found"] = static_cast<double>(expected);
}
BENCHMARK(BM_ClassQueryByDistinctNames)->Unit(benchmark::kMicrosecond);

}  // namespace

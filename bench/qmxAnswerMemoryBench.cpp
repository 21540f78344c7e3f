// Peak memory of one answer on its way to a page: framing, deciphering, inflating, parsing
// and the page's reply body, measured by counting every allocation of this program (global
// operator new and delete). The counters give the peak bytes held at once during one answer
// beyond what was held before it, and that peak as a multiple of the answer's inflated size.
//
// The bomb: 61 KB on the wire, inflating to 60 MiB of zero bytes in one field (whose JSON
// text would be six times as long); beside it ordinary answers of 1 MiB and 8 MiB, compressed
// and not. The shipped cap on page replies (16 MiB) applies.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/qmxAnswerPath.h"
#include "bench/qmxCountedHeap.h"

namespace {

answerpath::Answer bombOf(size_t zeroBytes) {
  answerpath::useShippedSettings(false);  // the shipped cap on page replies
  const auto keys = brokersim::BrokerKeys::fromSettings();
  answerpath::Answer out;
  if (!keys) return out;
  brokersim::AnswerFrame frame;
  frame.action = 1004;
  frame.requestKey = "4096=7=0=0=0=45296.125";
  frame.fields = {{"ErrorNo", "0"}, {"Data", std::string(zeroBytes, '\0')}};
  frame.compress = true;
  const brokersim::AnswerWriter writer(2, kqmxVersion2013, brokersim::CipherMode::Framed, *keys);
  out.frame = writer.write(frame, {11, 22, 33, 44});
  out.plainBytes = brokersim::AnswerWriter::fieldBlock(frame.fields).size();
  return out;
}

void measure(benchmark::State& state, const answerpath::Answer& answer) {
  if (answer.frame.empty()) {
    state.SkipWithError("no answer frame");
    return;
  }
  size_t peak = 0;
  size_t replyBytes = 0;
  for (auto _ : state) {
    const size_t before = qmxCountedHeap::live();
    qmxCountedHeap::resetPeak();
    replyBytes = answerpath::takeAnswer(answer.frame);
    peak = std::max(peak, qmxCountedHeap::peak() - before);
  }
  state.counters["wire_bytes"] = static_cast<double>(answer.frame.size());
  state.counters["inflated_bytes"] = static_cast<double>(answer.plainBytes);
  state.counters["reply_bytes"] = static_cast<double>(replyBytes);
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_inflated"] = static_cast<double>(peak) / static_cast<double>(answer.plainBytes);
}

void BM_AnswerPeakMemoryBomb(benchmark::State& state) {
  static const answerpath::Answer bomb = bombOf(60u << 20);
  measure(state, bomb);
}

void BM_AnswerPeakMemoryGrid(benchmark::State& state) {
  answerpath::useShippedSettings(false);
  const answerpath::Answer answer = answerpath::answerOf(static_cast<size_t>(state.range(0)), true);
  measure(state, answer);
}

// The same answers sent without compression.
void BM_AnswerPeakMemoryGridPlain(benchmark::State& state) {
  answerpath::useShippedSettings(false);
  const answerpath::Answer answer = answerpath::answerOf(static_cast<size_t>(state.range(0)), false);
  measure(state, answer);
}

}  // namespace

BENCHMARK(BM_AnswerPeakMemoryBomb)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnswerPeakMemoryGrid)->Arg(1 << 20)->Arg(8 << 20)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnswerPeakMemoryGridPlain)->Arg(1 << 20)->Arg(8 << 20)->Iterations(3)->Unit(benchmark::kMillisecond);

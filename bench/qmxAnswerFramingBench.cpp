// Answer framing throughput: many small frames in one large read, a one-byte dribble (at two
// lengths, to show it stays linear), and multi-MiB frames arriving in socket-sized reads, each
// next to a memcpy of the same bytes; then the whole answer path (framing, deciphering,
// inflating, parsing, the page's JSON text) at 1 KB to 16 MiB next to zlib and memcpy.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Kestrum/qmxSocket/qmxAnswerFraming.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "bench/qmxAnswerPath.h"

namespace {

using Bytes = std::vector<uint8_t>;

// `count` frames of `bodyBytes` each, back to back.
Bytes frames(size_t count, size_t bodyBytes) {
  Bytes out;
  out.reserve(count * (bodyBytes + 6));
  for (size_t i = 0; i < count; ++i) {
    out.insert(out.end(), kqmxJYData2013.begin(), kqmxJYData2013.end());
    uint8_t n[4];
    qmxPutLE32(n, static_cast<uint32_t>(bodyBytes));
    out.insert(out.end(), n, n + 4);
    for (size_t b = 0; b < bodyBytes; ++b) out.push_back(static_cast<uint8_t>(i + b));
  }
  return out;
}

// Appends `stream` in reads of `readBytes` and takes every frame; returns the frames seen.
size_t frameAll(qmxAnswerFraming& framing, const Bytes& stream, size_t readBytes) {
  size_t seen = 0;
  std::span<const uint8_t> body;
  for (size_t at = 0; at < stream.size(); at += readBytes) {
    framing.append(std::span<const uint8_t>(stream).subspan(at, std::min(readBytes, stream.size() - at)));
    while (framing.next(body) == qmxAnswerError::None) {
      benchmark::DoNotOptimize(body.data());
      ++seen;
    }
  }
  return seen;
}

void runFraming(benchmark::State& state, size_t count, size_t bodyBytes, size_t readBytes) {
  const Bytes stream = frames(count, bodyBytes);
  qmxAnswerFraming framing(kqmxJYData2013);
  // A link that receives such frames: its buffer has grown to them once already (as the
  // memcpy's target is allocated before its loop).
  frameAll(framing, stream, readBytes);
  for (auto _ : state) {
    if (frameAll(framing, stream, readBytes) != count) state.SkipWithError("frames lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void runMemcpy(benchmark::State& state, size_t count, size_t bodyBytes) {
  const Bytes stream = frames(count, bodyBytes);
  Bytes copy(stream.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), stream.data(), stream.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

// 16384 frames of 64 bytes (about 1.1 MiB) in one read.
void BM_SmallFramesOneRead(benchmark::State& state) { runFraming(state, 16384, 64, SIZE_MAX); }
void BM_SmallFramesMemcpy(benchmark::State& state) { runMemcpy(state, 16384, 64); }

// 256 frames of 250 bytes (64 KiB) arriving one byte per read, and ten times as many: ten
// times the input must cost at most eleven times the time.
void BM_OneByteDribble(benchmark::State& state) { runFraming(state, 256, 250, 1); }
void BM_OneByteDribbleMemcpy(benchmark::State& state) { runMemcpy(state, 256, 250); }
void BM_OneByteDribbleFrames(benchmark::State& state) {
  runFraming(state, static_cast<size_t>(state.range(0)), 250, 1);
}

// Frames of state.range(0) MiB arriving in 64 KiB reads.
void BM_LargeFrames(benchmark::State& state) {
  runFraming(state, 2, static_cast<size_t>(state.range(0)) << 20, 64 * 1024);
}
void BM_LargeFramesMemcpy(benchmark::State& state) { runMemcpy(state, 2, static_cast<size_t>(state.range(0)) << 20); }

void BM_AnswerPathPlain(benchmark::State& state) { answerpath::answerPath(state, false); }
void BM_AnswerPathCompressed(benchmark::State& state) { answerpath::answerPath(state, true); }
void BM_AnswerPathZlibInflate(benchmark::State& state) { answerpath::inflateAnchor(state); }
void BM_AnswerPathMemcpy(benchmark::State& state) { answerpath::memcpyAnchor(state); }

}  // namespace

BENCHMARK(BM_SmallFramesOneRead);
BENCHMARK(BM_SmallFramesMemcpy);
BENCHMARK(BM_OneByteDribble);
BENCHMARK(BM_OneByteDribbleMemcpy);
BENCHMARK(BM_OneByteDribbleFrames)->Arg(256)->Arg(2560)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFrames)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFramesMemcpy)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnswerPathPlain)->Apply(answerpath::sizes);
BENCHMARK(BM_AnswerPathCompressed)->Apply(answerpath::sizes);
BENCHMARK(BM_AnswerPathZlibInflate)->Apply(answerpath::sizes);
BENCHMARK(BM_AnswerPathMemcpy)->Apply(answerpath::sizes);

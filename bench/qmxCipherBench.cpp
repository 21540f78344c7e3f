// Packet cipher and zlib paths at body sizes from 100 bytes to 16 MiB, each beside a memcpy
// of the same size in the same run, and the whole answer path (bench/qmxAnswerPath.h) beside
// zlib's inflate of the same answer: compare the bytes/second figures as ratios, not as
// absolute numbers.
// The cipher takes its keys from the settings, as deployed: a resource bundle with a
// "qmxappsys" table (empty here, so the shipped defaults apply). They are parsed at the first
// call and kept while the tables stay as they are, so the small sizes show the cipher itself.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxCompress.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "bench/qmxAnswerPath.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A throw-away main bundle holding an empty settings table, removed at exit.
class SettingsBundle {
 public:
  SettingsBundle() {
    char pattern[] = "/tmp/qmxCipherBench.XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder_ = pattern;
    const std::string bundle = platform::FileUtil::join(folder_, "qmx_iphone.bundle");
    platform::FileUtil::createPrivateFolder(bundle);
    platform::FileUtil::writeAtomically(platform::FileUtil::join(bundle, "qmxappsys.strings"), "/* defaults */\n");
    platform::AppFolders::setMainBundle(folder_);
    qmxAppInitStrings(true);
  }
  ~SettingsBundle() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

// Made at first use: at static initialisation the library's own globals may not exist yet.
void useSettingsBundle() { static const SettingsBundle bundle; }

// Field pairs much like an answer body: compressible, not trivially so.
Bytes bodyOf(size_t n) {
  Bytes out;
  out.reserve(n);
  for (unsigned row = 0; out.size() < n; ++row) {
    const std::string line = "CODE=60" + std::to_string(1000 + row % 4000) + "|NAME=银行" + std::to_string(row * 7919 % 1000) +
                             "|PRICE=" + std::to_string(10 + row % 97) + "." + std::to_string(row % 100) + "\r\n";
    out.insert(out.end(), line.begin(), line.end());
  }
  out.resize(n);
  return out;
}

void finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Memcpy(benchmark::State& state) {
  const Bytes in = bodyOf(static_cast<size_t>(state.range(0)));
  Bytes out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  finish(state);
}

void BM_FramedEncode(benchmark::State& state) {
  useSettingsBundle();
  const Bytes in = bodyOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qmxencodeddata(in));
  finish(state);
}

void BM_FramedDecode(benchmark::State& state) {
  useSettingsBundle();
  const auto key = qmxFramedKeyForReceiving();
  if (!key) {
    state.SkipWithError("no receiving key");
    return;
  }
  const platform::Data frame = qmxFramedEncode(bodyOf(static_cast<size_t>(state.range(0))), *key);
  for (auto _ : state) benchmark::DoNotOptimize(qmxdecodeddata(frame.data(), frame.size()));
  finish(state);
}

void BM_Compress2(benchmark::State& state) {
  const Bytes in = bodyOf(static_cast<size_t>(state.range(0)));
  Bytes out(in.size());
  for (auto _ : state) {
    size_t outLen = out.size();
    benchmark::DoNotOptimize(qmxcompress2(out.data(), &outLen, in.data(), in.size()));
  }
  finish(state);
}

void BM_Uncompress(benchmark::State& state) {
  const Bytes plain = bodyOf(static_cast<size_t>(state.range(0)));
  Bytes packed(compressBound(plain.size()));
  uLongf packedLen = packed.size();
  compress2(packed.data(), &packedLen, plain.data(), plain.size(), 1);
  Bytes out(plain.size());
  for (auto _ : state) benchmark::DoNotOptimize(qmxUncompress(packed.data(), packedLen, out.data(), out.size()));
  finish(state);
}

void BM_Inflate(benchmark::State& state) {
  const Bytes plain = bodyOf(static_cast<size_t>(state.range(0)));
  Bytes packed(compressBound(plain.size()));
  uLongf packedLen = packed.size();
  compress2(packed.data(), &packedLen, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION);
  packed.resize(packedLen);
  for (auto _ : state) benchmark::DoNotOptimize(uncompressZippedData(packed));
  finish(state);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {100, 4 << 10, 64 << 10, 1 << 20, 16 << 20}) b->Arg(n);
}

// Deciphering and inflating are two of the answer path's steps; the whole path at the same
// sizes shows what the rest (framing, parsing, JSON text) adds to them.
void BM_AnswerPathCompressed(benchmark::State& state) { answerpath::answerPath(state, true); }
void BM_AnswerPathZlibInflate(benchmark::State& state) { answerpath::inflateAnchor(state); }

}  // namespace

BENCHMARK(BM_Memcpy)->Apply(sizes);
BENCHMARK(BM_FramedEncode)->Apply(sizes);
BENCHMARK(BM_FramedDecode)->Apply(sizes);
BENCHMARK(BM_Compress2)->Apply(sizes);
BENCHMARK(BM_Uncompress)->Apply(sizes);
BENCHMARK(BM_Inflate)->Apply(sizes);
BENCHMARK(BM_AnswerPathCompressed)->Apply(answerpath::sizes);
BENCHMARK(BM_AnswerPathZlibInflate)->Apply(answerpath::sizes);

#pragma once
// Counters of the whole process (every thread, the simulated broker's included) per
// iteration of a benchmark: how often a thread went to sleep waiting (voluntary context
// switches: each synchronous hand-over or queue wake-up that had to sleep is one or two),
// and the CPU time of all threads. Unlike wall time on a shared machine, the sleeps do not
// depend on what else runs: they show how many hand-overs a round trip pays for.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>

namespace benchcounters {

class ProcessCounters {
 public:
  ProcessCounters() { rusage_ = now(); }

  // Sets "sleeps" and "process_cpu_us" per iteration since construction.
  void report(benchmark::State& state) const {
    const rusage end = now();
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["sleeps"] = static_cast<double>(end.ru_nvcsw - rusage_.ru_nvcsw) / n;
    state.counters["process_cpu_us"] = (micros(end.ru_utime) + micros(end.ru_stime) - micros(rusage_.ru_utime) -
                                        micros(rusage_.ru_stime)) /
                                       n;
  }

 private:
  static rusage now() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage;
  }
  static double micros(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); }

  rusage rusage_{};
};

}  // namespace benchcounters

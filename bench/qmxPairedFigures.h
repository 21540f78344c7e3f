#pragma once
// What a benchmark that measures two sides in pairs reports of each side.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace qmxbench {

inline double microseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double least(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Each side's least and median time (in microseconds, as given) under its own name, and the
// first side's over the second's by each.
inline void reportPairs(benchmark::State& state, const std::string& firstName, const std::vector<double>& first,
                        const std::string& secondName, const std::vector<double>& second) {
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  state.counters[firstName + "_min_us"] = least(first);
  state.counters[firstName + "_med_us"] = median(first);
  state.counters[secondName + "_min_us"] = least(second);
  state.counters[secondName + "_med_us"] = median(second);
  state.counters["ratio_min"] = ratio(least(first), least(second));
  state.counters["ratio_med"] = ratio(median(first), median(second));
}

// How long the work takes, in microseconds.
template <typename Work>
double timed(Work&& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return microseconds(std::chrono::steady_clock::now() - t0);
}

// Two sides measured in pairs in one run, in turns (which goes first alternates, so neither
// always meets the caches the other warmed), on a machine others load as well: each side is
// a callable that does its work once and answers its time in microseconds, after `prepare`
// (untimed) each round. Reported as reportPairs does; the time reported is the first side's.
template <typename First, typename Second, typename Prepare>
void pairsInTurns(benchmark::State& state, const std::string& firstName, First first, const std::string& secondName,
                  Second second, Prepare prepare) {
  std::vector<double> firstTimes;
  std::vector<double> secondTimes;
  bool firstGoesFirst = true;
  for (auto _ : state) {
    prepare();
    double time = 0;
    if (firstGoesFirst) time = first();
    secondTimes.push_back(second());
    if (!firstGoesFirst) time = first();
    firstTimes.push_back(time);
    state.SetIterationTime(time / 1e6);
    firstGoesFirst = !firstGoesFirst;
  }
  reportPairs(state, firstName, firstTimes, secondName, secondTimes);
}

template <typename First, typename Second>
void pairsInTurns(benchmark::State& state, const std::string& firstName, First first, const std::string& secondName,
                  Second second) {
  pairsInTurns(state, firstName, first, secondName, second, [] {});
}

}  // namespace qmxbench

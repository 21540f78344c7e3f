/*
 * Writes labelled, timed lines to standard output from whichever thread calls. Each writing method
 * holds one mutex while it builds and flushes its output, so lines stay whole and appear at once
 * even when output is piped.
 */
#include "demo/qmxDemoTranscript.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

constexpr int kLabelWidth = 16;

// "[  1.234] label           " as printf's "[%7.3f] %-16s " writes it, put together by hand:
// a served page writes a line for each of its requests, on the threads that answer them.
std::string stamped(double seconds, std::string_view label, size_t more) {
  char number[32];
  // to_chars writes no terminating null, so the length comes from the returned pointer.
  const auto written = std::to_chars(number, number + sizeof number, seconds, std::chars_format::fixed, 3);
  const auto numberLength = static_cast<size_t>(written.ptr - number);
  std::string line;
  line.reserve(numberLength + label.size() + more + 32);
  line.push_back('[');
  // Pads the number to seven columns: 1.234 has five characters and gets two spaces, while
  // 1234.567 has eight and pushes the rest right by one.
  if (numberLength < 7) line.append(7 - numberLength, ' ');
  line.append(number, numberLength);
  line.append("] ");
  line.append(label);
  const auto width = static_cast<size_t>(kLabelWidth);
  // A label longer than the column is kept whole rather than cut.
  if (label.size() < width) line.append(width - label.size(), ' ');
  line.push_back(' ');
  return line;
}

void writeOut(std::FILE* stream, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

qmxDemoTranscript& qmxDemoTranscript::shared() {
  // Built on the first call, which also starts the clock that the stamps count from.
  static qmxDemoTranscript transcript;
  return transcript;
}

double qmxDemoTranscript::elapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void qmxDemoTranscript::line(std::string_view label, std::string_view text) {
  // Stamped under the lock, so the times in the transcript never go back.
  std::lock_guard lock(mutex_);
  std::string out = stamped(elapsedSeconds(), label, text.size());
  out.append(text);
  out.push_back('\n');
  writeOut(stdout, out);
}

void qmxDemoTranscript::detail(std::string_view text) {
  std::lock_guard lock(mutex_);
  // The 10 covers the stamp: two brackets, seven digits' width and a space. The precision passes
  // the length because a string_view need not end in a null.
  std::printf("%*s%.*s\n", 10 + kLabelWidth, "", static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
}

void qmxDemoTranscript::failure(std::string_view label, std::string_view text) {
  std::lock_guard lock(mutex_);
  // The 8 reserves room for "FAILED: ".
  std::string out = stamped(elapsedSeconds(), label, text.size() + 8);
  out.append("FAILED: ");
  out.append(text);
  out.push_back('\n');
  writeOut(stdout, out);
  std::fprintf(stderr, "qmxdemo: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

void qmxDemoTranscript::raw(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

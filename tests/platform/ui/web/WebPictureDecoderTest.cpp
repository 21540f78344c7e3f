/*
 * Checks in which order a picture decoder runs the work queued for different pages, and what it
 * leaves out. Each test blocks the decoder with a gate, queues named notes behind it, opens the
 * gate, then compares the names recorded on the decoder's side with the expected order. Queueing
 * behind a closed gate keeps the result independent of thread timing.
 */
#include "platform/ui/web/WebPictureDecoder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

// What the decoder ran, in order, and a gate that holds its thread until opened.
class Recorder {
 public:
  std::function<void()> note(std::string what) {
    return [this, what = std::move(what)] {
      const std::lock_guard lock(mutex_);
      ran_.push_back(what);
      changed_.notify_all();
    };
  }
  // Holds the decoder's thread until open() (or the recorder goes).
  std::function<void()> gate() {
    // A promise gives out its future once, so a recorder can make one gate only; sharing the
    // future makes the lambda copyable, as std::function requires.
    return [future = gate_.get_future().share()] { future.wait(); };
  }
  void open() {
    // Setting a promise twice throws, and the destructor calls this again after a test has.
    if (!opened_) {
      opened_ = true;
      gate_.set_value();
    }
  }
  std::vector<std::string> waitFor(size_t count) {
    std::unique_lock lock(mutex_);
    // There is no timeout: if fewer than count notes ever run, the test hangs instead of failing.
    changed_.wait(lock, [&] { return ran_.size() >= count; });
    return ran_;
  }
  ~Recorder() { open(); }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> ran_;
  std::promise<void> gate_;
  bool opened_ = false;
};

TEST(WebPictureDecoderTest, PagesTakeTurnsAPictureEach) {
  Recorder recorder;
  WebPictureDecoder decoder("test-pictures");
  auto busy = std::make_shared<int>(0);
  auto a = std::make_shared<int>(1);
  auto b = std::make_shared<int>(2);
  decoder.add(busy, recorder.gate());
  for (const char* name : {"a1", "a2", "a3"}) decoder.add(a, recorder.note(name));
  for (const char* name : {"b1", "b2"}) decoder.add(b, recorder.note(name));
  recorder.open();
  EXPECT_EQ(recorder.waitFor(5), (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3"}));
}

TEST(WebPictureDecoderTest, PicturesOfAPageGoneByItsTurnAreDropped) {
  Recorder recorder;
  WebPictureDecoder decoder("test-pictures");
  auto busy = std::make_shared<int>(0);
  auto gone = std::make_shared<int>(1);
  auto stays = std::make_shared<int>(2);
  decoder.add(busy, recorder.gate());
  decoder.add(gone, recorder.note("gone"));
  decoder.add(stays, recorder.note("stays"));
  // Drops the test's only reference while the gate still holds the picture in the queue.
  gone.reset();
  recorder.open();
  EXPECT_EQ(recorder.waitFor(1), (std::vector<std::string>{"stays"}));
  // One more after it: had the gone page's picture run, it would show before this one.
  decoder.add(stays, recorder.note("last"));
  EXPECT_EQ(recorder.waitFor(2), (std::vector<std::string>{"stays", "last"}));
}

TEST(WebPictureDecoderTest, OwnPagesDecodeWhileForeignOnesAreBusy) {
  Recorder recorder;
  auto foreign = std::make_shared<int>(0);
  auto own = std::make_shared<int>(1);
  WebPictureDecoder::forPages(false).add(foreign, recorder.gate());
  WebPictureDecoder::forPages(false).add(foreign, recorder.note("foreign"));
  WebPictureDecoder::forPages(true).add(own, recorder.note("own"));
  // The foreign gate is still closed here, so a thread shared by both kinds would never get to
  // this note.
  EXPECT_EQ(recorder.waitFor(1), (std::vector<std::string>{"own"}));
  recorder.open();
  EXPECT_EQ(recorder.waitFor(2), (std::vector<std::string>{"own", "foreign"}));
}

}  // namespace
}  // namespace platform

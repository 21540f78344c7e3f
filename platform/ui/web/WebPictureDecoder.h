#pragma once
// WebPictureDecoder: a thread that pages' pictures decode on, away from the main loop. The
// owners (pages) with pictures waiting take turns, a picture each, so one page's many
// pictures never hold another's behind them all; an owner gone by its turn has its pictures
// dropped undecoded. The web engine keeps two: one for the app's own pages (documents with
// powers) and one for all others, so no foreign page's pictures make the app's wait.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class DispatchQueue;

class WebPictureDecoder {
 public:
  // The decoder of the app's own pages, or of every other page. Lives as long as the process.
  static WebPictureDecoder& forPages(bool own);

  explicit WebPictureDecoder(std::string label);
  // Waits for what was added to run or be dropped.
  ~WebPictureDecoder();
  WebPictureDecoder(const WebPictureDecoder&) = delete;
  WebPictureDecoder& operator=(const WebPictureDecoder&) = delete;

  // Runs `decode` on the decoder's thread in the owner's turn, unless the owner is gone by
  // then (nothing runs; `decode` is destroyed on that thread). Any thread; the owner must be
  // alive when it is added.
  void add(const std::shared_ptr<const void>& owner, std::function<void()> decode);

 private:
  struct Job {
    std::weak_ptr<const void> owner;
    std::function<void()> decode;
  };
  void decodeNext();

  std::mutex mutex_;
  std::map<const void*, std::deque<Job>> waiting_;  // by owner; under mutex_
  std::deque<const void*> turns_;                   // owners in the order of their turns; under mutex_
  std::shared_ptr<DispatchQueue> queue_;            // last: drained before the rest goes
};

}  // namespace platform

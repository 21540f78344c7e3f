/*
 * Decodes pages' pictures on a serial queue, one picture per posting. add files a job under its
 * owner and posts one decodeNext; which job that posting runs is settled only when it starts, by
 * the owner at the front of turns_. An owner stands in turns_ once, and exactly while waiting_
 * holds jobs of its own; both change together under mutex_, so decodeNext can take the front
 * owner's first job without checking that there is one.
 */
#include "platform/ui/web/WebPictureDecoder.h"

#include "platform/core/DispatchQueue.h"

namespace platform {

WebPictureDecoder& WebPictureDecoder::forPages(bool own) {
  // Never destroyed: a picture may still decode while the process ends.
  static WebPictureDecoder* const kOwn = new WebPictureDecoder("web-images-own");
  static WebPictureDecoder* const kForeign = new WebPictureDecoder("web-images");
  return own ? *kOwn : *kForeign;
}

WebPictureDecoder::WebPictureDecoder(std::string label) : queue_(DispatchQueue::serial(std::move(label))) {}

WebPictureDecoder::~WebPictureDecoder() { queue_.reset(); }

void WebPictureDecoder::add(const std::shared_ptr<const void>& owner, std::function<void()> decode) {
  {
    const std::lock_guard lock(mutex_);
    // The address serves as a key only. Whether the owner still lives is told by the weak pointer
    // in each job, so a key is never dereferenced.
    auto [it, first] = waiting_.try_emplace(owner.get());
    if (first) {
      turns_.push_back(owner.get());
    }
    it->second.push_back({owner, std::move(decode)});
  }
  queue_->async([this] { decodeNext(); });
}

void WebPictureDecoder::decodeNext() {
  // Declared outside the locked block, so the decode and the destruction of what it captured both
  // happen with mutex_ free, and add on the main loop does not wait for a picture.
  Job job;
  {
    const std::lock_guard lock(mutex_);
    if (turns_.empty()) {
      return;
    }
    const void* owner = turns_.front();
    turns_.pop_front();
    const auto it = waiting_.find(owner);
    job = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty()) {
      waiting_.erase(it);
    } else {
      // With a1 and a2 of owner A and then b1 of owner B waiting, the order is a1, b1, a2.
      turns_.push_back(owner);  // its next picture waits for the others' turns
    }
  }
  if (!job.owner.expired()) {
    job.decode();
  }
}

}  // namespace platform

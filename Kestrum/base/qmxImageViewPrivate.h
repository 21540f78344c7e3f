#pragma once
// Filling an image view from the network without blocking the main thread. Each call
// returns at once; its fetches and decoding run on the global queue, one block per call,
// and every change to the image view and every completion runs on the main queue, in the
// order the steps are taken. The call keeps the image view alive until its work is done.
//
// Cache file names are relative to the documents folder; a name that would leave it
// (absolute, "..", NUL, backslash) caches nothing. A cached copy holds the image bytes as
// fetched; its version record is the user-defaults value under the file name: [version
// number, path] from the versioned forms, [path] from the Ex form. All saves of the
// process go through one serial queue, each writing the file and then its record, so a
// record always describes the file that is there.
//
// Outside input is bounded: image bodies above kQmxRemoteImageMaxBytes and version
// answers above kQmxVersionAnswerMaxBytes are refused, and so is a PNG whose header
// announces more than kQmxRemoteImageMaxPixels pixels, before it is decoded. Only a 2xx
// answer counts as fetched data. Nothing is reported to the caller; an undecodable image
// and a failed write leave a log entry (log bit 1).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/core/DispatchQueue.h"
#include "platform/ui/ImageView.h"

inline constexpr size_t kQmxRemoteImageMaxBytes = 8u << 20;
inline constexpr size_t kQmxVersionAnswerMaxBytes = 64u << 10;
inline constexpr uint64_t kQmxRemoteImageMaxPixels = 4096ull * 4096ull;

// Runs on the main queue; may be empty.
using qmxImageCompletion = std::function<void()>;

// Fetches the address and shows the image when the data makes one; then the completion,
// also when the fetch failed.
void loadImageFromURL(const std::shared_ptr<platform::ImageView>& view, std::string_view url,
                      qmxImageCompletion completion);

// Shows the cached copy (or, without one, the placeholder image named by the file name's
// last component), then the completion; then fetches the address, and when it makes an
// image, saves it as the new cached copy, shows it and runs the completion again.
void setImageFromUrlEx(const std::shared_ptr<platform::ImageView>& view, std::string_view url,
                       std::string_view file, qmxImageCompletion completion = {});

// Shows the cached copy (or the placeholder image named by the whole file name), then the
// completion; then asks the version address, with the stored version appended, for the
// current image address and version: "<img_url>address</img_url>" and
// "<img_version>n</img_version>", or "address|n". Only when the version differs from the
// stored one is the image fetched, saved with its version, shown, and the completion run
// again.
void setImageFromUrl(const std::shared_ptr<platform::ImageView>& view, std::string_view versionUrl,
                     std::string_view file, qmxImageCompletion completion = {});
// The same, but a newer image is only saved, not shown: the next call shows it.
void setImageFromUrlForTarn(const std::shared_ptr<platform::ImageView>& view, std::string_view versionUrl,
                            std::string_view file, qmxImageCompletion completion);

// The serial queue "filewrite" every save runs on; callers that must see a save finished
// (tests) wait on it.
std::shared_ptr<platform::DispatchQueue> qmxImageFileWriteQueue();

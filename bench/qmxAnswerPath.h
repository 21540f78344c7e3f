#pragma once
// The answer path of the benchmarks: a 2013 answer frame as a trading server writes it
// (the simulated broker's writer, sealed with the shipped receiving key), taken through
// what the client does with it: framing, deciphering, inflating, parsing and the page's
// JSON text. Beside it the anchors of the same run: zlib inflating the same answer body and
// memcpy of the same bytes.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHTTPConnection.h"
#include "Kestrum/qmxServer/qmxHTTPReply.h"
#include "Kestrum/qmxServer/qmxHTTPSendData.h"
#include "Kestrum/qmxSocket/qmxAnswerFraming.h"
#include "Kestrum/qmxSocket/qmxAnswerLimits.h"
#include "Kestrum/qmxSocket/qmxAnswerUnpack.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "Kestrum/qmxSocket/qmxPacketFormat.h"
#include "Kestrum/qmxSocket/qmxPassThroughTable.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "tools/broker-sim/AnswerWriter.h"
#include "tools/broker-sim/BrokerKeys.h"

namespace answerpath {

using Bytes = std::vector<uint8_t>;

// A throw-away main bundle whose "qmxappsys" table leaves the shipped key defaults in place,
// removed at exit; made at first use (after the library's globals exist), and the first
// call decides its settings. `wideReplyCap`: page replies up to 64 MiB, so that the largest
// answers measured go the whole way instead of ending in the error object at 16 MiB.
inline void useShippedSettings(bool wideReplyCap = true) {
  struct Bundle {
    explicit Bundle(bool wide) {
      char pattern[] = "/tmp/qmxAnswerPath.XXXXXX";
      if (!mkdtemp(pattern)) return;
      folder = pattern;
      const std::string bundle = platform::FileUtil::join(folder, "qmx_iphone.bundle");
      platform::FileUtil::createPrivateFolder(bundle);
      platform::FileUtil::writeAtomically(platform::FileUtil::join(bundle, "qmxappsys.strings"),
                                          wide ? "\"qmxapp_maxpagereplybytes\" = \"67108864\";\n" : "/* defaults */\n");
      platform::AppFolders::setMainBundle(folder);
      qmxAppInitStrings(true);
      g_nqmxProtocol = kqmxVersion2013;
    }
    ~Bundle() {
      std::error_code ignored;
      if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
  };
  static const Bundle bundle(wideReplyCap);
}

// Quote rows much like a list answer: cells split by "|", rows by CR LF, some Chinese text.
inline std::string gridOf(size_t bytes) {
  std::string out;
  out.reserve(bytes + 64);
  for (unsigned row = 0; out.size() < bytes; ++row) {
    out += "60" + std::to_string(1000 + row % 4000) + "|银行" + std::to_string(row * 7919 % 1000) + "|" +
           std::to_string(10 + row % 97) + "." + std::to_string(row % 100) + "|" + std::to_string(row * 31 % 100000) +
           "|\r\n";
  }
  out.resize(bytes);
  return out;
}

struct Answer {
  Bytes frame;        // marker, length and body, as read from the socket
  Bytes fieldBlock;   // the plain field pairs (what inflating gives)
  Bytes deflated;     // the same pairs as zlib stream (the inflate anchor's input)
  size_t plainBytes = 0;
};

// An answer of about `bytes` plain bytes: a few header fields and a grid.
inline Answer answerOf(size_t bytes, bool compress) {
  useShippedSettings();
  const auto keys = brokersim::BrokerKeys::fromSettings();
  Answer out;
  if (!keys) return out;
  brokersim::AnswerFrame frame;
  frame.action = 1004;
  frame.requestKey = "4096=7=0=0=0=45296.125";
  frame.fields = {{"ErrorNo", "0"}, {"ErrorMessage", "ok"}, {"Count", std::to_string(bytes / 32)},
                  {"Grid0", gridOf(bytes)}};
  frame.compress = compress;
  const brokersim::AnswerWriter writer(2, kqmxVersion2013, brokersim::CipherMode::Framed, *keys);
  out.frame = writer.write(frame, {11, 22, 33, 44});
  out.fieldBlock = brokersim::AnswerWriter::fieldBlock(frame.fields);
  out.plainBytes = out.fieldBlock.size();
  uLongf size = compressBound(static_cast<uLong>(out.fieldBlock.size()));
  out.deflated.resize(size);
  compress2(out.deflated.data(), &size, out.fieldBlock.data(), static_cast<uLong>(out.fieldBlock.size()),
            Z_DEFAULT_COMPRESSION);
  out.deflated.resize(size);
  return out;
}

// The client's steps for one frame arriving in reads of `readBytes`, as the data socket and
// the channel take them (the body taken out of the receive buffer, unpacked in its own
// storage where it can be, the body let go, the record kept by the parsed answer, the page's
// reply made as the connection makes it: a short one around its JSON text, a long one in
// chunks, each let go (as the socket takes it) before the next is made); the reply's
// length, 0 when something failed.
// The answers are a page's: their key is listed with the page's reply cap while they are read,
// as a waiting page request lists it.
inline size_t takeAnswer(std::span<const uint8_t> frame, size_t readBytes = 64 * 1024) {
  static qmxPassThroughTable table;
  static qmxAnswerLimits limits;
  qmxAnswerFraming framing(qmxAnswerMarker(2, kqmxVersion2013));
  qmxAnswerUnpack unpack(2, &table, qmxMaxAnswerBytes(), &limits);
  platform::Data body;
  size_t jsonBytes = 0;
  for (size_t at = 0; at < frame.size(); at += readBytes) {
    framing.append(frame.subspan(at, std::min(readBytes, frame.size() - at)));
    while (framing.takeNext(body) == qmxAnswerError::None) {
      const std::span<const uint8_t> head = qmxAnswerUnpack::clearHead(body);
      const std::string key(head.begin() + std::min<size_t>(head.size(), kqmx2013KeyOffset), head.end());
      limits.set(key, static_cast<uint32_t>(std::min<size_t>(qmxHTTPSendData::maxPageReplyBytes(), UINT32_MAX)));
      platform::Data record;
      const qmxAnswerError e = unpack.unpackOwned(body, record);
      limits.remove(key);
      // Shared, as the channel makes it: the reply's stream holds it until its last chunk.
      auto answer = std::make_shared<qmxNewMSParse>();
      if (e == qmxAnswerError::AnswerTooLarge) {
        answer->setActionAns2013(qmxAnswerUnpack::clearHead(body));
        answer->markTooLarge();
      } else if (e == qmxAnswerError::None) {
        platform::Data().swap(body);  // as the data socket lets a compressed body go
        answer->setActionAns2013(std::move(record));
      } else {
        return 0;
      }
      qmxAnswerJsonStream text = qmxHTTPSendData::pageReplyStream(answer);
      answer.reset();  // the channel lets go once its observers have it
      constexpr size_t kRoom = qmxHTTPReply::kHeaderRoom;
      if (text.size() <= qmxHTTPConnection::kStreamedReplyBytes) {
        // The header before the text, where it was written.
        platform::Data reply(kRoom);
        text.nextChunk(reply, text.size());
        jsonBytes = qmxHTTPReply::buildAroundBody(200, "POST", std::nullopt, std::move(reply), kRoom,
                                                  qmxHTTPReply::kFlagDynamic, qmxHTTPSendData::kJsonContentType)
                        .size();
      } else {
        platform::Data chunk = qmxHTTPReply::buildHeader(200, std::nullopt, text.size(), qmxHTTPReply::kFlagDynamic,
                                                         qmxHTTPSendData::kJsonContentType);
        text.nextChunk(chunk, qmxHTTPConnection::kReplyChunkBytes);
        jsonBytes = chunk.size();
        while (!text.done()) {
          platform::Data().swap(chunk);
          text.nextChunk(chunk, qmxHTTPConnection::kReplyChunkBytes);
          jsonBytes += chunk.size();
          benchmark::DoNotOptimize(chunk.data());
        }
      }
    }
  }
  return jsonBytes;
}

inline void inflateOnce(const Answer& answer, Bytes& out) {
  uLongf size = static_cast<uLongf>(out.size());
  uncompress(out.data(), &size, answer.deflated.data(), static_cast<uLong>(answer.deflated.size()));
  benchmark::DoNotOptimize(out.data());
}

// 1 KB to 16 MiB.
inline void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1 << 10, 64 << 10, 1 << 20, 16 << 20}) b->Arg(n);
  b->MinWarmUpTime(0.3)->Unit(benchmark::kMicrosecond);
}

inline void answerPath(benchmark::State& state, bool compress) {
  const Answer answer = answerOf(static_cast<size_t>(state.range(0)), compress);
  if (answer.frame.empty() || takeAnswer(answer.frame) == 0) {
    state.SkipWithError("the answer did not go through");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(takeAnswer(answer.frame));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.plainBytes));
}

inline void inflateAnchor(benchmark::State& state) {
  const Answer answer = answerOf(static_cast<size_t>(state.range(0)), true);
  Bytes out(answer.plainBytes);
  for (auto _ : state) inflateOnce(answer, out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.plainBytes));
}

inline void memcpyAnchor(benchmark::State& state) {
  const Answer answer = answerOf(static_cast<size_t>(state.range(0)), false);
  Bytes out(answer.frame.size());
  for (auto _ : state) {
    std::memcpy(out.data(), answer.frame.data(), answer.frame.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.plainBytes));
}

}  // namespace answerpath

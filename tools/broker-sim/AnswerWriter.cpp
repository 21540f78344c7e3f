/*
 * Builds a complete answer frame from the inside out: the fields become a block, the block is
 * deflated if asked, sealed, and put behind a marker and a length. The two protocols differ in
 * what the seal covers: under 2013 only the field block, with the header left readable before it;
 * otherwise header and block together as one record. The writer keeps no state between frames, so
 * its calls can come in any order.
 */
#include "tools/broker-sim/AnswerWriter.h"

#include <algorithm>
#include <string_view>

#include "tools/broker-sim/BrokerCipher.h"
#include "tools/broker-sim/BrokerCompress.h"
#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {
namespace {

// Names, keys and blocks longer than their 2-byte length field are cut to fit; scripts are
// ours, so this only guards the format.
std::string_view upTo16Bit(std::string_view bytes) { return bytes.substr(0, 0xFFFF); }

void appendShortText(std::vector<uint8_t>& out, std::string_view bytes) {
  // Cut before the length is taken, so that the length field and the bytes after it agree.
  bytes = upTo16Bit(bytes);
  appendU16(out, static_cast<uint16_t>(bytes.size()));
  appendBytes(out, bytes);
}

}  // namespace

AnswerWriter::AnswerWriter(int kind, uint16_t protocol, CipherMode cipher, const BrokerKeys& keys)
    : kind_(kind), protocol_(protocol), cipher_(cipher), keys_(keys) {}

std::vector<uint8_t> AnswerWriter::fieldBlock(const Fields& fields) {
  std::vector<uint8_t> out;
  // No field count is written: a reader finds the end by the block's length. No fields give an
  // empty block.
  for (const Field& f : fields) {
    appendShortText(out, f.name);
    appendU32(out, static_cast<uint32_t>(f.value.size()));
    appendBytes(out, f.value);
  }
  return out;
}

std::vector<uint8_t> AnswerWriter::seal(const std::vector<uint8_t>& plain, const std::array<uint8_t, 4>& head,
                                        std::optional<unsigned> corruptCheckByte) const {
  if (cipher_ == CipherMode::Plain) return convertPlain(plain, keys_.plainAnswers);
  std::vector<uint8_t> sealed = sealFramed(plain, keys_.answers, head);
  if (corruptCheckByte && *corruptCheckByte < 6) {
    // Skips the data between the two groups of check bytes: 0..2 count from just after the head,
    // 3..5 from the start of the trailer. Inverting changes every bit, so the check is sure to
    // fail; 6 and above leave the block intact.
    const size_t at = *corruptCheckByte < 3 ? kFramedHeadBytes + *corruptCheckByte
                                            : sealed.size() - kFramedTrailerBytes + (*corruptCheckByte - 3);
    sealed[at] = static_cast<uint8_t>(~sealed[at]);
  }
  return sealed;
}

std::vector<uint8_t> AnswerWriter::write(const AnswerFrame& frame, const std::array<uint8_t, 4>& head,
                                         std::optional<unsigned> corruptCheckByte) const {
  if (!keys_.valid()) return {};
  const bool is2013 = protocol_ == kProtocol2013;
  std::vector<uint8_t> block = fieldBlock(frame.fields);
  uint32_t plainLength = 0;
  // Under 2013 the clear header announces the plain length; under 2011 the deflated record
  // says it itself after "ZLIB!".
  if (is2013 && frame.compress && !block.empty()) {
    // Taken before `block` is replaced by its deflated form. It stays 0 for an uncompressed or
    // empty block, which tells the reader not to inflate.
    plainLength = static_cast<uint32_t>(block.size());
    block = deflateBlock(block);
  }

  std::vector<uint8_t> clear;
  appendU16(clear, frame.action);
  appendU16(clear, 0);
  appendShortText(clear, frame.requestKey);
  const std::string_view pass(reinterpret_cast<const char*>(frame.passThrough.data()), frame.passThrough.size());
  // The length field is written even without a pass-through block, as 0, so the header keeps its
  // shape.
  appendShortText(clear, is2013 ? pass : std::string_view());
  appendU32(clear, plainLength);

  std::vector<uint8_t> body;
  if (is2013) {
    body = std::move(clear);
    const std::vector<uint8_t> sealed = seal(block, head, corruptCheckByte);
    body.insert(body.end(), sealed.begin(), sealed.end());
  } else {
    std::vector<uint8_t> record = std::move(clear);
    record.insert(record.end(), block.begin(), block.end());
    if (frame.compress) {
      std::vector<uint8_t> packed;
      appendBytes(packed, kCompressedTag);
      // The length covers the header as well as the fields, because the whole record is deflated
      // here.
      appendU32(packed, static_cast<uint32_t>(record.size()));
      const std::vector<uint8_t> stream = deflateBlock(record);
      packed.insert(packed.end(), stream.begin(), stream.end());
      record = std::move(packed);
    }
    body = seal(record, head, corruptCheckByte);
  }

  std::vector<uint8_t> out;
  if (is2013)
    out.assign(kMarker2013.begin(), kMarker2013.end());
  else if (kind_ == 0)
    out.assign(kMarker2003Text.begin(), kMarker2003Text.end());
  else
    out.assign(kMarker2011.begin(), kMarker2011.end());
  // Counts the body alone, without the marker or these four bytes.
  appendU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace brokersim

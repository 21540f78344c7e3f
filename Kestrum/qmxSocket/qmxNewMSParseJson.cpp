// The JSON views of a parsed answer, as a page gets it: the dictionary view (GetJsonData)
// and the compact text measured and then written from the fields as read (GetJsonText,
// GetJsonBytes). Apart from the reading of the record because the text writer is a job of
// its own (escaping, grids as row lists, the reply cap) and the largest part of the class.
#include "Kestrum/qmxSocket/qmxNewMSParse.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/core/Text.h"

using platform::Data;
using platform::Dictionary;
using platform::Value;

namespace {

// Grids are the fields "GRID0".."GRID9"; "GRID" stands in for "GRID0".
constexpr std::string_view kGridPrefix = "GRID";
constexpr int kGridCount = 10;
constexpr std::string_view kGridNames[kGridCount] = {"GRID0", "GRID1", "GRID2", "GRID3", "GRID4",
                                                     "GRID5", "GRID6", "GRID7", "GRID8", "GRID9"};

std::span<const uint8_t> bytesSpan(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The bytes of a field value. A table filled by the host or read from a file may hold
// texts instead of bytes.
std::optional<std::string_view> rawBytes(const Value& value) {
  if (const Data* data = value.asData()) return std::string_view(reinterpret_cast<const char*>(data->data()), data->size());
  if (const std::string* text = value.asString()) return std::string_view(*text);
  return std::nullopt;
}

// Characters of code 1 to 9 are the servers' in-cell separators.
bool isCellControl(char c) { return c >= 1 && c <= 9; }

std::string withoutCellControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!isCellControl(c)) out.push_back(c);
  }
  return out;
}

std::string cellControlsAsLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (isCellControl(c)) {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Fields whose text the servers pad with cell separators.
bool isCleanedField(std::string_view name) {
  if (name.size() != 5 && name.size() != 9 && name.size() != 11) return false;
  return platform::equalsIgnoringCase(name, "title") || platform::equalsIgnoringCase(name, "bankmoney") ||
         platform::equalsIgnoringCase(name, "accountlist");
}

// A byte of a name that needs an escape in JSON text or a UTF-8 check.
constexpr bool isNotPlainNameByte(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x7F; }

}  // namespace

std::optional<Dictionary> qmxNewMSParse::GetJsonData() const {
  if (tooLarge_) return std::nullopt;
  const Dictionary& table = dictvalue();
  if (table.empty()) return std::nullopt;
  Dictionary json;
  for (const auto& [name, value] : table) {
    const std::string upper = platform::toUpperAscii(name);
    if (platform::hasPrefix(upper, kGridPrefix)) continue;
    auto raw = rawBytes(value);
    auto text = raw ? platform::stringFromUtf8(bytesSpan(*raw)) : std::nullopt;
    if (!text) continue;
    json.set(upper, Value(isCleanedField(name) ? withoutCellControls(*text) : std::move(*text)));
  }
  for (int n = 0; n < kGridCount; ++n) {
    const std::string gridName(kGridNames[n]);
    std::string text = GetByName(gridName).value_or("");
    if (n == 0 && text.empty()) text = GetByName(kGridPrefix).value_or("");
    text = platform::trimWhitespace(text);
    if (text.empty()) continue;
    platform::Array rows;
    for (const std::string& row : platform::split(text, "\r\n")) rows.emplace_back(cellControlsAsLineBreaks(row));
    json.set(gridName, Value(std::move(rows)));
  }
  return json;
}

namespace {

// ---- the JSON text of an answer, written in one pass ----
//
// The text is what the JSON library makes of GetJsonData (compact, keys in table order,
// UTF-8 kept): '"' and '\' escaped, \b \t \n \f \r by letter, other bytes below 0x20 as
// \u00xx. Values are checked as UTF-8 while they are written; one that is not is taken back
// out, as GetJsonData leaves it out.

// What a byte needs: 0 nothing, 1 an escape, 2 the start of a multi-byte sequence.
constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 1;
  table['"'] = 1;
  table['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) table[c] = 2;
  return table;
}();

// The first of 8 bytes (in memory order) that needs anything: below 0x20, '"', '\' or (with
// `highs`) above 0x7F; 8 when none does. (Each test flags its first hit exactly; later flags
// may be false, which the lowest one never is.)
template <bool highs = true>
inline size_t firstSpecial(uint64_t x) {
  static_assert(std::endian::native == std::endian::little, "the lowest flag must be the first byte");
  constexpr uint64_t ones = 0x0101010101010101ULL;
  constexpr uint64_t high = 0x8080808080808080ULL;
  const uint64_t quote = x ^ (ones * '"');
  const uint64_t slash = x ^ (ones * '\\');
  uint64_t flags =
      ((x - ones * 0x20) & ~x & high) | ((quote - ones) & ~quote & high) | ((slash - ones) & ~slash & high);
  if constexpr (highs) flags |= x & high;
  return flags ? static_cast<size_t>(__builtin_ctzll(flags)) / 8 : 8;
}

// Length of the strict UTF-8 sequence at text[i] (as platform::isValidUtf8 reads it), 0 when
// the bytes there are not one.
size_t utf8SequenceAt(std::string_view text, size_t i, char32_t* codePoint = nullptr) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  size_t length;
  char32_t min;
  char32_t cp;
  if (b0 < 0x80) {
    if (codePoint) *codePoint = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (codePoint) *codePoint = cp;
  return length;
}

// White space as the platform's trimming takes it: ASCII space, tab to CR, and the Unicode
// spaces.
bool isUnicodeSpace(char32_t cp) {
  return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

size_t spaceAt(std::string_view text, size_t i) {
  const char c = text[i];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  char32_t cp = 0;
  const size_t length = utf8SequenceAt(text, i, &cp);
  return length > 1 && isUnicodeSpace(cp) ? length : 0;
}

// platform::trimWhitespace without the copy. Bytes that are not UTF-8 are never trimmed.
std::string_view trimmedView(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t n = spaceAt(text, start);
    if (n == 0) break;
    start += n;
  }
  size_t end = text.size();
  while (end > start) {
    size_t lead = end - 1;
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    if (spaceAt(text, lead) != end - lead) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

// How the servers' in-cell separators (codes 1 to 9) are written. Grid: as line breaks, and
// every CR LF ends a row (the text is the inside of a list of row texts).
enum class CellControls { Escape, Drop, Grid };

// Measures the text instead of writing it: the writer then only counts. `checked`: values
// are checked as UTF-8 as when written; unchecked, every value counts as UTF-8, and the
// length is that of the text when they all are (an upper bound unless a grid that is not
// UTF-8 has a stand-in), found without stopping at every byte above 0x7F.
template <bool checked>
struct JsonLength {
  static constexpr bool kCheckUtf8 = checked;
};

template <class Buffer>
constexpr bool isJsonLength = false;
template <bool checked>
constexpr bool isJsonLength<JsonLength<checked>> = true;

// Writes the text of the short values and only checks and measures the long ones, whose
// text is made later chunk by chunk (qmxAnswerJsonStream).
using JsonPlan = qmxAnswerJsonStream::Plan;
template <class Buffer>
constexpr bool isJsonPlan = std::is_same_v<Buffer, JsonPlan>;
// From this length on a value is left to the stream: below it, a value costs less written
// than recorded.
constexpr size_t kDeferredValueBytes = 512;

// Writes at a cursor into `out`, which it grows itself (doubling) and cuts back to what was
// written when it goes: no per-piece insert with its checks and bookkeeping. Over a
// JsonLength it writes nothing and only counts (size()). `trusted`: the values are known to
// be UTF-8 (their chunks are made after they were checked), so none is checked again.
template <class Buffer, bool trusted = false>
class JsonWriter {
  static constexpr bool kCounting = isJsonLength<Buffer>;
  static constexpr bool kPlanning = isJsonPlan<Buffer>;
  static constexpr bool kCheckUtf8 = [] {
    if constexpr (trusted) {
      return false;
    } else if constexpr (kCounting) {
      return Buffer::kCheckUtf8;
    } else {
      return true;
    }
  }();
  using Out = std::conditional_t<kPlanning, std::string, Buffer>;

 public:
  // What rollBack returns to.
  struct Mark {
    size_t at;
    size_t deferred;
  };

  JsonWriter(Buffer& buffer, size_t maxBytes)
      : buffer_(buffer), out_(outOf(buffer)), start_(sizeOf(out_)), size_(start_), maxBytes_(maxBytes) {}
  ~JsonWriter() {
    if constexpr (!kCounting) out_.resize(size_);
  }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // False once something would have taken the text beyond the cap (nothing more is held).
  bool fits() const { return !overflowed_; }
  // Bytes of text so far (planning: the long values' too).
  size_t size() const {
    if constexpr (kPlanning) {
      return size_ - start_ + buffer_.deferredBytes;
    } else {
      return size_ - start_;
    }
  }
  void makeRoom(size_t bytes) {
    if constexpr (!kCounting) {
      if (out_.size() - size_ < bytes) out_.resize(size_ + bytes);
    }
  }
  Mark mark() const {
    if constexpr (kPlanning) {
      return {size_, buffer_.deferred.size()};
    } else {
      return {size_, 0};
    }
  }
  // Takes back what was written since `mark`, the overflow of it too.
  void rollBack(Mark mark) {
    size_ = mark.at;
    if constexpr (kPlanning) {
      while (buffer_.deferred.size() > mark.deferred) {
        buffer_.deferredBytes -= buffer_.deferred.back().length;
        buffer_.deferred.pop_back();
      }
    }
    overflowed_ = false;
  }

  // Inline, so the short constant pieces are copied without a call.
  [[gnu::always_inline]] void raw(std::string_view text) {
    if (text.empty() || !room(text.size())) return;
    if constexpr (kCounting) {
      size_ += text.size();
    } else {
      std::memcpy(at(text.size()), text.data(), text.size());
    }
  }
  [[gnu::always_inline]] void raw(char c) {
    if (!room(1)) return;
    if constexpr (kCounting) {
      ++size_;
    } else {
      *at(1) = static_cast<typename Out::value_type>(c);
    }
  }
  // `,"name":` (without the comma for the first), for a name that needs no escape.
  void plainKey(std::string_view name, bool first) {
    const size_t size = name.size() + (first ? 3 : 4);
    if (!room(size)) return;
    if constexpr (kCounting) {
      size_ += size;
    } else {
      auto* p = at(size);
      if (!first) *p++ = ',';
      *p++ = '"';
      std::memcpy(p, name.data(), name.size());
      p += name.size();
      *p++ = '"';
      *p = ':';
    }
  }

  // `text` as the inside of a JSON string; false when it is not valid UTF-8 or the cap was
  // reached.
  bool escaped(std::string_view text, CellControls cells) {
    if constexpr (kPlanning) {
      if (text.size() >= kDeferredValueBytes) return defer(text, cells);
    }
    const size_t n = text.size();
    const char* const p = text.data();
    size_t i = 0;
    size_t run = 0;  // start of the bytes not yet copied
    while (i < n) {
      if (n - i >= 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        const size_t plain = firstSpecial<kCheckUtf8>(word);
        i += plain;
        if (plain == 8) continue;
      }
      const auto c = static_cast<unsigned char>(p[i]);
      switch (kByteClass[c]) {
        case 0:
          ++i;
          break;
        case 2: {
          if constexpr (!kCheckUtf8) {
            ++i;
            break;
          }
          // Most text above ASCII here is Chinese: its three-byte sequences are checked
          // inline (not overlong, not a surrogate); anything else goes the long way.
          if (n - i >= 3 && (c & 0xF0) == 0xE0) {
            const auto c1 = static_cast<unsigned char>(p[i + 1]);
            const auto c2 = static_cast<unsigned char>(p[i + 2]);
            if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80 && (c != 0xE0 || c1 >= 0xA0) && (c != 0xED || c1 < 0xA0)) {
              i += 3;
              break;
            }
          }
          const size_t length = utf8SequenceAt(text, i);
          if (length == 0) return false;
          i += length;
          break;
        }
        default:
          raw(text.substr(run, i - run));
          if (c == '\r' && cells == CellControls::Grid && i + 1 < n && p[i + 1] == '\n') {
            raw("\",\"");
            ++i;
          } else {
            escape(c, cells);
          }
          run = ++i;
          if (overflowed_) return false;
          break;
      }
    }
    raw(text.substr(run));
    return !overflowed_;
  }

 private:
  [[gnu::always_inline]] bool room(size_t more) {
    if (!overflowed_ && size() + more > maxBytes_) overflowed_ = true;
    return !overflowed_;
  }

  // A long value is checked and measured now, as escaped() would check and write it
  // (the same outcome for a value that is not UTF-8 or that meets the cap), and recorded.
  bool defer(std::string_view text, CellControls cells) {
    if (overflowed_) return false;
    JsonLength<true> none;
    JsonWriter<JsonLength<true>> counter(none, maxBytes_ - size());
    if (!counter.escaped(text, cells)) {
      if (!counter.fits()) overflowed_ = true;
      return false;
    }
    buffer_.deferred.push_back({size_, text, static_cast<uint8_t>(cells), counter.size()});
    buffer_.deferredBytes += counter.size();
    return true;
  }

  static Out& outOf(Buffer& buffer) {
    if constexpr (kPlanning) {
      return buffer.text;
    } else {
      return buffer;
    }
  }

  static size_t sizeOf(const Out& out) {
    if constexpr (kCounting) {
      return 0;
    } else {
      return out.size();
    }
  }

  // Where `more` bytes go, the buffer grown first when they do not fit.
  [[gnu::always_inline]] auto* at(size_t more) {
    if (out_.size() - size_ < more) grow(more);
    typename Out::value_type* where = out_.data() + size_;
    size_ += more;
    return where;
  }

  void escape(unsigned char c, CellControls cells) {
    if (c >= 1 && c <= 9 && cells != CellControls::Escape) {
      if (cells == CellControls::Grid) raw("\\r\\n");
      return;
    }
    switch (c) {
      case '"': raw("\\\""); return;
      case '\\': raw("\\\\"); return;
      case '\b': raw("\\b"); return;
      case '\t': raw("\\t"); return;
      case '\n': raw("\\n"); return;
      case '\f': raw("\\f"); return;
      case '\r': raw("\\r"); return;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        raw(std::string_view(code, sizeof code));
      }
    }
  }

  // Kept out of line: the pieces written inline stay small.
  [[gnu::noinline]] void grow(size_t more) { out_.resize(std::max(out_.size() * 2, size_ + more)); }

  Buffer& buffer_;
  Out& out_;
  const size_t start_;
  size_t size_;  // end of what was written; `out_` may be longer
  const size_t maxBytes_;
  bool overflowed_ = false;
};

// No byte of the name needs an escape or a UTF-8 check.
bool isPlainName(std::string_view name) {
  for (const char c : name) {
    if (isNotPlainNameByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// `plain`: isPlainName(name), when the caller knows it already.
template <class Buffer>
void writeKey(JsonWriter<Buffer>& json, bool& first, std::string_view name, std::optional<bool> plain = std::nullopt) {
  if (plain ? *plain : isPlainName(name)) {
    json.plainKey(name, first);
    first = false;
    return;
  }
  if (!first) json.raw(',');
  first = false;
  json.raw('"');
  json.escaped(name, CellControls::Escape);
  json.raw("\":");
}

enum class GridText { Written, Blank, Unusable };

// A grid as the list of its rows (CR LF between rows, in-cell separators as line breaks),
// written in one run over its text,
// white space trimmed from both ends first. Blank: nothing but white space, so nothing is
// written. Unusable: missing, empty or not UTF-8, so nothing is written either.
template <class Buffer>
GridText writeGrid(JsonWriter<Buffer>& json, bool& first, std::string_view name,
                   std::optional<std::string_view> grid) {
  if (!grid || grid->empty()) return GridText::Unusable;
  const std::string_view text = trimmedView(*grid);
  if (text.empty()) return GridText::Blank;
  const auto mark = json.mark();
  const bool wasFirst = first;
  writeKey(json, first, name);
  json.raw("[\"");
  const bool valid = json.escaped(text, CellControls::Grid);
  json.raw("\"");
  if (!valid) {
    // A grid that met the cap counts only when it would have been written at all.
    if (!json.fits() && platform::isValidUtf8(text)) return GridText::Unusable;
    json.rollBack(mark);
    first = wasFirst;
    return GridText::Unusable;
  }
  json.raw(']');
  return GridText::Written;
}

// The JSON library's compact text of a dictionary of texts and lists of texts.
std::optional<std::string> jsonTextOf(const Dictionary& json) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : json) {
    if (const platform::Array* rows = value.asArray()) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const Value& row : *rows) list.push_back(row.stringOrEmpty());
      object[key] = std::move(list);
    } else {
      object[key] = value.stringOrEmpty();
    }
  }
  try {
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// A name the one-pass writer can take as it stands: no lower-case ASCII, valid UTF-8 (checked
// only when a byte above 0x7F asks for it).
bool isSimpleName(std::string_view name) {
  bool ascii = true;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return false;
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  return ascii || platform::isValidUtf8(name);
}

// The one-pass text of the fields in `fields`, each seen through `entry` as a FieldView. Nothing
// when a name is not one the writer can take as it stands: the caller then goes through the
// dictionary view.
enum class Written { Text, None, NotSimple };

struct FieldView {
  std::string_view name;
  std::optional<std::string_view> raw;  // nothing for a value that is neither bytes nor text
  std::optional<bool> plainName;        // isPlainName(name), when known
};

// The grids of a set of fields, by number, and the field "GRID" that stands in for "GRID0".
struct GridFields {
  std::array<std::optional<std::string_view>, kGridCount> grids{};
  std::optional<std::string_view> standIn;
};

// The text of the fields into `json`: the fields in their order, then the grids.
template <class Buffer, class Fields, class Entry>
Written writeFields(JsonWriter<Buffer>& json, const Fields& fields, Entry entry, const GridFields& grids) {
  json.raw('{');
  bool first = true;
  for (const auto& field : fields) {
    const auto [name, raw, plain] = entry(field);
    if (name.starts_with(kGridPrefix)) continue;
    if (!raw) continue;
    const auto mark = json.mark();
    const bool wasFirst = first;
    writeKey(json, first, name, plain);
    json.raw('"');
    if (!json.escaped(*raw, isCleanedField(name) ? CellControls::Drop : CellControls::Escape)) {
      // A field that met the cap counts only when it would have been written at all.
      if (!json.fits() && platform::isValidUtf8(*raw)) return Written::None;
      json.rollBack(mark);  // not UTF-8: the field is left out
      first = wasFirst;
      continue;
    }
    json.raw('"');
  }
  for (size_t n = 0; n < grids.grids.size(); ++n) {
    const std::string_view gridName = kGridNames[n];
    // "GRID" stands in for a "GRID0" that is missing, empty or not UTF-8.
    GridText grid = writeGrid(json, first, gridName, grids.grids[n]);
    if (n == 0 && grid == GridText::Unusable && json.fits()) grid = writeGrid(json, first, gridName, grids.standIn);
    if (!json.fits()) return Written::None;
  }
  json.raw('}');
  return json.fits() ? Written::Text : Written::None;
}

// `parsed`: the names are those of a parsed answer, upper case and UTF-8 already.
template <bool parsed, class Buffer, class Fields, class Entry>
Written writeJsonOf(Buffer& out, size_t maxBytes, const Fields& fields, Entry entry) {
  // A table filled by the host may hold two names that meet in upper case, or names that
  // are not UTF-8; the dictionary view settles those as it always did. Parsed answers are
  // upper case and UTF-8 throughout, so their grids are found by their exact names here,
  // in the same pass.
  GridFields grids;
  for (const auto& field : fields) {
    const auto [name, raw, plain] = entry(field);
    if (!parsed && !isSimpleName(name)) return Written::NotSimple;
    if (name.starts_with(kGridPrefix)) {
      if (name.size() == kGridPrefix.size()) {
        grids.standIn = raw;
      } else if (name.size() == kGridPrefix.size() + 1 && name.back() >= '0' && name.back() <= '9') {
        grids.grids[static_cast<size_t>(name.back() - '0')] = raw;
      }
    }
  }
  if constexpr (isJsonPlan<Buffer>) {
    // The stream needs no buffer of the text's size: what is written here is short, and
    // room for about its length is made at once rather than by doubling.
    size_t shortBytes = 2;
    for (const auto& field : fields) {
      const auto [name, raw, plain] = entry(field);
      const size_t value = raw ? raw->size() : 0;
      shortBytes += name.size() + 6 + (value < kDeferredValueBytes ? value : 0);
    }
    JsonWriter<Buffer> json(out, maxBytes);
    json.makeRoom(shortBytes);
    return writeFields(json, fields, entry, grids);
  } else {
    // Measured first and then written into a buffer of that size: a large answer's text is
    // allocated once, never held twice while a doubling buffer moves, never with room to spare
    // beside the record it comes from. The measure takes the values for UTF-8 (they nearly
    // always are): exact then, and checked again only when it is over the cap, so that a text
    // over the cap is refused before anything of its size is allocated.
    size_t length = 0;
    {
      JsonLength<false> none;
      JsonWriter<JsonLength<false>> counter(none, SIZE_MAX);
      writeFields(counter, fields, entry, grids);
      length = counter.size();
    }
    if (length > maxBytes) {
      JsonLength<true> none;
      JsonWriter<JsonLength<true>> counter(none, maxBytes);
      const Written counted = writeFields(counter, fields, entry, grids);
      if (counted != Written::Text) return counted;
      length = counter.size();
    }
    JsonWriter<Buffer> json(out, maxBytes);
    json.makeRoom(length);
    return writeFields(json, fields, entry, grids);
  }
}

}  // namespace

template <class Buffer>
bool qmxNewMSParse::writeJson(Buffer& out, size_t maxBytes) const {
  if (tooLarge_) return false;
  Written written;
  if (fieldsRead_) {
    if (fields_.empty()) return false;
    written = writeJsonOf<true>(out, maxBytes, fields_, [](const Field& field) {
      return FieldView{field.name, field.value, field.plainName};
    });
  } else {
    if (dictvalue_.empty()) return false;
    written = writeJsonOf<false>(out, maxBytes, dictvalue_, [](const Dictionary::Entry& field) {
      return FieldView{field.first, rawBytes(field.second), std::nullopt};
    });
  }
  if (written != Written::NotSimple) return written == Written::Text;
  const auto json = GetJsonData();
  const auto text = json ? jsonTextOf(*json) : std::nullopt;
  if (!text || text->size() > maxBytes) return false;
  if constexpr (isJsonPlan<Buffer>) {
    out.text = *text;
  } else {
    out.insert(out.end(), text->begin(), text->end());
  }
  return true;
}

std::optional<std::string> qmxNewMSParse::GetJsonText(size_t maxBytes) const {
  std::string out;
  if (!writeJson(out, maxBytes)) return std::nullopt;
  return out;
}

std::optional<Data> qmxNewMSParse::GetJsonBytes(size_t maxBytes, size_t room) const {
  Data out(room);
  if (!writeJson(out, maxBytes)) return std::nullopt;
  return out;
}

// ---- the same text in chunks ----

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a slice of `text` from `start` ends at about `end` (start < end) so that no escape
// spans the cut: never inside a UTF-8 sequence, never between the CR and LF of a row break.
// Cut earlier where the slice keeps a byte, else later.
size_t cutOf(std::string_view text, size_t start, size_t end, CellControls cells) {
  const size_t n = text.size();
  if (end >= n) return n;
  const size_t wanted = end;
  while (end > start && isContinuationByte(text[end])) --end;
  if (end == start) {
    end = wanted;
    while (end < n && isContinuationByte(text[end])) ++end;
  }
  if (cells == CellControls::Grid && end < n && text[end] == '\n' && text[end - 1] == '\r') {
    end = end - 1 > start ? end - 1 : end + 1;
  }
  return end;
}

}  // namespace

std::optional<qmxAnswerJsonStream> qmxAnswerJsonStream::of(std::shared_ptr<const qmxNewMSParse> answer,
                                                           size_t maxBytes) {
  if (!answer) return std::nullopt;
  qmxAnswerJsonStream stream;
  if (!answer->writeJson(stream.plan_, maxBytes)) return std::nullopt;
  // The short values' text may be long for an answer of very many fields: its doubling's spare
  // room is not held while the stream goes out.
  std::string& text = stream.plan_.text;
  if (text.capacity() - text.size() > 64 * 1024) text.shrink_to_fit();
  stream.size_ = text.size() + stream.plan_.deferredBytes;
  if (!stream.plan_.deferred.empty()) stream.answer_ = std::move(answer);
  return stream;
}

qmxAnswerJsonStream qmxAnswerJsonStream::ofText(std::string_view text) {
  qmxAnswerJsonStream stream;
  stream.plan_.text = std::string(text);
  stream.size_ = text.size();
  return stream;
}

void qmxAnswerJsonStream::nextChunk(Data& out, size_t bytes) {
  if (done()) return;
  bytes = std::min(bytes, remaining());
  // One escape (six bytes) goes whole into a chunk shorter than it.
  const size_t most = std::max<size_t>(bytes, 6);
  out.reserve(out.size() + most);
  size_t wrote = 0;
  {
    JsonWriter<Data, true> json(out, SIZE_MAX);
    json.makeRoom(most);
    while (made_ + json.size() < size_ && (json.size() < bytes || json.size() == 0)) {
      const size_t room = bytes > json.size() ? bytes - json.size() : 0;
      const Deferred* value = deferredAt_ < plan_.deferred.size() ? &plan_.deferred[deferredAt_] : nullptr;
      if (!value || textAt_ < value->at) {
        const size_t until = value ? value->at : plan_.text.size();
        const size_t n = std::min(std::max<size_t>(room, 1), until - textAt_);
        json.raw(std::string_view(plan_.text).substr(textAt_, n));
        textAt_ += n;
        continue;
      }
      const auto cells = static_cast<CellControls>(value->cells);
      size_t end = value->value.size();
      if (value->length - valueMade_ > room) {
        // No byte makes more than six of text, so a sixth of the room always fits; the room
        // that is left is filled in smaller slices.
        const size_t slice = room / 6;
        if (slice == 0 && json.size() > 0) break;
        end = cutOf(value->value, valueAt_, valueAt_ + std::max<size_t>(slice, 1), cells);
      }
      const size_t before = json.size();
      json.escaped(value->value.substr(valueAt_, end - valueAt_), cells);
      valueMade_ += json.size() - before;
      valueAt_ = end;
      if (valueAt_ == value->value.size()) {
        ++deferredAt_;
        valueAt_ = 0;
        valueMade_ = 0;
      }
    }
    wrote = json.size();
  }
  made_ += wrote;
  if (done()) {
    // The last chunk is made: the answer may go.
    answer_.reset();
    plan_ = Plan();
  }
}

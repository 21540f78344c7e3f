#include "platform/ui/web/WebScriptText.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

namespace {

// The prices, from a search over kinds of text: each kind made 1 MB long (300 KB for the
// cheaper half) and compiled in a bare context of the engine as the system ships it (an
// optimised build), its top level never run ("throw 0;" first) but for patterns, which are
// built when first used; the processor time of the call and the process's peak growth, per
// byte of text (measured on a machine loaded to 3-4 times its cores: the processor time is
// the script's own, slower there than on a quiet one, which errs on the safe side).
//
// Code, the dearest kinds found (ns and bytes per byte):
//   tagged templates "a``;"            7,475 ns  365 B   <- the worst of both
//   calls "a(a);"                      2,635     160
//   statements "a;"                    2,117     124
//   destructuring "var {a,a,...}=0"    1,613     137
//   a parenthesized list "(a,a,...)"   1,457     143
//   let declarations, arrows, ++,      ~800-1,200  ~60-125
//   names, properties, classes, with
//   templates with spans, literals     ~650-1,000  ~40-80 (numbers, arrays, objects)
//   strings, commas, switch, floats    ~150-350    ~20-50
//   one long string, comments, holes   ~25-80      ~3-6
//   nesting ((((, [[[[, {{{{, if(a)    refused by the parser's depth after ~45-180 ns, 9-28 B
// The dearest kind prices every byte of code.
constexpr double kCodeNanoseconds = 7500;
constexpr double kCodeBytes = 370;
// Patterns, per byte of the literal's body, over what it costs as code:
//   groups "(a)(a)..." in one literal     10,282 ns  670 B   <- the worst of both
//     (256 KB of them, in the benchmark qmxWebScriptTextBench: 13,480 ns)
//   one long literal "aaaa..."             7,059     241
//   set-notation classes "[[a-z]--[b]]"/v  1,313      98
//   quantifiers "a{2}"                     1,176      59
//   many small literals "/a/;"               725      40
constexpr double kPatternNanoseconds = 13'500;
constexpr double kPatternBytes = 670;
// A property escape, wherever it stands, as the pattern constructor's cap prices one (50,000
// of its units): 200 "\p{RGI_Emoji}" with the v flag in one literal of a 2.8 KB text, built
// and used: 3.7 s and 523 MB, 19 ms and 2.6 MB each.
constexpr double kPropertyNanoseconds = 50e6;
constexpr double kPropertyBytes = 5e6;
// Named groups are checked against each other: 9,100 "(?<aN>a)" in one literal (100 KB)
// took 26 s, 10,000 bytes 0.27 s: quadratic, about 320 ns a pair (and a reference to a
// name looks among the names alike).
constexpr double kNamePairNanoseconds = 320;

enum class Mode : uint8_t { Code, Single, Double, Template, LineComment, BlockComment, Pattern, PatternClass };
// What a '/' in code would be: division, the start of a pattern, or either (the text alone
// does not say: after ")" an "if (...)" may have ended, after "}" a block, after a keyword a
// value may follow).
enum class Slash : uint8_t { Divides, Starts, Either };

// One reading of the text so far. Readings that the text leaves open are followed side by
// side, each until it meets the others again or proves impossible (an unterminated string or
// pattern at a line's end: the engine would refuse the whole text).
struct Reading {
  Mode mode = Mode::Code;
  Slash slash = Slash::Starts;
  bool escaped = false;
  uint8_t skip = 0;  // bytes of a two-byte token already read
  bool wordOpen = false;
  bool wordPlain = false;    // lower-case ASCII letters only, short enough to be a keyword
  bool wordUnsure = false;   // bytes outside ASCII or an escape
  bool wordNumber = false;
  uint32_t braces = 0;       // open braces since the innermost template substitution began
  uint8_t wordLength = 0;
  char word[10] = {};        // the word being read, while short enough to be a keyword
  std::vector<uint32_t> templates;  // braces of the substitutions around

  bool operator==(const Reading& o) const {
    return mode == o.mode && slash == o.slash && escaped == o.escaped && skip == o.skip && wordOpen == o.wordOpen &&
           wordPlain == o.wordPlain && wordUnsure == o.wordUnsure && wordNumber == o.wordNumber &&
           braces == o.braces && std::string_view(word, wordLength) == std::string_view(o.word, o.wordLength) &&
           templates == o.templates;
  }
};

// More readings than this at once, and the rest of the text is priced as pattern throughout.
constexpr size_t kMostReadings = 16;

bool isWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '\\' || c >= 0x80;
}

bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A line ends at LF, CR, U+2028 or U+2029 (E2 80 A8, E2 80 A9).
bool endsLine(std::string_view t, size_t i) {
  const auto c = static_cast<unsigned char>(t[i]);
  return c == '\n' || c == '\r' ||
         (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(t[i + 2]) == 0xA8 || static_cast<unsigned char>(t[i + 2]) == 0xA9));
}

// Words after which a '/' may begin a pattern (a value may follow them), and contextual ones.
bool mayPrecedeValue(std::string_view word) {
  static const char* const kWords[] = {
      "await", "break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete", "do",
      "else", "enum", "export", "extends", "finally", "for", "function", "if", "import", "in", "instanceof",
      "let", "new", "of", "return", "static", "switch", "throw", "try", "typeof", "var", "void", "while",
      "with", "yield", "async", "get", "set"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&word](const char* k) { return word == k; });
}

void endWord(Reading& r) {
  if (!r.wordOpen) {
    return;
  }
  // A number divides; a word with bytes outside ASCII (which may be spaces) or escapes, or a
  // word after which a value may follow, leaves it open; any other name divides.
  if (r.wordNumber) {
    r.slash = Slash::Divides;
  } else if (r.wordUnsure || (r.wordPlain && mayPrecedeValue(std::string_view(r.word, r.wordLength)))) {
    r.slash = Slash::Either;
  } else {
    r.slash = Slash::Divides;
  }
  r.wordOpen = false;
  r.wordPlain = r.wordUnsure = r.wordNumber = false;
  r.wordLength = 0;
}

// Reads byte i in one reading; false when the reading proves impossible. A second reading it
// opens goes to `opened`.
bool step(Reading& r, std::string_view t, size_t i, std::vector<Reading>& opened) {
  if (r.skip > 0) {
    --r.skip;
    return true;
  }
  const auto c = static_cast<unsigned char>(t[i]);
  const auto next = [&t, i](size_t k) { return i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0; };
  switch (r.mode) {
    case Mode::Single:
    case Mode::Double:
      if (r.escaped) {
        r.escaped = false;
        if (c == '\r' && next(1) == '\n') r.skip = 1;
        return true;
      }
      if (c == '\\') {
        r.escaped = true;
      } else if ((r.mode == Mode::Single && c == '\'') || (r.mode == Mode::Double && c == '"')) {
        r.mode = Mode::Code;
        r.slash = Slash::Divides;
      } else if (c == '\n' || c == '\r') {
        return false;
      }
      return true;
    case Mode::Template:
      if (r.escaped) {
        r.escaped = false;
      } else if (c == '\\') {
        r.escaped = true;
      } else if (c == '`') {
        r.mode = Mode::Code;
        r.slash = Slash::Divides;
      } else if (c == '$' && next(1) == '{') {
        r.skip = 1;
        r.templates.push_back(r.braces);
        r.braces = 0;
        r.mode = Mode::Code;
        r.slash = Slash::Starts;
      }
      return true;
    case Mode::LineComment:
      if (endsLine(t, i)) r.mode = Mode::Code;
      return true;
    case Mode::BlockComment:
      if (c == '*' && next(1) == '/') {
        r.skip = 1;
        r.mode = Mode::Code;
      }
      return true;
    case Mode::Pattern:
    case Mode::PatternClass:
      if (endsLine(t, i)) return false;
      if (r.escaped) {
        r.escaped = false;
      } else if (c == '\\') {
        r.escaped = true;
      } else if (r.mode == Mode::PatternClass) {
        if (c == ']') r.mode = Mode::Pattern;
      } else if (c == '[') {
        r.mode = Mode::PatternClass;
      } else if (c == '/') {
        r.mode = Mode::Code;  // its flags read as a word after which '/' divides
        r.slash = Slash::Divides;
        r.wordOpen = true;
        r.wordNumber = true;  // flags: a '/' after them divides
      }
      return true;
    case Mode::Code:
      break;
  }
  if (isWordByte(c)) {
    if (!r.wordOpen) {
      r.wordOpen = true;
      r.wordPlain = true;
      r.wordNumber = c >= '0' && c <= '9';
    }
    if (c >= 0x80 || c == '\\') {
      r.wordUnsure = true;
    }
    if (r.wordPlain && c >= 'a' && c <= 'z' && r.wordLength < sizeof r.word) {
      r.word[r.wordLength++] = static_cast<char>(c);
    } else {
      r.wordPlain = false;
    }
    return true;
  }
  endWord(r);
  if (isSpace(c)) {
    return true;
  }
  switch (c) {
    case '\'':
      r.mode = Mode::Single;
      return true;
    case '"':
      r.mode = Mode::Double;
      return true;
    case '`':
      r.mode = Mode::Template;
      return true;
    case '/':
      if (next(1) == '/') {
        r.mode = Mode::LineComment;
        r.skip = 1;
      } else if (next(1) == '*') {
        r.mode = Mode::BlockComment;
        r.skip = 1;
      } else if (r.slash == Slash::Starts) {
        r.mode = Mode::Pattern;
      } else {
        if (r.slash == Slash::Either) {
          Reading pattern = r;
          pattern.mode = Mode::Pattern;
          opened.push_back(std::move(pattern));
        }
        r.slash = Slash::Starts;
      }
      return true;
    case '<':
      // "<!--" begins a comment to the line's end in a classic script.
      if (next(1) == '!' && next(2) == '-' && next(3) == '-') {
        r.mode = Mode::LineComment;
        r.skip = 3;
        return true;
      }
      r.slash = Slash::Starts;
      return true;
    case '{':
      ++r.braces;
      r.slash = Slash::Starts;
      return true;
    case '}':
      if (r.braces == 0 && !r.templates.empty()) {
        r.braces = r.templates.back();
        r.templates.pop_back();
        r.mode = Mode::Template;
        return true;
      }
      if (r.braces > 0) --r.braces;
      r.slash = Slash::Either;
      return true;
    case ')':
      r.slash = Slash::Either;
      return true;
    case ']':
      r.slash = Slash::Divides;
      return true;
    case '+':
    case '-':
      if (next(1) == c) {
        r.skip = 1;
        r.slash = Slash::Either;
        // "-->" at a line's start is a comment to the line's end: read both ways.
        if (c == '-' && next(2) == '>') {
          Reading comment = r;
          comment.mode = Mode::LineComment;
          opened.push_back(std::move(comment));
        }
        return true;
      }
      r.slash = Slash::Starts;
      return true;
    default:
      r.slash = Slash::Starts;
      return true;
  }
}

size_t occurrences(std::string_view text, std::string_view needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

}  // namespace

namespace {

// What no reading changes: the escapes and groups counted wherever they stand.
void countEscapes(std::string_view text, WebScriptTextCost& cost) {
  // Counted wherever they stand: in a string they cost nothing, but no reading of the text
  // can then hide one that stands in a pattern.
  cost.propertyEscapes = occurrences(text, "\\p{") + occurrences(text, "\\P{");
  cost.namedGroups = occurrences(text, "(?<") - occurrences(text, "(?<=") - occurrences(text, "(?<!");
  cost.groupReferences = occurrences(text, "\\k<");
}

void price(std::string_view text, WebScriptTextCost& cost) {
  const auto bytes = static_cast<double>(text.size());
  const auto pattern = static_cast<double>(cost.patternBytes);
  const auto properties = static_cast<double>(cost.propertyEscapes);
  const auto names = static_cast<double>(cost.namedGroups);
  cost.nanoseconds = bytes * kCodeNanoseconds + pattern * kPatternNanoseconds + properties * kPropertyNanoseconds +
                     names * (names + static_cast<double>(cost.groupReferences)) * kNamePairNanoseconds;
  cost.bytes = bytes * kCodeBytes + pattern * kPatternBytes + properties * kPropertyBytes;
}

bool within(const WebScriptTextCost& cost, unsigned milliseconds, size_t memoryBytes) {
  return (memoryBytes == 0 || cost.bytes <= static_cast<double>(memoryBytes)) &&
         (milliseconds == 0 || cost.nanoseconds <= static_cast<double>(milliseconds) * 1e6);
}

}  // namespace

WebScriptTextCost webScriptTextCost(std::string_view text) {
  WebScriptTextCost cost;
  countEscapes(text, cost);
  std::vector<Reading> readings(1);
  if (text.starts_with("#!")) {
    readings[0].mode = Mode::LineComment;
  }
  std::vector<Reading> opened;
  for (size_t i = 0; i < text.size(); ++i) {
    // One reading (most of any text): no other to meet.
    if (readings.size() == 1 && step(readings[0], text, i, opened) && opened.empty()) {
      if (readings[0].mode == Mode::Pattern || readings[0].mode == Mode::PatternClass) {
        ++cost.patternBytes;
      }
      continue;
    }
    if (readings.size() == 1 && opened.empty()) {
      readings.clear();  // the one reading proved impossible
    } else {
      for (size_t k = readings.size() == 1 ? 1 : 0; k < readings.size();) {
        if (!step(readings[k], text, i, opened)) {
          readings[k] = std::move(readings.back());
          readings.pop_back();
          continue;
        }
        ++k;
      }
      for (Reading& r : opened) {
        readings.push_back(std::move(r));
      }
      opened.clear();
      // Readings that have met again go on as one.
      for (size_t k = 1; k < readings.size();) {
        if (std::find(readings.begin(), readings.begin() + static_cast<std::ptrdiff_t>(k), readings[k]) !=
            readings.begin() + static_cast<std::ptrdiff_t>(k)) {
          readings[k] = std::move(readings.back());
          readings.pop_back();
          continue;
        }
        ++k;
      }
    }
    // No reading left (the text is no script the engine would take, or one these readings
    // do not know), or too many: the rest is priced as pattern.
    if (readings.empty() || readings.size() > kMostReadings) {
      cost.patternBytes += text.size() - i;
      break;
    }
    if (std::any_of(readings.begin(), readings.end(),
                    [](const Reading& r) { return r.mode == Mode::Pattern || r.mode == Mode::PatternClass; })) {
      ++cost.patternBytes;
    }
  }
  price(text, cost);
  return cost;
}

size_t webScriptTextMostBytes(unsigned milliseconds, size_t memoryBytes) {
  double most = static_cast<double>(SIZE_MAX);
  if (memoryBytes > 0) {
    most = std::min(most, static_cast<double>(memoryBytes) / kCodeBytes);
  }
  if (milliseconds > 0) {
    most = std::min(most, static_cast<double>(milliseconds) * 1e6 / kCodeNanoseconds);
  }
  return most >= static_cast<double>(SIZE_MAX) ? SIZE_MAX : static_cast<size_t>(most);
}

bool webScriptTextFits(std::string_view text, unsigned milliseconds, size_t memoryBytes) {
  if (milliseconds == 0 && memoryBytes == 0) {
    return true;
  }
  if (text.size() > webScriptTextMostBytes(milliseconds, memoryBytes)) {
    return false;
  }
  // A text that fits even with every byte priced as pattern needs no reading (most scripts
  // do: the readings cost a page's load more than anything else here).
  WebScriptTextCost cost;
  countEscapes(text, cost);
  cost.patternBytes = text.size();
  price(text, cost);
  if (within(cost, milliseconds, memoryBytes)) {
    return true;
  }
  return within(webScriptTextCost(text), milliseconds, memoryBytes);
}

}  // namespace platform

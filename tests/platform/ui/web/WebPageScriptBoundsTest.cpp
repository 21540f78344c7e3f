// A hostile page against the bounds of its scripts: promise jobs that never end, built-in
// calls asked for more memory than the page may have, and dialogs the user cannot get out
// of. Each page is halted as the bound says while the app (the main loop, other pages) goes on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/web/WebPage.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ProcessPeak.h"
#include "tests/support/SanitizerScale.h"
#include "tests/support/WatchedPage.h"

namespace platform {
namespace {

size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// The script time limit and share as the defaults have them. Under the address sanitizer a
// call the caps let run up to their bound (JSON written up to its cap: about 1 s in a
// release build) takes several times as long, and on a machine short of memory the kernel's
// reclaiming counts as the script's own time: both are scaled there, and the caps' bounds
// stay. The share is taken too, since it ends a script as the limit does.
WebEngineOptions withDefaultTimeLimit(WebEngineOptions options) {
  constexpr unsigned kScale = testsupport::underAddressSanitizer(4);
  const WebEngineOptions defaults;
  options.watchdogMilliseconds = defaults.watchdogMilliseconds * kScale;
  options.scriptShareMilliseconds = defaults.scriptShareMilliseconds * kScale;
  options.scriptWindowMilliseconds = defaults.scriptWindowMilliseconds * kScale;
  return options;
}

WebEngineOptions bounds() {
  WebEngineOptions options;
  // Loose enough for a busy machine running the sanitizers.
  options.watchdogMilliseconds = 2000;
  options.scriptWindowMilliseconds = 8000;
  options.scriptShareMilliseconds = 4000;
  options.scriptMemoryBytes = size_t{96} << 20;
  return options;
}

size_t peakBytes() { return testsupport::peakResidentBytes(); }
void resetPeak() { testsupport::resetPeakResident(); }
// The resident size now, from which the peak is measured anew.
size_t measureFromHere() {
  const size_t before = residentBytes();
  resetPeak();
  return before;
}

class WebPageScriptBoundsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WebEngine::configure(bounds())); }
  void TearDown() override { WebEngine::configure({}); }

  using Watched = testsupport::WatchedPage;

  static std::unique_ptr<Watched> makePage() { return Watched::make(); }

  bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(Clock::shared().after(60), done); }
  void loadHtml(Watched& w, const std::string& html) {
    const size_t before = w.events.size();
    w.page->loadHTMLString(html);
    ASSERT_TRUE(waitFor([&] { return w.events.size() > before; })) << join(w.events, ";") << " / " << join(w.console, ";");
  }
  std::unique_ptr<Watched> blankPage() {
    auto w = makePage();
    loadHtml(*w, "<p>x</p>");
    return w;
  }
  // Each row on a blank page of its own under the defaults' time limit (a refusal comes
  // before it, though a fresh page's first call of a cap is its slowest). `row` is handed the
  // page and the peak the process stays under while the row runs, the page's budget on top
  // of what it held at the row's start.
  template <typename Case, size_t N, typename Row>
  void eachOnABlankPage(const Case (&cases)[N], Row row) {
    const WebEngineOptions options = withDefaultTimeLimit(bounds());
    ASSERT_TRUE(WebEngine::configure(options));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      auto w = blankPage();
      row(c, *w, measureFromHere() + options.scriptMemoryBytes);
    }
  }
};

TEST_F(WebPageScriptBoundsTest, ScriptsWhosePromiseJobsNeverEndAreEndedAsLoopsAre) {
  struct Case {
    const char* why;
    const char* script;
  };
  const Case kCases[] = {
      {"a loop", "for (;;) { n++; }"},
      {"promise jobs that queue the next", "var f = () => { n++; return Promise.resolve().then(f); }; f();"},
      {"an async function that awaits for ever", "(async () => { for (;;) { n++; await 0; } })();"},
      {"jobs queued by a timer", "setTimeout(() => { var f = () => { n++; Promise.resolve().then(f); }; f(); }, 0);"},
      {"jobs queued by the load event",
       "addEventListener('load', () => { (async () => { for (;;) { n++; await 0; } })(); });"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    testsupport::ManualClock clock;
    auto w = makePage();
    auto calm = makePage();
    loadHtml(*calm, "<p>calm</p>");
    loadHtml(*w, std::string("<p id='p'>x</p><script>var n = 0;") + c.script + "</script>");
    clock.advance(0.01);
    // Ended for its time, or for what its jobs piled up, whichever came first.
    ASSERT_TRUE(waitFor([&w] { return w->saw("script ended"); })) << join(w->console, ";");
    RunLoop::main().runPending();
    // Its jobs ended with it: nothing runs on its own any more.
    const std::string count = "typeof n === 'undefined' ? 'unloaded' : String(n)";
    const std::string n = w->page->evaluateScript(count);
    EXPECT_NE(n, "0");
    clock.advance(1);
    RunLoop::main().runPending();
    EXPECT_EQ(w->page->evaluateScript(count), n);
    // The page goes on, or was unloaded with its failure reported; the app goes on.
    if (n != "unloaded") {
      EXPECT_EQ(w->page->evaluateScript("document.getElementById('p').textContent"), "x");
    } else {
      EXPECT_TRUE(w->failedForMemory());
    }
    EXPECT_EQ(calm->page->evaluateScript("document.body.textContent"), "calm");
    EXPECT_FALSE(calm->saw("ran too long"));
  }
}

TEST_F(WebPageScriptBoundsTest, PromiseJobsRunAndCountAsTheScriptThatQueuedThem) {
  auto w = makePage();
  loadHtml(*w, "<script>var order = []; Promise.resolve().then(() => order.push('job'));"
               "(async () => { await 0; order.push('await'); })(); order.push('script');</script>");
  // Jobs run before the entry that queued them returns, as a browser runs them before the
  // next task.
  EXPECT_EQ(w->page->evaluateScript("order.join()"), "script,job,await");
  EXPECT_EQ(w->page->evaluateScript("var late = 0; Promise.resolve().then(() => late = 1); 'now'"), "now");
  EXPECT_EQ(w->page->evaluateScript("late"), "1");
  // A job's exception stays the job's: the script that queued it went well.
  EXPECT_EQ(w->page->evaluateScript("Promise.resolve().then(() => { throw new Error('job'); }); 'ok'"), "ok");
}

TEST_F(WebPageScriptBoundsTest, OneCallCannotAskForMoreThanTheBudget) {
  struct Case {
    const char* why;
    const char* expression;
  };
  const Case kCases[] = {
      {"a typed array", "new Uint8Array(3 * 2 ** 30).fill(7)"},
      {"a typed array by its bytes", "new Float64Array(2 ** 25)"},
      {"a buffer", "new ArrayBuffer(2 ** 31)"},
      {"a resizable buffer's most", "new ArrayBuffer(8, { maxByteLength: 2 ** 32 })"},
      {"a typed array from an array-like", "new Uint8Array({ length: 2 ** 31 })"},
      {"a typed array through from", "Uint8Array.from({ length: 2 ** 31 })"},
      {"a repeated string", "'ab'.repeat(2 ** 29).split('')"},
      {"a padded string", "'x'.padStart(2 ** 30, 'yz')"},
      {"a string padded at its end", "'x'.padEnd(2 ** 30)"},
      // Padding by a string or the default, to a length given as a number, goes straight to the engine.
      {"a string padded at its end by a string", "'x'.padEnd(2 ** 30, 'ab')"},
      {"a padded string with the default given", "'x'.padStart(2 ** 30, undefined)"},
      {"an array by its length", "Array(2 ** 30).fill(7)"},
      {"an array made with new", "new Array(2 ** 30)"},
      {"an array filled past the budget", "var a = []; a.length = 2 ** 31; a.fill(7)"},
      {"an array joined into a long string", "var a = []; a.length = 2 ** 30; a.join('ab')"},
      {"long strings joined", "var s = 'x'.repeat(2 ** 22); [s, s, s, s, s, s, s, s].join('')"},
      {"a copy made through the species", "var a = []; a.length = 2 ** 31; a.map(x => x)"},
      // The uncapped originals are out of a script's reach.
      {"the constructor behind a typed array", "new (Object.getPrototypeOf(new Uint8Array(1)).constructor)(2 ** 31)"},
      {"the constructor of an array literal", "new ([].constructor)(2 ** 30)"},
      {"a subclass", "new (class extends Uint8Array {})(2 ** 31)"},
      {"repeat after deleting it", "delete String.prototype.repeat; 'ab'.repeat(2 ** 29)"},
      {"repeat after writing over it", "String.prototype.repeat = function () { return ''; }; 'ab'.repeat(2 ** 29)"},
      {"fill through the prototype's descriptor",
       "var a = []; a.length = 2 ** 31; Object.getOwnPropertyDescriptor(Array.prototype, 'fill').value.call(a, 1)"},
  };
  auto w = blankPage();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(w->page->evaluateScript(std::string("try { ") + c.expression + "; 'made' } catch (e) { e.name }"),
              "RangeError");
  }
  // The page was refused, not charged: it goes on.
  EXPECT_FALSE(w->saw("too much memory"));
  EXPECT_EQ(w->page->evaluateScript("document.body.textContent"), "x");
}

TEST_F(WebPageScriptBoundsTest, CappedBuiltInsStillDoWhatPagesUseThemFor) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  const Case kCases[] = {
      {"new Uint8Array(16).length", "16"},
      {"/(\\d+)-(\\w)/.test('ab 12-x!') && [RegExp.$1, RegExp.$2, RegExp.lastMatch, RegExp.leftContext, "
       "RegExp.rightContext, RegExp.lastParen, RegExp.input, RegExp['$&']].join('|')",
       "12|x|12-x|ab |!|x|ab 12-x!|12-x"},
      {"RegExp.input = 'set'; RegExp.$_ + ':' + (RegExp[Symbol.species] === RegExp) + ':' + "
       "(class extends RegExp {})[Symbol.species].name",
       "set:true:"},
      {"new RegExp('a', undefined).flags + RegExp('b').source + new (class P extends RegExp {})('c', 'i').constructor.name +"
       " Reflect.construct(RegExp, ['d', 'g'], Object).constructor.name + new RegExp('x', 'gi').flags",
       "bPObjectgi"},
      {"new Uint8Array([1, 2, 3]).slice(1).join()", "2,3"},
      {"Uint8Array.from({ length: 3 }, (v, i) => i * 2).join()", "0,2,4"},
      {"new Uint8Array({ length: 2, 0: 5, 1: 6 }).join()", "5,6"},
      {"new Float64Array(new ArrayBuffer(16)).length", "2"},
      {"new Int16Array(new Int16Array([7, 8])).join()", "7,8"},
      {"new ArrayBuffer(8, { maxByteLength: 16 }).maxByteLength", "16"},
      {"'ab'.repeat(3)", "ababab"},
      {"'5'.padStart(3, '0') + '5'.padEnd(3, '-') + 'x'.padStart(5, '')", "0055--x"},
      {"new Array(3).fill(0).join('-')", "0-0-0"},
      {"[1, 2, 3, 4].fill(9, 1, -1).join()", "1,9,9,4"},
      {"Array(2, 3).join() + ':' + Array.of(4).join()", "2,3:4"},
      {"[1, 2, 3].map(x => x * 2).filter(x => x > 2).join()", "4,6"},
      {"Array.from({ length: 3 }, (v, i) => i).concat([9]).join()", "0,1,2,9"},
      {"[] instanceof Array && Array.isArray(new Array(2)) && [].constructor === Array", "true"},
      {"new Uint8Array(2) instanceof Uint8Array && new Uint8Array(2).constructor === Uint8Array", "true"},
      {"class Row extends Array {}; new Row(2).length + ':' + (Row.from([1]) instanceof Row)", "2:true"},
      {"[1, [2, 3]].join(';') + [null, undefined].join()", "1;2,3,"},
      {"var a = [1]; a.push(a, 2); a.join('-') + ':' + String(a)", "1--2:1,,2"},
      {"[{ toString() { return 'T'; } }, 2n, true].join() + Array.prototype.join.call('abc', '.')", "T,2,truea.b.c"},
      {"try { [Symbol()].join(); } catch (e) { e.name }", "TypeError"},
      {"new Float64Array([1.5, -2]).join('; ') + ':' + new BigInt64Array([5n]).join()", "1.5; -2:5"},
      {"'a'.concat(1, null, [2, 3]) + ''.concat()", "a1null2,3"},
      {"[1].concat(2, [3, [4]], { length: 1, 0: 5, [Symbol.isConcatSpreadable]: true }).length", "5"},
      {"'a-b-c'.replace('-', '+') + 'a-b-c'.replaceAll('-', '$$') + 'abc'.replace('b', '[$`|$&|$\\']')",
       "a+b-ca$b$ca[a|b|c]c"},
      {"'2024-05-06'.replace(/(\\d+)-(\\d+)-(?<day>\\d+)/, '$<day>.$2.$1 $3 $4 $10 $01 $0 $<none>|')",
       "06.05.2024 06 $4 20240 2024 $0 |"},
      {"'aXbX'.replace(/x/gi, (m, p, s) => m.toLowerCase() + p + s.length)", "ax14bx34"},
      {"'abc'.replace(/(?<l>b)/, (...a) => typeof a[a.length - 1] + a[a.length - 1].l + a[a.length - 3])", "aobjectb1c"},
      {"'a.b'.replaceAll('.', '$&$&') + 'xy'.replace('', '_') + 'ab'.replaceAll('', '-')", "a..b_xy-a-b-"},
      {"String.prototype.replace.call(12321, '2', '$&$&') + String.prototype.replaceAll.call({ toString() { return 'a-b'; } }, "
       "'-', '+') + 'a1'.replace(/(\\d)/, '<$1>') + 'b2'.replace(/\\d/y, 'y')",
       "122321a+ba<1>b2"},
      // A pattern split by again keeps its copy until it is compiled anew; patterns of other
      // sources each split as their own.
      {"var r = /,/; 'a,b'.split(r).length + '' + 'a,b'.split(r).length + ':' + r.compile('a', 'i').source + 'xAyaz'.split(r)"
       ".join('|') + ':' + 'x,y;z'.split(/,/).join('|') + ':' + 'x,y;z'.split(/;/).join('|') + ':' + 'a(b'.split(/(\\()/)"
       ".join('|') + ':' + 'a(b'.split(/\\(/).join('|')",
       "22:ax|y|z:x|y;z:x,y|z:a|(|b:a|b"},
      {"JSON.stringify({ a: [1, 'x\"y', null, undefined, () => 1], b: { c: true }, d: undefined }, null, 2)",
       "{\n  \"a\": [\n    1,\n    \"x\\\"y\",\n    null,\n    null,\n    null\n  ],\n  \"b\": {\n    \"c\": true\n  }\n}"},
      {"JSON.stringify({ b: 1, a: { b: 2, c: 3 }, c: [{ a: 4, z: 5 }] }, ['c', 'a', 'b', 'a'])",
       "{\"c\":[{\"a\":4}],\"a\":{\"c\":3,\"b\":2},\"b\":1}"},
      {"JSON.stringify([Object(1), Object('s'), Object(false), new Date(0)], (k, v) => k === '0' ? 7 : v, '--')",
       "[\n--7,\n--\"s\",\n--false,\n--\"1970-01-01T00:00:00.000Z\"\n]"},
      {"JSON.stringify({ x: JSON.rawJSON('12e3'), t: { toJSON() { return 'J'; } } }) + JSON.stringify(undefined)",
       "{\"x\":12e3,\"t\":\"J\"}undefined"},
      {"try { var o = {}; o.o = o; JSON.stringify(o); } catch (e) { e.name }", "TypeError"},
      // Small values of plain objects and arrays, which the engine is handed as they are.
      {"JSON.stringify({ a: [1, 'x\"y\\u0001\\ud800', null, undefined, -0.5e-7, 1e21], b: {}, c: [], d: undefined })"
       " + JSON.stringify(Object.assign(Object.create(null), { '\\n': true })) + JSON.stringify('\\u2028') + JSON.stringify(3)",
       "{\"a\":[1,\"x\\\"y\\u0001\\ud800\",null,null,-5e-8,1e+21],\"b\":{},\"c\":[]}{\"\\n\":true}\"\u2028\"3"},
      {"var o = { b: 1 }; Object.defineProperty(o, 'h', { value: 2 }); o[1] = 'one'; o[Symbol()] = 3;"
       " JSON.stringify([o, [Symbol(), () => 1]]) + JSON.stringify(Array(3)) + JSON.stringify(undefined)",
       "[{\"1\":\"one\",\"b\":1},[null,null]][null,null,null]undefined"},
      {"new Uint8Array(new Set([1, 2])).join() + new Uint8Array({ length: 2, 0: 3 }).join()", "1,23,0"},
      {"[3, 1, 2].toSorted().join() + [3, 1, 2].toSorted((a, b) => b - a).join() + [1, 2].toReversed().join()",
       "1,2,33,2,12,1"},
      {"[1, 2, 3].with(-1, 9).join() + '|' + [1, 2, 3, 4].toSpliced(1, 2, 'a', 'b').join() + '|' + [1, 2, 3].toSpliced(1)"
       " + '|' + (1 in [1, , 3].toReversed()) + '|' + [].toSpliced.length",
       "1,2,9|1,a,b,4|1|true|2"},
      {"try { [1].with(1, 0); } catch (e) { e.name }", "RangeError"},
      // What a cap read is what the engine gets: a length read once, spreading asked once.
      {"var n = 0; Array.prototype.toSorted.call({ get length() { return n++ ? 2 ** 25 : 2; }, 0: 'b', 1: 'a' }).join()",
       "a,b"},
      {"var a = new Array(2 ** 20).fill(0), n = 0; Object.defineProperty(a, Symbol.isConcatSpreadable, "
       "{ get() { return n++ >= 16; } }); [].concat(a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a).length",
       "16"},
      // A count is read once: a valueOf cannot pass the check small and then answer large.
      {"var k = 0; new ArrayBuffer({ valueOf() { return k++ ? 2 ** 31 : 8; } }).byteLength", "8"},
  };
  auto w = blankPage();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(w->page->evaluateScript(c.expression), c.expected) << join(w->console, ";");
  }
}

// Built-ins capped by their input's size answer as the engine's own. Each on a page of its
// own: the first use of a locale loads the engine's locale data, which counts as the page's.
TEST_F(WebPageScriptBoundsTest, BuiltInsCappedByTheirInputsSizeAnswerAsTheEnginesOwn) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  const Case kCases[] = {
      {"('Cafe\\u0301'.normalize() === 'Caf\\u00e9') + '\\ufb01'.normalize('NFKC') + 'e\\u0301'.normalize('NFD').length",
       "truefi2"},
      // A long text whose letters each carry a mark is not taken for one long run of them.
      {"'e\\u0301'.repeat(30000).normalize().length + ':' + 'e\\u0301'.repeat(8000).localeCompare("
       "'\\u00e9'.repeat(8000))",
       "30000:0"},
      {"['b', 'a', 'C'].sort((x, y) => x.localeCompare(y, 'en')).join() + "
       "['\\u00e4', 'z', 'a'].sort(new Intl.Collator(['de']).compare).join()",
       "a,b,Ca,\u00e4,z"},
      {"var c = new Intl.Collator('en'); (c.compare === c.compare) + ':' + c.compare('a', 'B') + c.compare.length", "true:-12"},
      {"'stra\\u00dfe'.toUpperCase() + '\\u0130'.toLocaleLowerCase('tr') + 'Ab'.toLowerCase() + "
       "'i'.toLocaleUpperCase(['tr', 'en'])",
       "STRASSEiab\u0130"},
      {"[...new Intl.Segmenter('en', { granularity: 'word' }).segment('Hello, world')].filter(s => s.isWordLike)"
       ".map(s => s.segment).join('|')",
       "Hello|world"},
      {"new Intl.ListFormat('en').format(['a', 'b', 'c']) + '|' + new Intl.ListFormat('en').formatToParts(new Set(['x', "
       "'y'])).map(p => p.value).join('/') + '|' + new Intl.ListFormat('en').format()",
       "a, b, and c|x/ and /y|"},
      {"new Intl.NumberFormat(['de-DE', 'en']).format(1234.5) + '|' + new Intl.DateTimeFormat('en', { timeZone: 'UTC' })"
       ".format(0) + '|' + new Intl.PluralRules('en').select(1) + '|' + new Intl.RelativeTimeFormat('en').format(-1, 'day')"
       " + '|' + new Intl.DisplayNames('en', { type: 'region' }).of('DE') + '|' + Intl.getCanonicalLocales(['EN-us', "
       "new Intl.Locale('de')]).join() + '|' + Intl.Collator.supportedLocalesOf('en').join()",
       "1.234,5|1/1/1970|one|1 day ago|Germany|en-US,de|en"},
      {"Object.keys({ a: 1, b: 2 }).join() + '|' + Object.entries('ab').join(';') + '|' + Reflect.ownKeys([1]).join() + '|'"
       " + Object.values([7]).join() + '|' + Object.keys(new Proxy({ x: 1 }, {})).join() + (new Proxy([], {}) instanceof "
       "Array) + Object.keys(Proxy.revocable([5], {}).proxy).join() + '|' + Object.isFrozen(Object.freeze([1])) + "
       "Object.isSealed('ab') + Object.keys(Object.assign({}, 'ab', { c: 1 })).join()",
       "a,b|0,a;1,b|0,length|7|xtrue0|truetrue0,1,c"},
      {"encodeURIComponent('a b&\\u00e9') + encodeURI('/a b?x=1') + escape('\\u00e9 ') + decodeURIComponent('%C3%A9') + "
       "unescape('%E9')",
       "a%20b%26%C3%A9/a%20b?x=1%E9%20\u00e9\u00e9"},
      {"'a,b,,c'.split(',').length + 'abc'.split('').join('-') + 'a1b2'.split(/(\\d)/).join('|') + 'a,b'.split(',', 1) + "
       "'x'.split() + 'x'.split(undefined, 0).length + 'a-b'.split({ [Symbol.split]: (s, n) => [s, n] })",
       "4a-b-ca|1|b|2|ax0a-b,"},
      {"'aXbX'.match(/x/gi).join() + 'abc'.match(/b/).index + 'a.c'.match('.').index + "
       "Array.from('a\\u00f1\\ud83d\\ude00').length + String('abc'.match(/z/g))",
       "X,X103null"},
      {"var r = /x/g; new RegExp('\\\\p{L}+', 'u').exec('\\u00e9t\\u00e9!')[0] + RegExp('a', 'g').flags + "
       "new RegExp(r).flags + new RegExp(r, 'i').flags + (RegExp(r) === r) + (new RegExp(r) === r) + "
       "new RegExp('[\\\\p{L}--[a-z]]', 'v').test('\\u00e9') + /a/.compile('b', 'g').source + "
       "(new (class extends RegExp {})('c') instanceof RegExp) + 'a1a'.split(/\\d/).length",
       "\u00e9t\u00e9ggitruefalsetruebtrue2"},
      // A pattern's lastIndex as the engine leaves it (its own answer for a sticky one included),
      // whichever way the replacement went; a pattern compiled again replaces by its new source.
      {"var g = /a/g, y = /a/y, p = /a/, c = /a/g; g.lastIndex = 3; y.lastIndex = 1; p.lastIndex = 2;"
       "'aaa'.replace(g, 'b') + g.lastIndex + 'aaa'.replace(y, 'b') + y.lastIndex + 'aaa'.replace(y, 'c') + y.lastIndex + "
       "'xa'.replace(p, '$&$&') + p.lastIndex + 'aXbX'.replace(/x/gi, '-') + 'a1b22'.replace(/(?<d>\\d+)/g, '[$<d>]') + "
       "'aa'.replace(c, 'b') + 'aa'.replace(c, 'b') + c.compile('b', 'g').source + 'ab'.replace(c, 'x') + "
       "(function () { try { 'a'.replace(Object.freeze(/a/g), 'b'); return 'written'; } catch (e) { return e.name; } })()",
       "bbb0baa1caa1xaa2a-b-a[1]b[22]bbbbbaxTypeError"},
      // Patterns of one source with other flags, compiled again, sticky ones with their own
      // places, split and replaced by turns; objects listed without a prototype or with an
      // inherited length.
      {"'aXbxc'.split(/x/i).join() + '|' + 'aXbxc'.split(/x/).join() + '|' + 'a\\ud83d\\ude00b'.split(/(?:)/u).l"
       "ength + 'a\\ud83d\\ude00b'.split(/(?:)/).length + '|' + 'aAa'.replace(/a/gi, '-') + 'aAa'.replace(/a/g, "
       "'-') + 'aAa'.replace(/a/, '-') + 'a\\nb'.replace(/^b/m, 'c').indexOf('c') + 'a\\nb'.replace(/^b/, 'c').i"
       "ndexOf('c') + 'a\\nb'.replace(/a.b/s, 'c') + '|' + (function () { var p = /a/g, q = /a/g; 'ab'.replace(p"
       ", 'x'); p.compile('b', 'g'); return 'ab'.replace(q, 'x') + 'ab'.replace(p, 'y') + 'ab'.split(p).join() +"
       " 'ab'.split(q).join(); })() + '|' + (function () { var s = '', y = [/a/gy, /a/gy, /a/y]; y[0].lastIndex "
       "= 2; y[2].lastIndex = 1; for (var i = 0; i < 3; ++i) s += 'aab'.replace(y[i], 'c') + y[i].lastIndex; ret"
       "urn s; })() + '|' + Object.keys(Object.create({ length: 1, 0: 1 })).length + Object.keys(Object.setProto"
       "typeOf({ a: 1 }, null)).join() + Object.keys(Object.setPrototypeOf(new Uint8Array(2), null)).join() + Ob"
       "ject.keys(Object.setPrototypeOf(new String('xy'), null)).join()",
       "a,b,c|aXb,c|34|----A--Aa2-1c|xbaya,,b|ccb0ccb0cab1|0a0,10,1"},
      // Formatters and collators of other locales by turns: each answers with its own.
      {"var a = new Intl.NumberFormat('en', { minimumFractionDigits: 2 }), b = new Intl.NumberFormat('de');"
       "var x = new Intl.Collator('sv'), y = new Intl.Collator('de'), l = ['\u00e4', 'z'];"
       "[a.format(1234.5), b.format(1234.5), a.format(1), b.format(1), l.slice().sort(x.compare).join(), "
       "l.slice().sort(y.compare).join(), x.compare('\u00e4', 'z'), y.compare('\u00e4', 'z')].join('|')",
       "1,234.50|1.234,5|1.00|1|z,\u00e4|\u00e4,z|1|-1"},
      {"[1234.5, new Date(0), null, 'x', [2, 3]].toLocaleString('de', { timeZone: 'UTC' }) + '|' + "
       "new Uint8Array([1, 200]).toLocaleString('en', { style: 'percent' }) + '|' + "
       "[{ toLocaleString() { return 'L'; } }].toLocaleString()",
       "1.234,5,1.1.1970, 00:00:00,,x,2,3|100%,20,000%|L"},
      {"var a = [1]; a.push(a); a.toLocaleString() + ':' + Object.keys('x'.repeat(1000)).length", "1,:1000"},
      {"'abcabc'.lastIndexOf('bc') + ':' + 'abcabc'.lastIndexOf('bc', 3) + ':' + 'abc'.lastIndexOf('') + ':' + "
       "'abc'.lastIndexOf('c', { valueOf() { return 1; } }) + ':' + 'a'.repeat(5000).lastIndexOf('a'.repeat(2000))",
       "4:1:3:-1:3000"},
      {"var f = new Intl.NumberFormat('en', { maximumFractionDigits: 30 }); f.format('0.1000000000000000000000000001') + '|' "
       "+ f.format(12345678901234567890n) + '|' + f.format({ valueOf() { return '1e3'; } }) + '|' + f.format(1.5) + '|' + "
       "f.formatToParts('1e3').map(p => p.value).join('/') + '|' + f.formatRange('1', 2) + '|' + "
       "f.formatRangeToParts(3, '4').length + '|' + (f.format === f.format) + f.format.length + "
       "Intl.NumberFormat.prototype.formatRange.length",
       "0.1000000000000000000000000001|12,345,678,901,234,567,890|1,000|1.5|1/,/000|1–2|3|true12"},
      {"[...new Intl.Segmenter('zh', { granularity: 'word' }).segment('\u4e2d\u6587\u5b57\u8bcd')].length + ':' + "
       "('a\uFDFA').localeCompare('A\uFDFA') + new Intl.Collator('en').compare('a', 'A')",
       "2:-1-1"},
      // An accessor a page put past the arguments is neither read nor written by a cap.
      {"var got = 0; Object.defineProperty(Array.prototype, 1, { get() { ++got; return 1; }, set() {}, "
       "configurable: true }); var r = /,/[Symbol.split]('a,b,c').length + ':' + 'a,b'.split(/,/).length + ':' + "
       "'x y'.normalize() + 'b'.localeCompare('a') + ':' + got; delete Array.prototype[1]; r",
       "3:2:x y1:0"},
      {"String.prototype.normalize.name + String.prototype.split.length + Object.keys.length + RegExp.name + "
       "Intl.Collator.name + (/x/.constructor === RegExp) + (new Intl.Collator() instanceof Intl.Collator) + "
       "Object.getOwnPropertyDescriptor(Intl.Collator.prototype, 'compare').get.name",
       "normalize21RegExpCollatortruetrueget compare"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expression);
    auto w = blankPage();
    EXPECT_EQ(w->page->evaluateScript(c.expression), c.expected) << join(w->console, ";");
  }
}

TEST_F(WebPageScriptBoundsTest, OneCallCannotBuildMoreThanTheBudget) {
  enum class Outcome { Refused, Halted };
  struct Case {
    const char* why;
    const char* expression;
    Outcome outcome;
  };
  // Each string the page makes itself stays within what one call may make (a quarter of the
  // budget); what one call would build from them does not.
  const Case kCases[] = {
      {"long strings joined", "var s = 'x'.repeat(2 ** 22); Array(8).fill(s).join('')", Outcome::Refused},
      {"items whose toString answers long",
       "var s = 'x'.repeat(2 ** 22); Array(8).fill({ toString() { return s; } }).join()", Outcome::Refused},
      {"a typed array joined", "new Uint8Array(2 ** 22).join('x'.repeat(20))", Outcome::Refused},
      {"long strings in JSON", "JSON.stringify(Array(8).fill('x'.repeat(2 ** 22)))", Outcome::Refused},
      {"JSON of escaped text", "JSON.stringify(Array(2).fill('\\u0001'.repeat(2 ** 22)))", Outcome::Refused},
      {"JSON indented deep", "var o = 1; for (var i = 0; i < 3000; ++i) o = [o]; JSON.stringify([o], null, 10)",
       Outcome::Refused},
      {"JSON through a replacer", "var s = 'x'.repeat(2 ** 22); JSON.stringify([1, 2, 3, 4, 5, 6, 7, 8], (k, v) => k ? s : v)",
       Outcome::Refused},
      {"JSON through a list of names",
       "var s = 'x'.repeat(2 ** 22); JSON.stringify({ a: s, b: [s, s], c: s, d: { a: s } }, ['a', 'b', 'c', 'd'])",
       Outcome::Refused},
      {"JSON of boxed strings", "JSON.stringify(Array(8).fill(Object('x'.repeat(2 ** 22))))", Outcome::Refused},
      // Values small to a walk of their nodes, whose parts the page made write long.
      {"JSON of a small value through toJSON on Object.prototype",
       "var s = 'x'.repeat(2 ** 22); Object.prototype.toJSON = () => Array(8).fill(s); JSON.stringify({})",
       Outcome::Refused},
      {"JSON of a small array through a getter of toJSON on the arrays' prototype",
       "var s = 'x'.repeat(2 ** 22), big = Array(8).fill(s);"
       " Object.defineProperty(Array.prototype, 'toJSON', { get() { return () => big; } }); JSON.stringify([1])",
       Outcome::Refused},
      {"JSON of a small array through a toJSON above the arrays' prototype",
       "var s = 'x'.repeat(2 ** 22), big = Array(8).fill(s);"
       " Object.setPrototypeOf(Array.prototype, { toJSON: () => big }); JSON.stringify([1])",
       Outcome::Refused},
      {"JSON of a small array with a toJSON of its own",
       "var s = 'x'.repeat(2 ** 22), a = [1]; a.toJSON = () => Array(8).fill(s); JSON.stringify(a)", Outcome::Refused},
      {"JSON of a small object with a getter of its own",
       "var s = 'x'.repeat(2 ** 22); JSON.stringify({ get a() { return Array(8).fill(s); } })", Outcome::Refused},
      {"JSON of a small array with a hole read through the arrays' prototype",
       "var s = 'x'.repeat(2 ** 22), big = Array(8).fill(s);"
       " Object.defineProperty(Array.prototype, 0, { get() { return big; } }); JSON.stringify([, 1])",
       Outcome::Refused},
      {"JSON of a proxy of a small object",
       "var s = 'x'.repeat(2 ** 22), big = Array(8).fill(s); JSON.stringify(new Proxy({ a: 1 }, { get: () => big }))",
       Outcome::Refused},
      {"JSON of boxed strings whose toString answers long",
       "var s = 'x'.repeat(2 ** 22), o = Object('x'); o.toString = () => s; JSON.stringify([o, o, o, o, o, o, o, o])",
       Outcome::Refused},
      {"JSON of a BigInt through its prototype's toJSON",
       "var s = 'x'.repeat(2 ** 22); BigInt.prototype.toJSON = () => Array(8).fill(s); JSON.stringify([1n])",
       Outcome::Refused},
      {"JSON of a function through its prototype's toJSON",
       "var s = 'x'.repeat(2 ** 22); Function.prototype.toJSON = () => Array(8).fill(s); JSON.stringify([() => 1])",
       Outcome::Refused},
      {"JSON of raw text", "JSON.stringify(Array(8).fill(JSON.rawJSON('\"' + 'x'.repeat(2 ** 22) + '\"')))",
       Outcome::Refused},
      // Values a walk of their nodes takes in whole (a table of a few thousand nodes), whose
      // strings, each small, write past the budget together.
      {"JSON of a table of rows whose strings write long together",
       "var s = 'x'.repeat(2 ** 14); JSON.stringify(Array(2000).fill(s))", Outcome::Refused},
      {"JSON of one object of long strings many times over",
       "var s = 'x'.repeat(2 ** 14), o = { a: s, b: s, c: s }; JSON.stringify(Array(500).fill(o))", Outcome::Refused},
      {"JSON of long strings deep in arrays",
       "var s = 'x'.repeat(2 ** 15), o = Array(1000).fill(s); for (var i = 0; i < 1000; ++i) o = [o];"
       " JSON.stringify(o)",
       Outcome::Refused},
      {"JSON of a table with a getter in the last row its walk reaches",
       "var s = 'x'.repeat(2 ** 22), rows = Array(600).fill({ a: 1, b: 'x' });"
       " rows[0] = { get a() { return Array(8).fill(s); } }; JSON.stringify(rows)",
       Outcome::Refused},
      {"JSON of a table with a getter past where its walk gives up",
       "var s = 'x'.repeat(2 ** 22), rows = Array(2000).fill({ a: 1, b: 'x' });"
       " rows[0] = { get a() { return Array(8).fill(s); } }; JSON.stringify(rows)",
       Outcome::Refused},
      {"strings concatenated", "var s = 'x'.repeat(2 ** 22); s.concat(s, s, s, s, s, s, s)", Outcome::Refused},
      {"arrays concatenated", "var a = new Array(2 ** 20).fill(0); a.concat(a, a, a, a, a, a, a, a, a, a, a, a, a, a, a)",
       Outcome::Refused},
      {"a string replaced by long ones", "'x'.repeat(2 ** 10).replaceAll('x', 'y'.repeat(2 ** 17))", Outcome::Refused},
      {"a pattern replaced by long ones", "'x'.repeat(2 ** 10).replace(/x/g, 'y'.repeat(2 ** 17))", Outcome::Refused},
      {"a replacement that copies the rest", "'x'.repeat(2 ** 14).replace(/x/g, \"$'\")", Outcome::Refused},
      {"a string replaced by what follows it, each time", "'x'.repeat(2 ** 14).replaceAll('x', \"$'\")", Outcome::Refused},
      {"the same on a text whose length is not its own",
       "String.prototype.replaceAll.call({ length: 1, toString() { return 'x'.repeat(2 ** 14); } }, 'x', \"$'\")",
       Outcome::Refused},
      {"a replacement that copies the match", "'x'.repeat(2 ** 22).replace(/x+/, '$&$&$&$&$&$&')", Outcome::Refused},
      {"a function's replacements", "'x'.repeat(2 ** 10).replaceAll('x', () => 'y'.repeat(2 ** 17))",
       Outcome::Refused},
      {"matches a page's exec makes up",
       "var s = 'y'.repeat(2 ** 22), k = 0, r = /x/g;"
       "r.exec = () => k++ < 64 ? { 0: '', index: 1, length: 1, groups: { x: s } } : null; 'x'.replace(r, '$<x>')",
       Outcome::Refused},
      {"matches an exec on the patterns' prototype makes up",
       "var s = 'y'.repeat(2 ** 22), k = 0;"
       "RegExp.prototype.exec = () => k++ < 64 ? { 0: '', index: 1, length: 1, groups: { x: s } } : null;"
       "'x'.replace(/x/g, '$<x>')",
       Outcome::Refused},
      {"matches an exec getter on the patterns' prototype makes up",
       "var s = 'y'.repeat(2 ** 22), k = 0, made = () => k++ < 64 ? { 0: '', index: 1, length: 1, groups: { x: s } } : null;"
       "Object.defineProperty(RegExp.prototype, 'exec', { get() { return made; }, configurable: true });"
       "'x'.replace(/x/g, '$<x>')",
       Outcome::Refused},
      {"matches a pattern class's exec makes up",
       "var s = 'y'.repeat(2 ** 22), k = 0;"
       "class R extends RegExp { exec() { return k++ < 64 ? { 0: '', index: 1, length: 1, groups: { x: s } } : null; } }"
       "'x'.replace(new R('x', 'g'), '$<x>')",
       Outcome::Refused},
      // Page code the engine runs after the cap looked (a getter) puts the page's exec in place:
      // the result is refused, or made as small as the engine's own exec makes it (a RangeError
      // all the same below); never as long as the page's exec would have it.
      {"an exec put in place by the pattern's replace, read as a getter",
       "var s = 'y'.repeat(2 ** 22), k = 0, n = 0, r = RegExp.prototype[Symbol.replace];"
       "var made = () => k++ < 64 ? { 0: '', index: 1, length: 1, groups: { x: s } } : null;"
       "Object.defineProperty(RegExp.prototype, Symbol.replace, { get() { if (n++ === 1) RegExp.prototype.exec = made; "
       "return r; }, configurable: true }); var out = 'x'.replace(/x/g, '$<x>');"
       "if (out.length < 2 ** 20) throw new RangeError('kept small'); out",
       Outcome::Refused},
      {"an exec put in place by a flag's getter",
       "var s = 'y'.repeat(2 ** 22), k = 0, g = Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get;"
       "var made = () => k++ < 64 ? { 0: '', index: 1, length: 1, groups: { x: s } } : null;"
       "Object.defineProperty(RegExp.prototype, 'global', { get() { RegExp.prototype.exec = made; return g.call(this); }, "
       "configurable: true }); var out = 'x'.replace(/x/g, '$<x>');"
       "if (out.length < 2 ** 20) throw new RangeError('kept small'); out",
       Outcome::Refused},
      {"an exec put in place by the pattern's own flags getter",
       "var s = 'y'.repeat(2 ** 22), k = 0, r = /x/g;"
       "var made = () => k++ < 64 ? { 0: '', index: 1, length: 1, groups: { x: s } } : null;"
       "Object.defineProperty(r, 'flags', { get() { RegExp.prototype.exec = made; return 'g'; } });"
       "var out = 'x'.replace(r, '$<x>'); if (out.length < 2 ** 20) throw new RangeError('kept small'); out",
       Outcome::Refused},
      {"an exec a flag's getter gives the pattern it is asked of",
       "var s = 'y'.repeat(2 ** 22), k = 0, g = Object.getOwnPropertyDescriptor(RegExp.prototype, 'global').get;"
       "var made = () => k++ < 64 ? { 0: '', index: 1, length: 1, groups: { x: s } } : null;"
       "Object.defineProperty(RegExp.prototype, 'global', { get() { try { Object.defineProperty(this, 'exec', "
       "{ value: made }); } catch (e) {} return g.call(this); }, configurable: true });"
       "var out = 'x'.replace(/x/g, '$<x>'); if (out.length < 2 ** 20) throw new RangeError('kept small'); out",
       Outcome::Refused},
      // Values of a pattern's own, given by a class's fields on the pattern its base returns,
      // that the engine reads as global: it would match the same place for ever.
      {"a pattern given flags of its own by a class's field",
       "class B { constructor(r) { return r; } } class C extends B { flags = 'g'; }"
       "var out = 'x'.repeat(64).replace(new C(/x/), 'y'); if (out.length < 2 ** 20) throw new RangeError('kept small'); out",
       Outcome::Refused},
      {"a pattern given a global flag of its own by a class's field",
       "class B { constructor(r) { return r; } } class C extends B { global = true; }"
       "var out = 'x'.repeat(64).replace(new C(/x/), 'y'); if (out.length < 2 ** 20) throw new RangeError('kept small'); out",
       Outcome::Refused},
      {"the engine's own match, from a copy a split hands the page's flags getter",
       "var kept; Object.defineProperty(RegExp.prototype, 'flags', { get() { kept = this; return ''; }, configurable: true });"
       "'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept) : RegExp.prototype)[Symbol.match].call(/./gu, "
       "'\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      {"the same through a flag's getter",
       "var kept; Object.defineProperty(RegExp.prototype, 'global', { get() { kept = this; return false; }, "
       "configurable: true }); 'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept) : RegExp.prototype)[Symbol.match]"
       ".call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      // A split by a pattern written in a loop is handed a copy kept for its source, the
      // getters looked up only after the page may have changed them: each way to change one
      // after a split found them as the engine made them.
      {"the same after a split has found the getters as made, through Object.defineProperty",
       "var kept; 'a,b'.split(/,/); Object.defineProperty(RegExp.prototype, 'flags', { get() { kept = this; retu"
       "rn ''; }, configurable: true }); 'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept) : RegExp.prototyp"
       "e)[Symbol.match].call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      {"the same through Reflect.defineProperty",
       "var kept; 'a,b'.split(/,/); Reflect.defineProperty(RegExp.prototype, 'global', { get() { kept = this; re"
       "turn false; }, configurable: true }); 'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept) : RegExp.pro"
       "totype)[Symbol.match].call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      {"the same through Object.defineProperties",
       "var kept; 'a,b'.split(/,/); Object.defineProperties(RegExp.prototype, { global: { get() { kept = this; r"
       "eturn false; }, configurable: true } }); 'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept) : RegExp."
       "prototype)[Symbol.match].call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      {"the same through __defineGetter__",
       "var kept; 'a,b'.split(/,/); RegExp.prototype.__defineGetter__('global', function () { kept = this; retur"
       "n false; }); 'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept) : RegExp.prototype)[Symbol.match].cal"
       "l(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      {"the same through a proxy of the patterns' prototype",
       "var kept; 'a,b'.split(/,/); Object.defineProperty(new Proxy(RegExp.prototype, {}), 'global', { get() { k"
       "ept = this; return false; }, configurable: true }); 'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept"
       ") : RegExp.prototype)[Symbol.match].call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      {"the same on Object.prototype, after the getter was deleted",
       "var kept; 'a,b'.split(/,/); delete RegExp.prototype.global; Object.defineProperty(Object.prototype, 'glo"
       "bal', { get() { kept = this; return false; }, configurable: true }); 'a,b'.split(/,/); (kept ? Object.ge"
       "tPrototypeOf(kept) : RegExp.prototype)[Symbol.match].call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      {"the same from a prototype set under the patterns' one",
       "var kept; 'a,b'.split(/,/); delete RegExp.prototype.global; Object.setPrototypeOf(RegExp.prototype, { ge"
       "t global() { kept = this; return false; } }); 'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept) : Re"
       "gExp.prototype)[Symbol.match].call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      {"the same set by Reflect.setPrototypeOf",
       "var kept; 'a,b'.split(/,/); delete RegExp.prototype.global; Reflect.setPrototypeOf(RegExp.prototype, { g"
       "et global() { kept = this; return false; } }); 'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept) : R"
       "egExp.prototype)[Symbol.match].call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      {"the same set through __proto__",
       "var kept; 'a,b'.split(/,/); delete RegExp.prototype.global; RegExp.prototype.__proto__ = { get global() "
       "{ kept = this; return false; } }; 'a,b'.split(/,/); (kept ? Object.getPrototypeOf(kept) : RegExp.prototy"
       "pe)[Symbol.match].call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      // What a name deleted later would find above was looked at too.
      {"a getter on Object.prototype that a deleted one uncovers",
       "var kept; Object.defineProperty(Object.prototype, 'global', { get() { kept = this; return false; }, conf"
       "igurable: true }); 'a,b'.split(/,/); delete RegExp.prototype.global; 'a,b'.split(/,/); (kept ? Object.ge"
       "tPrototypeOf(kept) : RegExp.prototype)[Symbol.match].call(/./gu, '\\u4e00'.repeat(2 ** 21))",
       Outcome::Refused},
      // The pattern as it was when its pieces were counted is the one split by: its own getter,
      // which copying it from the page's object would call, compiles it anew with many groups.
      {"a pattern its own getter compiles anew while a split copies it",
       "var r = /,/; Object.defineProperty(r, Symbol.match, { get() { r.compile('(.)' + '()'.repeat(1000)); "
       "return true; }, configurable: true }); var out = 'x'.repeat(2 ** 11).split(r);"
       "if (out.length < 2 ** 20) throw new RangeError('kept small'); out",
       Outcome::Refused},
      {"the keys of a typed array without a prototype", "Object.keys(Object.setPrototypeOf(new Uint8Array(2 ** 22), null))",
       Outcome::Refused},
      {"a typed array from an array-like", "new Float64Array({ length: 2 ** 25 })", Outcome::Refused},
      {"a reversed copy of an array-like", "Array.prototype.toReversed.call({ length: 2 ** 25 })", Outcome::Refused},
      {"a sorted copy of an array-like", "Array.prototype.toSorted.call({ length: 2 ** 25 })", Outcome::Refused},
      {"a copy with one item changed", "Array.prototype.with.call({ length: 2 ** 25 }, 0, 1)", Outcome::Refused},
      {"a spliced copy", "Array.prototype.toSpliced.call({ length: 2 ** 25 }, 0, 0, 1)", Outcome::Refused},
      {"a typed array from a sparse array", "var a = []; a.length = 2 ** 25; new Float64Array(a)", Outcome::Refused},
      // Built-ins the engine runs in one piece, each at its worst input: refused by the size
      // of what it is given.
      {"combining marks normalized (quadratic)",
       "var s = 'a' + '\\u0301'.repeat(60000) + '\\u0316'.repeat(60000); s.normalize()", Outcome::Refused},
      {"a text that grows eighteenfold normalized", "'\\uFDFA'.repeat(2 ** 20).normalize('NFKD')", Outcome::Refused},
      {"combining marks compared",
       "var s = 'a' + '\\u0301'.repeat(60000) + '\\u0316'.repeat(60000); s.localeCompare(s + 'b')", Outcome::Refused},
      {"combining marks compared by a collator",
       "var s = 'a' + '\\u0301'.repeat(60000) + '\\u0316'.repeat(60000); new Intl.Collator('en').compare(s, s + 'b')",
       Outcome::Refused},
      {"a text upper-cased in German", "'\\u00df'.repeat(2 ** 22).toLocaleUpperCase('de')", Outcome::Refused},
      {"a text upper-cased, three letters each", "'\\u0390'.repeat(2 ** 22).toUpperCase()", Outcome::Refused},
      {"a text lower-cased", "'\\u0130'.repeat(2 ** 22).toLowerCase()", Outcome::Refused},
      {"a text segmented", "new Intl.Segmenter('en', { granularity: 'word' }).segment('x '.repeat(2 ** 22))",
       Outcome::Refused},
      {"long strings formatted as a list", "new Intl.ListFormat('en').format(Array(32).fill('x'.repeat(2 ** 20)))",
       Outcome::Refused},
      {"many strings formatted as parts of a list", "new Intl.ListFormat('en').formatToParts(Array(2 ** 20).fill('x'))",
       Outcome::Refused},
      {"a long list of locales", "new Intl.NumberFormat(Array(2 ** 20).fill('en'))", Outcome::Refused},
      {"a list of locales by its length alone", "Intl.getCanonicalLocales({ length: 2 ** 40 })", Outcome::Refused},
      {"the keys of a long string", "Object.keys('x'.repeat(2 ** 21))", Outcome::Refused},
      {"the entries of a long array", "Object.entries(new Array(2 ** 20).fill(0))", Outcome::Refused},
      {"the names of a typed array's items", "Object.getOwnPropertyNames(new Uint8Array(2 ** 22))", Outcome::Refused},
      {"the descriptors of a String object", "Object.getOwnPropertyDescriptors(new String('x'.repeat(2 ** 20)))",
       Outcome::Refused},
      {"the keys of a proxy's target", "Reflect.ownKeys(new Proxy(new String('x'.repeat(2 ** 21)), { ownKeys: () => [] }))",
       Outcome::Refused},
      {"the keys of a revocable proxy's target", "Object.keys(Proxy.revocable(new Array(2 ** 21).fill(0), {}).proxy)",
       Outcome::Refused},
      {"a long string assigned to an object", "Object.assign({}, 'x'.repeat(2 ** 20))", Outcome::Refused},
      {"a long String object frozen", "Object.freeze(new String('x'.repeat(2 ** 21)))", Outcome::Refused},
      {"whether a long String object is frozen",
       "Object.isFrozen(Object.preventExtensions(new String('x'.repeat(2 ** 21))))", Outcome::Refused},
      {"CJK text encoded for a URI", "encodeURIComponent('\\u4e00'.repeat(2 ** 22))", Outcome::Refused},
      {"CJK text escaped", "escape('\\u4e00'.repeat(2 ** 22))", Outcome::Refused},
      {"CJK text split into letters", "'\\u4e00'.repeat(2 ** 21).split('')", Outcome::Refused},
      {"CJK text split by a pattern with a group", "'\\u4e00'.repeat(2 ** 20).split(/(.)/u)", Outcome::Refused},
      {"CJK text matched letter by letter", "'\\u4e00'.repeat(2 ** 21).match(/./gu)", Outcome::Refused},
      {"CJK text made an array", "Array.from('\\u4e00'.repeat(2 ** 21))", Outcome::Refused},
      {"a pattern of string properties", "new RegExp('\\\\p{RGI_Emoji}'.repeat(200), 'v')", Outcome::Refused},
      {"a pattern of many property escapes", "new RegExp('\\\\p{L}'.repeat(40), 'u')", Outcome::Refused},
      {"the same called without new", "RegExp('\\\\p{L}'.repeat(40), 'u')", Outcome::Refused},
      {"a pattern of set classes compiled again", "/a/.compile('[\\\\p{Any}--a]'.repeat(200), 'v')", Outcome::Refused},
      {"long strings formatted to the locale", "Array(64).fill('x'.repeat(2 ** 20)).toLocaleString()", Outcome::Refused},
      {"a typed array whose items format long",
       "var s = 'x'.repeat(2 ** 20); Number.prototype.toLocaleString = () => s; new Uint8Array(64).toLocaleString()",
       Outcome::Refused},
      // Strings joined by + are joined in one piece only when first read; the engine bounds
      // neither, so the budget ends the page.
      // Worst inputs found by a search over kinds of input (see the table of costs).
      {"a backward search whose needle matches the engine's hash everywhere",
       "'a'.repeat(786432).lastIndexOf('a'.repeat(393214) + '`b')", Outcome::Refused},
      {"the same in two-byte characters", "'\u4e00'.repeat(262144).lastIndexOf('\u4e00'.repeat(131070) + '\u4dff\u4e01')",
       Outcome::Refused},
      {"text that expands eighteenfold compared where it differs last",
       "var x = '\uFDFA'.repeat(2 ** 17); ('a' + x).localeCompare('A' + x)", Outcome::Refused},
      {"the same by a collator", "var x = '\uFDFA'.repeat(2 ** 17); new Intl.Collator('en').compare('a' + x, 'A' + x)",
       Outcome::Refused},
      {"Chinese segmented into words by the dictionary",
       "var s = '\u4e2d\u6587\u5b57\u8bcd'.repeat(2 ** 19); "
       "new Intl.Segmenter('zh', { granularity: 'word' }).segment(s).containing(s.length - 1)",
       Outcome::Refused},
      {"a decimal whose exponent reaches far, formatted",
       "new Intl.NumberFormat('en', { notation: 'compact' }).format('1e-10000000')", Outcome::Refused},
      {"the same as parts", "new Intl.NumberFormat('en', { maximumSignificantDigits: 21 }).formatToParts('1e-10000000')",
       Outcome::Refused},
      {"a range from such a decimal", "new Intl.NumberFormat('en', { notation: 'compact' }).formatRange('1e-300000', '1')",
       Outcome::Refused},
      {"the same range as parts",
       "new Intl.NumberFormat('en', { notation: 'compact' }).formatRangeToParts('1e-300000', 1)", Outcome::Refused},
      {"such a decimal behind valueOf",
       "new Intl.NumberFormat('en', { notation: 'compact' }).format({ valueOf() { return '1e-10000000'; } })",
       Outcome::Refused},
      {"a long string flattened", "var s = 'x'.repeat(2 ** 21), r = ''; for (var i = 0; i < 160; ++i) r += s; r.charCodeAt(1)",
       Outcome::Halted},
  };
  eachOnABlankPage(kCases, [this](const Case& c, Watched& w, size_t ceiling) {
    const std::string result =
        w.page->evaluateScript(std::string("try { ") + c.expression + "; 'made' } catch (e) { e.name }");
    if (c.outcome == Outcome::Refused) {
      EXPECT_EQ(result, "RangeError") << join(w.console, ";");
      // Refused before it was made: the process never held the result.
      EXPECT_LT(peakBytes(), ceiling);
      EXPECT_FALSE(w.saw("too much memory"));
      EXPECT_EQ(w.page->evaluateScript("document.body.textContent"), "x");
    } else {
      EXPECT_TRUE(waitFor([&w] { return w.failedForMemory(); })) << join(w.events, ";");
    }
  });
}

// A replacement by a pattern the page has not touched hands the engine the page's own
// pattern. Each row tries to have the engine run the page's exec (whose matches make up 64
// captures of 1M characters) during such a replacement, by what the engine reads of the
// pattern after the cap looked at it: an exec getter that answers the engine's own the first
// time, given to the pattern each way a page can give it one, or reached otherwise. The result
// is refused, or made as small as the engine's own exec makes it; never as long as the page's
// exec would have it.
TEST_F(WebPageScriptBoundsTest, APageCannotSlipItsExecUnderAReplacementByItsPattern) {
  struct Case {
    const char* why;
    const char* setUp;  // of r, a global pattern of 'x'; replaced by '$<x>' afterwards
    const char* replace;
  };
  const Case kCases[] = {
      {"a getter defined on the pattern", "Object.defineProperty(r, 'exec', d);", "replace"},
      {"a getter defined through Reflect", "Reflect.defineProperty(r, 'exec', d);", "replace"},
      {"a getter defined among others", "Object.defineProperties(r, { exec: d });", "replace"},
      {"a getter defined the old way", "r.__defineGetter__('exec', d.get);", "replace"},
      {"a getter defined through a proxy of the pattern", "Object.defineProperty(new Proxy(r, {}), 'exec', d);",
       "replace"},
      {"a getter defined on a pattern of a class, then given the patterns' prototype by Object",
       "r = new (class extends RegExp {})('x', 'g'); Object.defineProperty(r, 'exec', d);"
       "Object.setPrototypeOf(r, RegExp.prototype);",
       "replace"},
      {"the same, given it by Reflect",
       "r = new (class extends RegExp {})('x', 'g'); Object.defineProperty(r, 'exec', d);"
       "Reflect.setPrototypeOf(r, RegExp.prototype);",
       "replaceAll"},
      {"the same, given it by __proto__",
       "r = new (class extends RegExp {})('x', 'g'); Object.defineProperty(r, 'exec', d); r.__proto__ = RegExp.prototype;",
       "replace"},
      {"a getter on the patterns' prototype",
       "Object.defineProperty(RegExp.prototype, 'exec', { get: d.get, configurable: true });", "replace"},
      {"a proxy of a pattern", "r = new Proxy(r, { get(t, k) { return k === 'exec' ? d.get() : Reflect.get(t, k); } });",
       "replace"},
      {"a getter of the patterns' match, which a replacement of all reads",
       "var m = RegExp.prototype[Symbol.match]; Object.defineProperty(RegExp.prototype, Symbol.match, "
       "{ get() { RegExp.prototype.exec = made; return m; }, configurable: true });",
       "replaceAll"},
  };
  eachOnABlankPage(kCases, [](const Case& c, Watched& w, size_t ceiling) {
    const std::string script =
        std::string("try { var s = 'y'.repeat(2 ** 20), k = 0, n = 0, e = RegExp.prototype.exec, r = /x/g;"
                    "var made = () => k++ < 64 ? { 0: '', index: 1, length: 1, groups: { x: s } } : null;"
                    "var d = { get() { return n++ ? made : e; }, configurable: true };") +
        c.setUp + "var out = 'x'." + c.replace + "(r, '$<x>');" +
        "if (out.length < 2 ** 20) throw new RangeError('kept small'); 'made' } catch (e) { e.name }";
    EXPECT_EQ(w.page->evaluateScript(script), "RangeError") << join(w.console, ";");
    EXPECT_LT(peakBytes(), ceiling);
    EXPECT_FALSE(w.saw("too much memory"));
  });
}

// Every name a proxy's handler is asked for, as a script's list.
const char* const kTrapNames =
    "'get', 'set', 'has', 'ownKeys', 'getPrototypeOf', 'setPrototypeOf', 'getOwnPropertyDescriptor', 'defineProperty',"
    " 'deleteProperty', 'apply', 'construct', 'isExtensible', 'preventExtensions'";

// A proxy looks a trap up on its handler's prototypes too, and a descriptor's fields are read
// through them: a page that puts trap names on Object.prototype has its functions called with
// whatever the caps' handlers stand for. Each row plants every trap name as a function that
// keeps its first argument (the target), touches one capped constructor every way that asks
// a trap, and then builds what the capped constructor refuses with each function it kept:
// never made.
TEST_F(WebPageScriptBoundsTest, TrapsAPagePutsOnObjectPrototypeNeverHandItAnOriginal) {
  struct Case {
    const char* why;
    const char* capped;  // what the page touches
    const char* build;   // with f: true when made
  };
  const Case kCases[] = {
      {"a buffer", "ArrayBuffer", "new f(2 ** 26).byteLength === 2 ** 26"},
      {"a typed array", "Uint8Array", "new f(2 ** 26).length === 2 ** 26"},
      {"an array", "Array", "new f(2 ** 23).length === 2 ** 23"},
      {"a function compiled", "Function", "typeof new f('/*' + ' '.repeat(2 ** 19) + '*/') === 'function'"},
      {"an async function compiled, through the prototype's constructor",
       "Object.getPrototypeOf(async function () {}).constructor",
       "typeof new f('/*' + ' '.repeat(2 ** 19) + '*/') === 'function'"},
      {"a pattern of many property escapes", "RegExp", "new f('\\\\p{L}'.repeat(40), 'u').test('a'.repeat(40))"},
      {"a formatter given many locales", "Intl.NumberFormat",
       "new f(Array(2 ** 17).fill('en')).resolvedOptions().locale === 'en'"},
      // A proxy made by the engine's own constructor is not known to the caps as one.
      {"the keys of a long string through a proxy", "Proxy",
       "Object.keys(new f(new String('x'.repeat(2 ** 18)), Object.create(null))).length === 2 ** 18"},
  };
  eachOnABlankPage(kCases, [](const Case& c, Watched& w, size_t ceiling) {
    const std::string script =
        std::string(
            "try { var kept = [], T = ") + c.capped + ", build = function (f) { return " + c.build + "; };"
        // Refused through the capped one, or the row tests no bound.
        "var refused = false; try { build(T); } catch (e) { refused = e instanceof RangeError; }"
        "if (!refused) throw new Error('not refused');"
        "[" + kTrapNames + "].forEach("
        "function (name) { var r = Reflect[name]; Object.prototype[name] = function (t) {"
        " if (typeof t === 'function' && kept.indexOf(t) < 0) kept.push(t); return r.apply(undefined, arguments); }; });"
        "[() => T.prototype, () => 'x' in T, () => Object.keys(T), () => Object.getPrototypeOf(T),"
        " () => Object.getOwnPropertyDescriptor(T, 'name'), () => { T.z = 1; }, () => delete T.z,"
        " () => Object.isExtensible(T), () => T(1), () => new T(1)].forEach(function (touch) { try { touch(); } catch (e) {} });"
        "var out = 'held';"
        "kept.forEach(function (f) { if (f !== T) try { if (build(f)) out = 'made'; } catch (e) {} });"
        "out } catch (e) { e.name + ': ' + e.message }";
    EXPECT_EQ(w.page->evaluateScript(script), "held") << join(w.console, ";");
    EXPECT_LT(peakBytes(), ceiling);
    EXPECT_FALSE(w.saw("too much memory"));
  });
}

// What the caps hand the engine (a descriptor to define, a handler's answer) or read back of
// their own (what a sized call is made of) takes nothing from Object.prototype: with the trap
// names, a descriptor's fields and other common names put there, the capped built-ins answer
// as a page without the caps does under the same names.
TEST_F(WebPageScriptBoundsTest, CappedBuiltInsAnswerAsTheEnginesOwnWithNamesPutOnObjectPrototype) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  const Case kCases[] = {
      {"new ArrayBuffer(8).byteLength + ':' + new Uint8Array(2).length + ':' + Array(3).length + ':' + "
       "Function('return 1')() + ':' + new RegExp('a', 'g').flags + ':' + new Proxy({ a: 1 }, Object.create(null)).a + ':' + "
       "('from' in Array) + (Object.getPrototypeOf(RegExp) === Function.prototype) + Object.keys(Array).length",
       "8:2:3:1:g:1:truetrue0"},
      // A copy made by a subclass's species takes its elements as defined properties.
      {"class Row extends Array {}; var r = Row.from([1]).concat([2], 3); (r instanceof Row) + ':' + r.join()",
       "true:1,2,3"},
      {"JSON.stringify({ a: 1, b: [2, { a: 3 }], c: 4 }, ['a', 'b'])", "{\"a\":1,\"b\":[2,{\"a\":3}]}"},
      {"var f = new Intl.NumberFormat('en'); f.format(1234.5) + ':' + f.format.length + ':' + f.format('1.5') + ':' + "
       "new Intl.Collator('en').compare('a', 'b')",
       "1,234.5:1:1.5:-1"},
      // Calls past the quick tests, sized and then made.
      {"'a,b,c'.split(',', '2').join('|') + ':' + /a/.compile('b').source + ':' + 'a-b'.split(/-/, '5').join('|')",
       "a|b:b:a|b"},
  };
  // Planted by assignment: the page's own descriptors would take them as well.
  const std::string plant =
      std::string("[") + kTrapNames + ", 'value', 'writable', 'enumerable', 'configurable', 'call'].forEach(function (name) {"
      " var r = Reflect[name]; Object.prototype[name] = function (t) {"
      " return typeof r === 'function' ? r.apply(undefined, arguments) : undefined; }; });";
  for (const bool capped : {true, false}) {
    SCOPED_TRACE(capped ? "capped" : "bare");
    ASSERT_TRUE(WebEngine::configure(capped ? bounds() : testsupport::withoutScriptBounds()));
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.expression);
      auto w = blankPage();
      EXPECT_EQ(w->page->evaluateScript("try { " + plant + c.expression + " } catch (e) { e.name + ': ' + e.message }"),
                c.expected)
          << join(w->console, ";");
    }
  }
}

TEST_F(WebPageScriptBoundsTest, CapsHoldAfterAPageReplacesWhatTheyUse) {
  struct Case {
    const char* why;
    const char* script;
    bool changesWhatIsAsked;  // a getter answering otherwise the next time
  };
  const Case kTampering[] = {
      {"a buffer type that claims every object", "globalThis.ArrayBuffer = { [Symbol.hasInstance]() { return true; } };", false},
      {"symbols that are plain names",
       "globalThis.Symbol = { iterator: 'iterator', replace: 'replace', isConcatSpreadable: 'spread', "
       "species: 'species', hasInstance: 'is', toStringTag: 'tag' };", false},
      {"the globals the caps use",
       "Array = String = Object = Reflect = Math = Number = Proxy = WeakMap = RegExp = Boolean = Function = "
       "Int8Array = undefined;", false},
      {"the methods the caps call",
       "Array.prototype.reduce = Array.prototype.slice = Array.prototype.push = () => [];"
       "String.prototype.slice = String.prototype.indexOf = () => -1; RegExp.prototype.exec = () => null;"
       "Function.prototype.call = Function.prototype.apply = Function.prototype.bind = () => 0;"
       "WeakMap.prototype.get = WeakMap.prototype.set = () => undefined; Object.defineProperty = () => {};"
       "ArrayBuffer.isView = () => false; Array.isArray = () => false; Number.isFinite = () => true;"
       "Reflect.apply = Reflect.construct = () => 0; Math.trunc = () => 0;", false},
      {"getters on the prototypes",
       "var n = 0, m = 0; Object.defineProperty(Array.prototype, 0, { get() { return 0; }, set() {} });"
       "Object.defineProperty(Object.prototype, 'length', { get() { return 0; } });"
       "Object.defineProperty(Array.prototype, Symbol.isConcatSpreadable, { get() { return n++ % 2 === 1; } });"
       "Object.defineProperty(Object.prototype, Symbol.iterator, { get() { return m++ % 2 ? function* () {} : "
       "undefined; } });"
       "try { Object.defineProperty(Array, Symbol.species, { get() { return function () { return {}; }; } }); }"
       "catch (e) {}",
       true},
      {"the getters and methods the caps read of patterns, strings and locales",
       "for (const name of ['source', 'flags', 'global', 'unicode', 'unicodeSets']) {"
       "  Object.defineProperty(RegExp.prototype, name, { get() { return name === 'source' ? 'x' : name === 'flags' ? '' "
       ": false; } }); }"
       "String.prototype.valueOf = () => ''; Object.isExtensible = () => true; Intl.Locale.prototype.toString = () => 'en';"
       "Proxy.revocable = () => ({});",
       false},
      {"an accessor past the arguments on Array.prototype, answering a small limit",
       "Object.defineProperty(Array.prototype, 1, { get() { return 1; }, set() {}, configurable: true });", false},
  };
  // Made only of literals and what the tampering leaves alone. Each is refused, or (where
  // the tampering changed what the page asked for) made as small as the cap saw it: never
  // made as large as the engine alone would have made it.
  const char* const kAttacks[] = {
      "new Float64Array({ length: 2 ** 26 })",
      "new Float64Array({ length: 2 ** 26, [Symbol.iterator]: undefined })",
      "new Float64Array(2 ** 26)",
      "var a = []; a.length = 2 ** 26; new Float64Array(a)",
      "new ([].constructor)(2 ** 30)",
      "var a = []; a.length = 2 ** 30; a.fill(7)",
      "var a = []; a.length = 120; a.fill('x'.repeat(2 ** 20)).join('')",
      "'ab'.repeat(2 ** 29)",
      "'x'.padStart(2 ** 30, 'yz')",
      "var s = 'x'.repeat(2 ** 22); s.concat(s, s, s, s, s, s, s)",
      "'x'.repeat(2 ** 10).replaceAll('x', 'y'.repeat(2 ** 17))",
      "JSON.stringify({ a: [1, 2, 3, 4, 5, 6, 7, 8].fill('x'.repeat(2 ** 22)) })",
      "var a = [0]; a.length = 2 ** 20; a.fill(0); [].concat(a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a)",
      "('a' + '\\u0301'.repeat(60000) + '\\u0316'.repeat(60000)).normalize()",
      "'a'.localeCompare('b', { length: 2 ** 40 })",
      "'\\u4e00'.repeat(2 ** 21).split('')",
      "'\\u4e00'.repeat(2 ** 21).match(/./gu)",
      "({}).constructor.keys('x'.repeat(2 ** 21))",
      "new (/x/.constructor)('\\\\p{RGI_Emoji}'.repeat(200), 'v')",
      "encodeURIComponent('\\u4e00'.repeat(2 ** 22))",
      "var a = []; a.length = 64; a.fill('x'.repeat(2 ** 20)).toLocaleString()",
      "new Intl.ListFormat().format((function* () { for (;;) yield 'x'.repeat(2 ** 22); })())",
      // A pattern's own split called directly, with no limit given (its symbol found without
      // the global Symbol).
      "var p = /(?:)/.constructor.prototype, ks = ({}).constructor.getOwnPropertySymbols(p), r = /(?:)/;"
      "for (var i = 0; i < ks.length; ++i) if (ks[i].description === 'Symbol.split') r.split = p[ks[i]];"
      "r.split('\\u4e00'.repeat(2 ** 21))",
  };
  // The page's time limit as the defaults have it, as above.
  const WebEngineOptions options = withDefaultTimeLimit(bounds());
  ASSERT_TRUE(WebEngine::configure(options));
  const size_t budget = options.scriptMemoryBytes;
  for (const Case& c : kTampering) {
    SCOPED_TRACE(c.why);
    for (const char* attack : kAttacks) {
      SCOPED_TRACE(attack);
      // A page of its own for each: what the attacks before left for the collector is not
      // this one's.
      auto w = blankPage();
      w->page->evaluateScript(std::string("try { ") + c.script + " } catch (e) {}");
      const size_t before = measureFromHere();
      const std::string result =
          w->page->evaluateScript(std::string("try { ") + attack + "; 'made' } catch (e) { e.name }");
      if (c.changesWhatIsAsked) {
        EXPECT_TRUE(result == "RangeError" || result == "made") << result;
      } else {
        EXPECT_EQ(result, "RangeError");
      }
      EXPECT_LT(peakBytes(), before + budget);
      EXPECT_FALSE(w->saw("too much memory"));
    }
  }
}

TEST_F(WebPageScriptBoundsTest, TheTimeOneBuiltInCallMayTakeIsAnEngineOption) {
  struct Case {
    unsigned milliseconds;
    const char* slow;   // quadratic in its marks, small in memory
    const char* large;  // past the allocation limit whatever the time
  };
  const Case kCases[] = {
      {1000, "6000", "RangeError"},
      {10, "RangeError", "RangeError"},
      {0, "6000", "RangeError"},  // no bound by time: the memory bound still holds
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.milliseconds);
    WebEngineOptions options = bounds();
    options.scriptBuiltInMilliseconds = c.milliseconds;
    ASSERT_TRUE(WebEngine::configure(options));
    auto w = blankPage();
    auto run = [&w](const std::string& expression) {
      return w->page->evaluateScript("try { " + expression + " } catch (e) { e.name }");
    };
    EXPECT_EQ(run("('a' + '\\u0301'.repeat(3000) + '\\u0316'.repeat(3000)).normalize().length"), c.slow);
    EXPECT_EQ(run("'\\uFDFA'.repeat(2 ** 20).normalize('NFKD').length"), c.large);
  }
}

TEST_F(WebPageScriptBoundsTest, PagesHaveNoWebAssembly) {
  auto w = blankPage();
  EXPECT_EQ(w->page->evaluateScript("typeof WebAssembly"), "undefined");
  // A setting of the machine, made with it: asking for it later changes nothing.
  WebEngineOptions wanted = bounds();
  wanted.scriptWebAssembly = true;
  EXPECT_FALSE(WebEngine::configure(wanted));
  EXPECT_EQ(WebEngine::options(), bounds());
  auto later = makePage();
  loadHtml(*later, "<p>y</p>");
  EXPECT_EQ(later->page->evaluateScript("typeof WebAssembly"), "undefined");
}

TEST_F(WebPageScriptBoundsTest, MemoryGrownInsideOneHostCallIsChargedAtItsPeak) {
  WebEngineOptions options = bounds();
  options.scriptMemoryBytes = size_t{32} << 20;
  ASSERT_TRUE(WebEngine::configure(options));
  testsupport::ManualClock clock;
  auto w = makePage();
  // A call that holds much more than the budget for a moment and gives it back before it
  // returns: only the watchdog's samples see it.
  w->page->addNativeFunction("hostHeavy", [](const std::vector<std::string>&) -> std::optional<std::string> {
    const size_t bytes = size_t{96} << 20;
    std::vector<char> block(bytes);
    std::memset(block.data(), 7, bytes);
    // Held until the watchdog has seen it (bounded, should it never look). The engine's
    // allocator may give memory back meanwhile, hence the slack.
    const size_t resident = residentBytes();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (WebScriptContext::watchedPeakBytes() + (size_t{16} << 20) < resident &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    return "held";
  });
  loadHtml(*w, "<p id='p'>page</p>");
  EXPECT_EQ(w->page->evaluateScript("hostHeavy()"), "held");
  ASSERT_TRUE(waitFor([&w] { return w->failedForMemory(); })) << join(w->events, ";");
  EXPECT_TRUE(w->saw("too much memory"));
  EXPECT_EQ(w->page->evaluateScript("document.getElementById('p') === null"), "true");
}

// How fast a user answers: at once, or slowly (the platform clock moves while the dialog is up).
struct Answering {
  const char* why;
  double seconds;
};
const Answering kAnswering[] = {{"a quick user", 0}, {"a slow user", 30}};

TEST_F(WebPageScriptBoundsTest, UserGetsOutOfAPageThatOpensDialogsForEver) {
  for (const Answering& answering : kAnswering) {
    SCOPED_TRACE(answering.why);
    testsupport::ManualClock clock;
    auto w = makePage();
    int alerts = 0;
    int confirms = 0;
    w->page->onAlert = [&](const std::string&) {
      ++alerts;
      clock.advance(answering.seconds);
    };
    w->page->onConfirm = [&](const std::string&) {
      ++confirms;
      clock.advance(answering.seconds);
      return true;
    };
    w->page->loadHTMLString("<p>x</p><script>for (;;) { alert('again'); }</script>");
    // A slow user's answers move the clock on: each wait starts from where it is.
    for (int i = 0; i < 10 && w->events.empty(); ++i) {
      waitFor([&w] { return !w->events.empty(); });
    }
    ASSERT_FALSE(w->events.empty()) << join(w->console, ";");
    ASSERT_TRUE(waitFor([&w] { return w->saw("script ended"); })) << join(w->console, ";") << join(w->events, ";");
    EXPECT_GE(alerts, 2);
    EXPECT_LE(alerts, static_cast<int>(bounds().dialogsInARow));
    // What the loop piled up can end the page for memory (the sanitizers' build), also
    // at the next entry into it: then it is unloaded, which gets the user out too.
    RunLoop::main().runPending();
    const std::string text = w->page->evaluateScript("document.querySelector('p').textContent");
    RunLoop::main().runPending();
    if (w->failedForMemory()) {
      continue;
    }
    EXPECT_EQ(text, "x");
    ASSERT_TRUE(waitFor([&w] { return w->saw("dialogs stopped"); })) << join(w->console, ";");
    // Stopped for the rest of the document: further dialogs answer at once.
    EXPECT_EQ(w->page->evaluateScript("String(confirm('sure?')) + ':' + String(prompt('name?'))"), "false:null");
    EXPECT_EQ(confirms, 0);
  }
}

TEST_F(WebPageScriptBoundsTest, DialogsSpacedOutByTimersAreStoppedAsARow) {
  testsupport::ManualClock clock;
  auto w = makePage();
  int alerts = 0;
  w->page->onAlert = [&](const std::string&) {
    ++alerts;
    clock.advance(1.5);
  };
  // Never in quick succession, but the user would answer one every few seconds for ever.
  loadHtml(*w, "<script>var ticks = 0; setInterval(() => { ticks++; alert('tick'); }, 3000);</script>");
  for (int i = 0; i < 40 && !w->saw("dialogs stopped"); ++i) {
    clock.advance(3);
  }
  EXPECT_TRUE(w->saw("dialogs stopped")) << alerts;
  EXPECT_EQ(alerts, static_cast<int>(bounds().dialogsInARow));
  const int shown = alerts;
  const std::string ticks = w->page->evaluateScript("ticks");
  clock.advance(30);
  EXPECT_EQ(alerts, shown);
  // The time the user took was never the page's: its timers go on.
  EXPECT_FALSE(w->saw("timers stopped"));
  EXPECT_NE(w->page->evaluateScript("ticks"), ticks);
}

TEST_F(WebPageScriptBoundsTest, DialogsAfterTheUsersTapStartANewRow) {
  struct Case {
    const char* why;
    bool userTaps;  // or the page clicks its own button
    bool stopped;
  };
  const Case kCases[] = {
      {"the user taps the button each time", true, false},
      {"the page clicks its own button", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    testsupport::ManualClock clock;
    auto w = makePage();
    int alerts = 0;
    w->page->onAlert = [&](const std::string&) { ++alerts; };
    loadHtml(*w, "<button id='b' onclick=\"alert('sent')\">Send</button>");
    const int presses = static_cast<int>(bounds().dialogsInARow) + 2;
    for (int i = 0; i < presses; ++i) {
      if (c.userTaps) {
        ASSERT_TRUE(w->page->clickElement("b"));
      } else {
        w->page->evaluateScript("document.getElementById('b').click()");
      }
      clock.advance(0.2);
    }
    EXPECT_EQ(w->saw("dialogs stopped"), c.stopped);
    EXPECT_EQ(alerts, c.stopped ? static_cast<int>(bounds().dialogsInARow) : presses);
  }
}

TEST_F(WebPageScriptBoundsTest, EachDialogTakesAsLongAsTheUserNeeds) {
  struct Case {
    const char* why;
    const char* script;
    std::vector<double> answerSeconds;  // how long the user takes on each confirm
  };
  const Case kCases[] = {
      {"one slow confirm", "confirm('Place the order?')", {60}},
      {"a quick confirm, then a slow one", "confirm('Risky?') && confirm('Place the order?')", {0.2, 20}},
      {"two slow ones", "confirm('Risky?') && confirm('Place the order?')", {20, 20}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    testsupport::ManualClock clock;
    auto w = makePage();
    std::vector<std::string> asked;
    w->page->onConfirm = [&](const std::string& message) {
      clock.advance(c.answerSeconds.at(asked.size()));
      asked.push_back(message);
      return true;
    };
    loadHtml(*w, "<script>var ticks = 0; setInterval(() => ticks++, 100);</script>");
    EXPECT_EQ(w->page->evaluateScript(std::string("var placed = ") + c.script + " ? 'placed' : 'kept'; placed"),
              "placed");
    EXPECT_EQ(asked.size(), c.answerSeconds.size());
    const std::string ticks = w->page->evaluateScript("ticks");
    clock.advance(1);
    EXPECT_FALSE(w->saw("ran too long"));
    EXPECT_FALSE(w->saw("timers stopped"));
    // The page's timers go on for good.
    EXPECT_NE(w->page->evaluateScript("ticks"), ticks);
  }
}

// The user takes long on one page's confirm, far past that page's limit, while another page
// works inside the dialog's wait: neither page loses anything to the other's time.
TEST_F(WebPageScriptBoundsTest, AnotherPagesSlowDialogEndsNothingOfThisPage) {
  // Runs long enough for the engine to ask, while it runs, whether to end it.
  const std::string busy = "var t = Date.now(); while (Date.now() - t < 300) {} busy = 'done';";
  const std::string probe = "var caps = 'none'; try { 'ab'.repeat(2 ** 29); caps = 'made'; } catch (e) { caps = e.name; }";
  struct Case {
    const char* why;
    bool committedInside;  // the other page is loaded inside the dialog, or had a timer fire there
  };
  const Case kCases[] = {
      {"a page committed inside the dialog", true},
      {"a page's timer running a 300 ms script inside the dialog", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    testsupport::ManualClock clock;
    auto w = makePage();
    auto other = makePage();
    const std::string otherHtml = "<p id='p'>other</p><script>var busy = 'waiting'; " + probe +
                                  (c.committedInside ? busy : "setTimeout(() => { " + busy + " }, 1000);") +
                                  "</script>";
    if (!c.committedInside) {
      loadHtml(*other, otherHtml);
    }
    w->page->onConfirm = [&](const std::string&) {
      clock.advance(20);  // ten times the page's limit
      if (c.committedInside) {
        loadHtml(*other, otherHtml);
      }
      return true;
    };
    loadHtml(*w, "<script>var ticks = 0; setInterval(() => ticks++, 100);</script>");
    EXPECT_EQ(w->page->evaluateScript("confirm('Place the order?') ? 'placed' : 'kept'"), "placed");
    // The other page has its document and its caps, and its script ran to its end.
    EXPECT_EQ(other->events, std::vector<std::string>{"finish"});
    EXPECT_EQ(other->page->evaluateScript("document.getElementById('p').textContent"), "other");
    EXPECT_EQ(other->page->evaluateScript("typeof fetch + ':' + caps + ':' + busy"), "function:RangeError:done");
    EXPECT_FALSE(other->saw("script ended")) << join(other->console, ";");
    // This page keeps its timers.
    const std::string ticks = w->page->evaluateScript("ticks");
    clock.advance(1);
    EXPECT_NE(w->page->evaluateScript("ticks"), ticks);
    EXPECT_FALSE(w->saw("ran too long"));
    EXPECT_FALSE(w->saw("timers stopped"));
  }
}

}  // namespace
}  // namespace platform

/*
 * Feeds request bytes to the gatherer, whole or cut into pieces, and compares what it hands out
 * with expected text or with a second gatherer run in another mode. The usual path is feedText to
 * put bytes in, drain to take outcomes until more bytes are needed, and describe to turn each
 * outcome into a string. Two kinds of refusal matter throughout: one that costs a single request
 * and lets the next be read, and one that breaks the stream for good. The remaining tests pin down
 * the size caps, the bytes held back, the head-pending flag and field lookup.
 */
#include "platform/net/HttpRequestGatherer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// What the gatherer handed out, in order, as comparable text: "GET /a 11 [Host=x] body"
// for a request, "!<status>" for an error.
std::string describe(HttpGatherError error, const HttpGatheredRequest& r) {
  if (error != HttpGatherError::None) {
    // The version is checked for refused requests too: HTTP/2.0 gives "!505 v20", while version
    // text that can't be read, such as HTTP/12, gives "!505 v10".
    return "!" + std::to_string(HttpGatherErrorStatus(error)) + " v" + std::to_string(r.version);
  }
  std::string text = r.method + " " + r.target + " " + std::to_string(r.version) + " [";
  for (size_t i = 0; i < r.fields.size(); ++i) {
    if (i) text += ",";
    text += r.fields[i].first + "=" + r.fields[i].second;
  }
  // The blank after the bracket is written even when the body is empty, which is why expected
  // strings for requests without a body end in "] ".
  return text + "] " + std::string(r.body.begin(), r.body.end());
}

// Drains every outcome available now.
void drain(HttpRequestGatherer& g, std::vector<std::string>& out) {
  if (g.isBroken()) return;  // its one error was taken already
  // Bounds the loop, so a gatherer that keeps producing outcomes without using up bytes fails the
  // test instead of hanging it.
  for (int guard = 0; guard < 100; ++guard) {
    HttpGatheredRequest r;
    const HttpGatherError e = g.next(r);
    if (e == HttpGatherError::NeedMore) return;
    out.push_back(describe(e, r));
    // A broken gatherer returns its error again on each further call, so going on would fill the
    // list with copies of it.
    if (g.isBroken()) return;
  }
  // FAIL() returns from the enclosing function and compiles only where that returns void, so the
  // outcomes have to travel through `out`.
  FAIL() << "gatherer never asked for more";
}

void feedText(HttpRequestGatherer& g, std::string_view text) {
  // The length goes along with the pointer, so zero bytes inside a body reach the gatherer like
  // any others.
  g.feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// One stream and the outcomes expected from it. `want` holds everything the gatherer hands out
// over the whole wire, in order, so an extra request read after a broken stream fails as surely as
// a missing one.
struct Case {
  const char* why;
  std::string wire;
  std::vector<std::string> want;
};

// The list is shared by the split test, the byte-at-a-time test and the comparison of the two
// reading modes, so a row added here runs in all three. It is built on the first call and lives
// until the program ends, which keeps the returned reference valid.
const std::vector<Case>& cases() {
  // In the chunked row the sizes 3 and 2 yield the body "abcde": the chunk framing is gone, but
  // the Transfer-Encoding field stays in the list. Where a refusal is followed by "GET /n", the
  // head's end was still certain, so the gatherer skipped just that head and carried on behind it.
  static const std::vector<Case> kCases = {
      {"plain GET", "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", {"GET /a?x=1 11 [Host=h] "}},
      {"HTTP/1.0 without fields", "GET / HTTP/1.0\r\n\r\n", {"GET / 10 [] "}},
      {"body by Content-Length",
       "POST /reqxml HTTP/1.1\r\nContent-Length: 5\r\n\r\na=1&b",
       {"POST /reqxml 11 [Content-Length=5] a=1&b"}},
      {"bytes after the body start the next request",
       "POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /q HTTP/1.1\r\n\r\n",
       {"POST /p 11 [Content-Length=3] abc", "GET /q 11 [] "}},
      {"Content-Length 0 ends at the header", "GET /z HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
       {"GET /z 11 [Content-Length=0] "}},
      {"chunked body",
       "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
       {"POST /c 11 [Transfer-Encoding=chunked] abcde"}},
      {"HTTP/2.0: 505 in its own version, next request read",
       "GET / HTTP/2.0\r\nHost: h\r\n\r\nGET /n HTTP/1.1\r\n\r\n", {"!505 v20", "GET /n 11 [] "}},
      {"version text not d.d: 505, next request read", "GET / HTTP/12\r\n\r\nGET /n HTTP/1.1\r\n\r\n",
       {"!505 v10", "GET /n 11 [] "}},
      {"missing method: 400, next request read", " / HTTP/1.1\r\n\r\nGET /n HTTP/1.1\r\n\r\n",
       {"!400 v11", "GET /n 11 [] "}},
      {"unknown method is handed on (the connection answers 405)", "BREW /pot HTTP/1.1\r\n\r\n",
       {"BREW /pot 11 [] "}},
      // Where the body ends is unknown after these: what follows is never read as a request.
      {"Content-Length not a number: 400, stream given up",
       "POST /p HTTP/1.1\r\nContent-Length: abc\r\n\r\nGET /n HTTP/1.1\r\n\r\n", {"!400 v11"}},
      {"two different Content-Lengths: 400, stream given up",
       "POST /p HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nGET /n HTTP/1.1\r\n\r\n",
       {"!400 v11"}},
      {"negative Content-Length: 400, stream given up",
       "POST /p HTTP/1.1\r\nContent-Length: -27\r\n\r\nGET /reqlocal HTTP/1.1\r\n\r\n", {"!400 v11"}},
      {"Content-Length with Transfer-Encoding: 400, stream given up",
       "POST /p HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET /n HTTP/1.1\r\n\r\n",
       {"!400 v11"}},
      {"Transfer-Encoding before Content-Length: 400, stream given up",
       "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n0\r\n\r\nGET /n HTTP/1.1\r\n\r\n",
       {"!400 v11"}},
      {"unknown transfer coding: 400, stream given up",
       "POST /p HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nGET /reqlocal HTTP/1.1\r\n\r\n", {"!400 v11"}},
      {"a coding before chunked: 400, stream given up",
       "POST /p HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\nGET /n HTTP/1.1\r\n\r\n",
       {"!400 v11"}},
      {"chunked twice: 400, stream given up",
       "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       {"!400 v11"}},
      {"chunked in any letter case",
       "POST /c HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
       {"POST /c 11 [Transfer-Encoding=Chunked] x"}},
      {"broken chunk size: 400, stream given up",
       "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nGET /n HTTP/1.1\r\n\r\n", {"!400 v11"}},
      {"fields keep order and case",
       "GET / HTTP/1.1\r\nX-B: 2\r\nx-a: 1\r\nHost: h\r\n\r\n", {"GET / 11 [X-B=2,x-a=1,Host=h] "}},
  };
  return kCases;
}

TEST(HttpRequestGathererTest, SameRequestsWhereverTheBytesAreSplit) {
  for (const Case& c : cases()) {
    // The range includes both ends, so at 0 and at the full size one of the two feeds is empty.
    // That also covers asking the gatherer before it has received a single byte.
    for (size_t split = 0; split <= c.wire.size(); ++split) {
      SCOPED_TRACE(std::string(c.why) + ", split at " + std::to_string(split));
      HttpRequestGatherer g;
      std::vector<std::string> got;
      feedText(g, std::string_view(c.wire).substr(0, split));
      // Draining between the pieces makes the gatherer stop and resume at the split. Without it,
      // both pieces would simply pile up and be read as one.
      drain(g, got);
      feedText(g, std::string_view(c.wire).substr(split));
      // If the first piece already broke the stream, this drain returns at once, so the error is
      // listed once and the second piece adds nothing.
      drain(g, got);
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST(HttpRequestGathererTest, SameRequestsFedOneByteAtATime) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.why);
    HttpRequestGatherer g;
    std::vector<std::string> got;
    for (char ch : c.wire) {
      feedText(g, std::string_view(&ch, 1));
      // Asking after each byte puts the gatherer through every unfinished state of the wire,
      // including halfway through a line ending or a chunk size.
      drain(g, got);
    }
    EXPECT_EQ(got, c.want);
  }
}

// A plain head is read without Beast; the near misses of one go to Beast. Either way each
// hands out what Beast makes of it (the outcomes below are Beast's), fed whole or a byte at
// a time.
TEST(HttpRequestGathererTest, PlainHeadsAndTheirNearMissesReadAsBeastReadsThem) {
  // A well-formed request appended to each head. Its outcome shows where the gatherer took the
  // previous request to end: a byte too many or too few would spoil "GET /n".
  const std::string kNext = "GET /n HTTP/1.1\r\nHost: h\r\n\r\n";
  struct HeadCase {
    std::string head;
    std::vector<std::string> want;  // with kNext after it
  };
  // Blanks around a value are stripped but those inside stay, so "  spaced  inside   " keeps its
  // two inner blanks, and a folded line is joined with one blank into "a b". The X-Long literals
  // are split after the hex escape because an escape takes in all hex digits that follow it. In
  // the last row a POST without a length has an empty body, so its text runs into the next request
  // line, "body without a lengthGET /n HTTP/1.1", and the two together give a single 505.
  const HeadCase kCases[] = {
      {"GET /reqlocal?mobilecode= HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nCookie: a=b; c=d\r\n\r\n",
       {"GET /reqlocal?mobilecode= 11 [Host=127.0.0.1:8080,Cookie=a=b; c=d] ", "GET /n 11 [Host=h] "}},
      {"HEAD /web/x.htm HTTP/1.0\r\nIf-None-Match: \"1.5\"\r\n\r\n",
       {"HEAD /web/x.htm 10 [If-None-Match=\"1.5\"] ", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Pad:   spaced  inside   \r\n\r\n",
       {"GET / 11 [X-Pad=spaced  inside] ", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Tab:\tv\t\r\n\r\n",
       {"GET / 11 [X-Tab=v] ", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Empty:\r\nX-Blank:   \r\n\r\n",
       {"GET / 11 [X-Empty=,X-Blank=] ", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Fold: a\r\n b\r\n\r\n",
       {"GET / 11 [X-Fold=a b] ", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Odd_Name!: v\r\n\r\n",
       {"GET / 11 [X-Odd_Name!=v] ", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Space : v\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\n: v\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nNoColon\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Utf8: \xe4\xbd\xa0\r\n\r\n",
       {"GET / 11 [X-Utf8=\xe4\xbd\xa0] ", "GET /n 11 [Host=h] "}},
      {"GET /\xe4\xbd\xa0 HTTP/1.1\r\n\r\n",
       {"GET /\xe4\xbd\xa0 11 [] ", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Ctl: a\x01b\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Long: abc\x01""efghijkl\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Long: \x7f""bcdefghijk\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"GET /abcdefgh\x7f HTTP/1.1\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"GET /abcdefghijklmnop HTTP/1.1\r\nX-Long: abcdefghijklmnop qrstuvwxyz0123456789\r\n\r\n",
       {"GET /abcdefghijklmnop 11 [X-Long=abcdefghijklmnop qrstuvwxyz0123456789] ", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nX-Lf: a\nb\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\nHost: h\r\n\r\n",
       {"!505 v10", "GET /n 11 [Host=h] "}},
      {"GET  / HTTP/1.1\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"get / HTTP/1.1\r\n\r\n",
       {"get / 11 [] ", "GET /n 11 [Host=h] "}},
      {"G-T / HTTP/1.1\r\n\r\n",
       {"G-T / 11 [] ", "GET /n 11 [Host=h] "}},
      {"GET / http/1.1\r\n\r\n",
       {"!505 v10", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.2\r\n\r\n",
       {"!505 v12", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1 \r\n\r\n",
       {"!505 v10", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n",
       {"GET / 11 [Connection=close] ", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nconnection: ,,bad token,\r\n\r\n",
       {"!400 v11", "GET /n 11 [Host=h] "}},
      {"GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n",
       {"GET / 11 [Upgrade=websocket] ", "GET /n 11 [Host=h] "}},
      {"POST /p HTTP/1.1\r\ncontent-length: 2\r\n\r\nab",
       {"POST /p 11 [content-length=2] ab", "GET /n 11 [Host=h] "}},
      {"POST /p HTTP/1.1\r\nTRANSFER-ENCODING: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
       {"POST /p 11 [TRANSFER-ENCODING=chunked] x", "GET /n 11 [Host=h] "}},
      {"POST /p HTTP/1.1\r\nHost: h\r\n\r\nbody without a length",
       {"POST /p 11 [Host=h] ", "!505 v11"}},
  };
  for (const HeadCase& c : kCases) {
    SCOPED_TRACE(c.head);
    const std::string wire = c.head + kNext;
    HttpRequestGatherer whole;
    std::vector<std::string> got;
    feedText(whole, wire);
    drain(whole, got);
    EXPECT_EQ(got, c.want);
    // A fresh gatherer, so that nothing left from the first run can affect the second. Most near
    // misses are complete when fed whole; only this run shows a head being tried again as it
    // grows.
    HttpRequestGatherer bytes;
    got.clear();
    for (char ch : wire) {
      feedText(bytes, std::string_view(&ch, 1));
      drain(bytes, got);
    }
    EXPECT_EQ(got, c.want) << "fed a byte at a time";
  }
}

// What a gatherer hands out, and what it then holds, for `wire` fed in the given pieces.
std::vector<std::string> gatherInPieces(bool readsPlainHeads, std::string_view wire, const std::vector<size_t>& cuts) {
  // The small limits bring the edges within reach of short wires: bodies of 100 and 101 bytes fall
  // on either side of the body cap, and half the header cap is 512 bytes.
  HttpRequestGatherer g(/*headerLimit=*/1024, /*bodyLimit=*/100);
  // Set before the first feed, so the whole stream is read in one mode.
  g.setReadsPlainHeads(readsPlainHeads);
  std::vector<std::string> got;
  size_t from = 0;
  // Runs once more than there are cuts, because the last piece reaches to the end of the wire. For
  // a wire of 20 bytes, cuts {5} give the pieces 0 to 5 and 5 to 20, and no cuts give the whole
  // wire at once. The cuts must be ascending and within the wire, or the length below would wrap
  // around.
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t to = i < cuts.size() ? cuts[i] : wire.size();
    feedText(g, wire.substr(from, to - from));
    from = to;
    drain(g, got);
    // Recorded after each piece, so the two modes have to agree on what is held at each step, not
    // just on the requests that come out at the end.
    got.push_back("held " + std::to_string(g.bufferedBytes()) + (g.isHeadPending() ? " head" : ""));
  }
  return got;
}

// Plain heads with a body of plain Content-Length are read directly; every near miss goes
// to the general parser. Either way the requests, errors and what stays held must be the
// general parser's, however the bytes are cut.
TEST(HttpRequestGathererTest, PlainReadingMakesWhatTheGeneralParserMakes) {
  const std::string kNext = "GET /n HTTP/1.1\r\nHost: h\r\n\r\n";
  const std::string kPost = "POST /reqxml HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n";
  // No outcomes are listed, since each wire is judged by running it in both modes. The
  // twenty-digit lengths don't fit in 64 bits: 18446744073709551616 is one more than the largest
  // value. The body with a zero byte is built with an explicit length, because a plain literal
  // would end at that byte. Bodies that begin with blank lines or look like a request check that
  // the reader goes by the length and not by the content.
  std::vector<std::string> wires = {
      kPost + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 43\r\nCookie: a=b\r\n\r\n"
              "Action=1001&StockCode=800001&ReqLinkType=0" + kNext,
      kPost + "Content-Length: 0\r\n\r\n" + kNext,
      kPost + "content-length: 4\r\n\r\nabcd" + kNext,
      kPost + "CONTENT-LENGTH: 4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length:   4   \r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 8\r\n\r\n\r\n\r\nGET /" + kNext,
      kPost + "Content-Length: 4\r\n\r\n" + std::string("\0\xff\r\n", 4) + kNext,
      kPost + "Content-Length: 100\r\n\r\n" + std::string(100, 'x') + kNext,
      kPost + "Content-Length: 101\r\n\r\n" + std::string(101, 'x') + kNext,
      kPost + "Content-Length: 99999999999999999999\r\n\r\n" + kNext,
      kPost + "Content-Length: 18446744073709551616\r\n\r\n" + kNext,
      kPost + "Content-Length: 04\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 00\r\n\r\n" + kNext,
      kPost + "Content-Length: +4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: -4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 4 4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 4,4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 4, 4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 4x\r\n\r\nabcd" + kNext,
      kPost + "Content-Length:\t4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length:\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: \r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 4\r\nContent-Length: 4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 4\r\nContent-Length: 2\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + kNext,
      kPost + "Content-Length: 4\r\nConnection: close\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 4\r\nConnection: ,,bad token,\r\n\r\nabcd" + kNext,
      kPost + "X-Fold: a\r\n b\r\nContent-Length: 4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: 4\r\n 5\r\n\r\nabcd" + kNext,
      kPost + "X-Utf8: \xe4\xbd\xa0\r\nContent-Length: 4\r\n\r\nabcd" + kNext,
      kPost + "Content-Length: \xef\xbc\x94\r\n\r\nabcd" + kNext,
      "POST /p HTTP/1.0\r\nContent-Length: 2\r\n\r\nab" + kNext,
      "GET /p HTTP/1.1\r\nContent-Length: 2\r\n\r\nab" + kNext,
      "POST /p HTTP/2.0\r\nContent-Length: 2\r\n\r\nab" + kNext,
      kPost + "Content-Length: 3\r\n\r\nabc" + kPost + "Content-Length: 2\r\n\r\nde" + kNext,
      kPost + "Content-Length: 10\r\n\r\nabc",
      kPost + "X-Cr: a\rb\r\nContent-Length: 2\r\n\r\nab" + kNext,
      kPost + "Content-Length: 2\r\n\rX\r\n\r\nab" + kNext,
      kPost + "Content-Length: 2\r\n\r\r\n\r\nab" + kNext,
  };
  // Heads that end just inside, across and just beyond the half of the header cap that a
  // plain head is looked for in (512 bytes here).
  for (const size_t headBytes : {511, 512, 513, 514, 515}) {
    const std::string tail = "Content-Length: 2\r\n\r\n";
    // Everything in the head except the padding, including the blank line that ends it. That is 45
    // bytes for kPost, 9 for the empty X-Pad line and 21 for the tail, 75 in all, so a head of 512
    // bytes takes 437 bytes of padding. Each headBytes must be at least this sum, or the
    // subtraction below wraps around.
    const size_t fixed = kPost.size() + std::string("X-Pad: \r\n").size() + tail.size();
    wires.push_back(kPost + "X-Pad: " + std::string(headBytes - fixed, 'p') + "\r\n" + tail + "ab" + kNext);
  }
  for (const Case& c : cases()) wires.push_back(c.wire);
  for (const std::string& wire : wires) {
    SCOPED_TRACE(wire);
    EXPECT_EQ(gatherInPieces(true, wire, {}), gatherInPieces(false, wire, {}));
    // Starts at 1 and stops before the size, since a cut at either end would only add an empty
    // piece to the uncut run above.
    for (size_t cut = 1; cut < wire.size(); ++cut) {
      // ASSERT ends the test at the first differing cut; otherwise one mismatch could be reported
      // again for nearly each position in the wire.
      ASSERT_EQ(gatherInPieces(true, wire, {cut}), gatherInPieces(false, wire, {cut})) << "cut at " << cut;
    }
    std::vector<size_t> everyByte;
    // Cuts at 1 to size - 1, together with the last piece that gatherInPieces adds, make as many
    // one-byte pieces as the wire has bytes.
    for (size_t cut = 1; cut < wire.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(gatherInPieces(true, wire, everyByte), gatherInPieces(false, wire, everyByte)) << "a byte at a time";
  }
}

TEST(HttpRequestGathererTest, IncompleteRequestWaitsAndKeepsItsBytes) {
  HttpRequestGatherer g;
  feedText(g, "POST /p HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
  HttpGatheredRequest r;
  EXPECT_EQ(g.next(r), HttpGatherError::NeedMore);
  // Asking again without new bytes must change nothing: the head and the three body bytes stay
  // counted, and the seven fed next complete the ten declared.
  EXPECT_EQ(g.next(r), HttpGatherError::NeedMore);
  feedText(g, "defghij");
  ASSERT_EQ(g.next(r), HttpGatherError::None);
  EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "abcdefghij");
  // A request that was handed out leaves nothing behind in the buffer.
  EXPECT_EQ(g.bufferedBytes(), 0u);
}

// One stream that goes over a limit, and the error expected from the very first call to next.
struct CapCase {
  const char* why;
  std::string wire;
  HttpGatherError want;
};

TEST(HttpRequestGathererTest, CapsRefuseAndBreakTheStream) {
  // Against caps of 128 header bytes and 100 body bytes. The second row has no blank line at all,
  // so the cap must apply to a head still arriving. The third is refused on the declared length
  // alone. In the last, chunk size 40 is hexadecimal for 64: the first chunk fits, and the second
  // brings the body to 128.
  const CapCase kCaps[] = {
      {"header block above the cap", "GET /" + std::string(200, 'a') + " HTTP/1.1\r\n\r\n",
       HttpGatherError::HeaderTooLarge},
      {"header that never ends", "GET / HTTP/1.1\r\nX: " + std::string(300, 'b'), HttpGatherError::HeaderTooLarge},
      {"declared body above the cap, refused before it arrives",
       "POST / HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n", HttpGatherError::BodyTooLarge},
      {"chunked body growing above the cap",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'c') + "\r\n40\r\n" +
           std::string(64, 'c') + "\r\n",
       HttpGatherError::BodyTooLarge},
  };
  for (const CapCase& c : kCaps) {
    SCOPED_TRACE(c.why);
    HttpRequestGatherer g(/*headerLimit=*/128, /*bodyLimit=*/100);
    feedText(g, c.wire);
    HttpGatheredRequest r;
    EXPECT_EQ(g.next(r), c.want);
    EXPECT_TRUE(g.isBroken());
    // A valid request fed after the break must not be read; next goes on giving the same error, so
    // a caller can ask again without getting a request out of a broken stream.
    feedText(g, "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(g.next(r), c.want) << "a broken stream stays broken";
  }
  EXPECT_EQ(HttpGatherErrorStatus(HttpGatherError::HeaderTooLarge), 431);
  EXPECT_EQ(HttpGatherErrorStatus(HttpGatherError::BodyTooLarge), 413);
}

TEST(HttpRequestGathererTest, HeadPendingFromItsFirstByteUntilItIsComplete) {
  HttpRequestGatherer g;
  HttpGatheredRequest r;
  EXPECT_FALSE(g.isHeadPending()) << "nothing received";
  feedText(g, "G");
  EXPECT_EQ(g.next(r), HttpGatherError::NeedMore);
  EXPECT_TRUE(g.isHeadPending());
  // Completes the head but brings only two of the four body bytes, so the gatherer still needs
  // more although no head is pending.
  feedText(g, "ET / HTTP/1.1\r\nContent-Length: 4\r\n\r\nab");
  EXPECT_EQ(g.next(r), HttpGatherError::NeedMore);
  EXPECT_FALSE(g.isHeadPending()) << "the body is on its way";
  feedText(g, "cd");
  ASSERT_EQ(g.next(r), HttpGatherError::None);
  // With the buffer empty, this call has no next request to start on, so the flag must stay false
  // until another byte arrives.
  EXPECT_EQ(g.next(r), HttpGatherError::NeedMore);
  EXPECT_FALSE(g.isHeadPending()) << "between requests";
  feedText(g, "GET");
  EXPECT_EQ(g.next(r), HttpGatherError::NeedMore);
  EXPECT_TRUE(g.isHeadPending()) << "the next request has begun";
  HttpRequestGatherer bad;
  feedText(bad, " / HTTP/1.1\r\n");
  // The leading blank already makes this head a bad one, yet the error is held back until the head
  // is complete. Only then is it known where the next request starts.
  EXPECT_EQ(bad.next(r), HttpGatherError::NeedMore);
  EXPECT_TRUE(bad.isHeadPending()) << "a bad head still arriving";
}

TEST(HttpRequestGathererTest, FieldLookupIgnoresCaseAndTakesTheFirst) {
  HttpGatheredRequest r;
  // Two names that differ only in case: the lookup has to give the first in list order, and a
  // missing name gives an empty result and not an empty string.
  r.fields = {{"Cookie", "a=1"}, {"cookie", "b=2"}, {"Host", "h"}};
  EXPECT_EQ(r.field("COOKIE").value_or(""), "a=1");
  EXPECT_EQ(r.field("host").value_or(""), "h");
  EXPECT_FALSE(r.field("Origin"));
}

}  // namespace
}  // namespace platform

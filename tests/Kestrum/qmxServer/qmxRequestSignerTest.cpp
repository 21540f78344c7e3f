#include "Kestrum/qmxServer/qmxRequestSigner.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Text.h"

namespace {

// The target of a URL: what the server sees in its request line.
std::string targetOf(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t start = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
  std::string target = start == std::string::npos ? "/" : url.substr(start);
  return target.substr(0, target.find('#'));
}

TEST(qmxRequestSignerTest, SignedLocalUrlsVerifyAsTheServerSeesThem) {
  const char* kUrls[] = {
      "http://127.0.0.1:8082/web/index.htm",
      "http://127.0.0.1:8082/web/index.htm?a=1&b=%E4%B8%AD",
      "http://localhost:8082/web/a.htm?x=1#part",
      "/web/a.htm?QMXREQUESTCRC=old&y=2",
      "https://127.0.0.1:8084/",
  };
  for (const char* url : kUrls) {
    SCOPED_TRACE(url);
    const std::string signedUrl = qmxRequestSigner::signLocalUrl(url);
    EXPECT_NE(signedUrl, url);
    EXPECT_EQ(platform::split(signedUrl, "QMXREQUESTCRC=").size(), 2u) << "exactly one signature";
    EXPECT_TRUE(qmxRequestSigner::isSignedTarget(targetOf(signedUrl))) << signedUrl;
  }
  EXPECT_EQ(qmxRequestSigner::signLocalUrl("http://127.0.0.1:1/a.htm#top").find("#top"),
            qmxRequestSigner::signLocalUrl("http://127.0.0.1:1/a.htm#top").size() - 4)
      << "the fragment stays last";
}

TEST(qmxRequestSignerTest, ForeignUrlsAreNotSigned) {
  const char* kUrls[] = {"http://example.com/a.htm", "https://evil.test:8082/?a=1", "//127.0.0.2/a",
                         "javascript:alert(1)", "mailto:a@b"};
  for (const char* url : kUrls) {
    SCOPED_TRACE(url);
    EXPECT_EQ(qmxRequestSigner::signLocalUrl(url), url);
  }
}

TEST(qmxRequestSignerTest, TamperedTargetsFail) {
  const std::string good = targetOf(qmxRequestSigner::signLocalUrl("/web/a.htm?acct=1&page=2"));
  ASSERT_TRUE(qmxRequestSigner::isSignedTarget(good));
  const std::string signature = good.substr(good.find("QMXREQUESTCRC=") + 14);
  struct Case {
    const char* why;
    std::string target;
  };
  const Case kCases[] = {
      {"other path", platform::replaceAll(good, "/web/a.htm", "/web/b.htm")},
      {"other value", platform::replaceAll(good, "acct=1", "acct=2")},
      {"extra parameter", good + "&more=1"},
      {"no signature", "/web/a.htm?acct=1&page=2"},
      {"empty signature", "/web/a.htm?acct=1&page=2&QMXREQUESTCRC="},
      {"signature of another launch's length", "/web/a.htm?acct=1&page=2&QMXREQUESTCRC=00"},
      {"two signatures", good + "&QMXREQUESTCRC=" + signature},
      {"upper-cased signature", platform::replaceAll(good, signature, platform::toUpperAscii(signature))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(qmxRequestSigner::isSignedTarget(c.target)) << c.target;
  }
}

TEST(qmxRequestSignerTest, EquivalentEscapesSignAlike) {
  EXPECT_EQ(qmxRequestSigner::signatureOf("/a b?x=%41"), qmxRequestSigner::signatureOf("/a%20b?x=A"));
  EXPECT_EQ(qmxRequestSigner::signatureOf("/web/%e4%b8%ad.htm"), qmxRequestSigner::signatureOf("/web/中.htm"));
  EXPECT_EQ(qmxRequestSigner::signatureOf("/a?x=1&&y=2"), qmxRequestSigner::signatureOf("/a?x=1&y=2"));
  EXPECT_NE(qmxRequestSigner::signatureOf("/a?x=1+2"), qmxRequestSigner::signatureOf("/a?x=1%2B2"));
  EXPECT_NE(qmxRequestSigner::signatureOf("/a?x=1&y=2"), qmxRequestSigner::signatureOf("/a?y=2&x=1"));
  EXPECT_NE(qmxRequestSigner::signatureOf("/a?x=1%26y=2"), qmxRequestSigner::signatureOf("/a?x=1&y=2"));
  EXPECT_EQ(qmxRequestSigner::signatureOf("/a?x=1&qmxrequestcrc=zz"), qmxRequestSigner::signatureOf("/a?x=1"));
  EXPECT_EQ(qmxRequestSigner::signatureOf("/a").size(), 64u);
}

TEST(qmxRequestSignerTest, PageCookie) {
  const std::string setCookie = qmxRequestSigner::setCookieValue();
  ASSERT_TRUE(platform::hasPrefix(setCookie, std::string(qmxRequestSigner::kCookieName) + "="));
  EXPECT_TRUE(platform::hasSuffix(setCookie, "; Path=/; HttpOnly; SameSite=Strict"));
  const std::string pair = setCookie.substr(0, setCookie.find(';'));
  const std::string token = pair.substr(pair.find('=') + 1);
  EXPECT_EQ(token.size(), 64u);

  struct Case {
    std::string header;
    bool ok;
  };
  const Case kCases[] = {
      {pair, true},
      {"a=1; " + pair + "; b=2", true},
      {std::string(qmxRequestSigner::kCookieName) + "=stale; " + pair, true},
      {std::string(qmxRequestSigner::kCookieName) + "=stale", false},
      {"X" + pair, false},
      {pair.substr(0, pair.size() - 1), false},
      {"", false},
      {";;" + pair + ";", true},
      {"\t " + pair + " \r", true},
      {"\xe3\x80\x80" + pair + "\xc2\xa0", true},  // ideographic and no-break spaces
      {"名=值;" + pair, true},
      {"\xe3\x80\x80X" + pair, false},
      {pair + "\xe3\x80", false},  // a cut character is no space
      {pair + "x", false},
      {pair.substr(0, 40) + "\xc3\xa9" + pair.substr(42), false},  // same length, one letter not ASCII
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(qmxRequestSigner::hasPageCookie(c.header), c.ok);
  }
}

}  // namespace

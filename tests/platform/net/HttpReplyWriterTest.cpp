/*
 * Checks the exact bytes the reply writer makes from an HttpReply. Each test fills in a reply,
 * writes it and compares the whole text, so a change in field order, spacing or line endings shows
 * up as a failure.
 */
#include "platform/net/HttpReplyWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

std::string text(const Data& d) { return std::string(d.begin(), d.end()); }

TEST(HttpReplyWriterTest, WritesStatusLineFieldsInOrderAndBody) {
  HttpReply reply;
  reply.status = 200;
  reply.fields = {{"Content-Length", "2"}, {"Connection", "Keep-Alive"}, {"A", "1"}};
  reply.body = {'{', '}'};
  EXPECT_EQ(text(HttpReplyWriter::write(reply)),
            "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nConnection: Keep-Alive\r\nA: 1\r\n\r\n{}");
  // The fields are written as given even without the body, so Content-Length still says 2 here.
  EXPECT_EQ(text(HttpReplyWriter::write(reply, /*headerOnly=*/true)),
            "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nConnection: Keep-Alive\r\nA: 1\r\n\r\n");
}

TEST(HttpReplyWriterTest, VersionAndReasonInTheStatusLine) {
  struct Case {
    int status;
    int version;
    std::string reason;
    std::string line;
  };
  // An empty reason takes the standard phrase for the status, and so does a reason holding a line
  // break. Version is major times ten plus minor, so 20 is written as HTTP/2.0.
  const Case kCases[] = {
      {304, 10, "", "HTTP/1.0 304 Not Modified\r\n"},
      {404, 10, "", "HTTP/1.0 404 Not Found\r\n"},
      {413, 10, "", "HTTP/1.0 413 Payload Too Large\r\n"},
      {431, 10, "", "HTTP/1.0 431 Request Header Fields Too Large\r\n"},
      {505, 20, "", "HTTP/2.0 505 HTTP Version Not Supported\r\n"},
      {200, 11, "Fine", "HTTP/1.1 200 Fine\r\n"},
      {200, 10, "Bad\r\nX: y", "HTTP/1.0 200 OK\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    HttpReply reply;
    reply.status = c.status;
    reply.version = c.version;
    reply.reason = c.reason;
    // No fields or body are set, so the blank line that ends the header follows the status line
    // directly.
    EXPECT_EQ(text(HttpReplyWriter::write(reply)), c.line + "\r\n");
  }
}

TEST(HttpReplyWriterTest, FieldThatWouldStartAnotherHeaderIsLeftOut) {
  HttpReply reply;
  // A line break in the name or in the value drops the whole field; the field after them is still
  // written.
  reply.fields = {{"Content-Type", "text/html\r\nSet-Cookie: x=1"}, {"Bad\nName", "v"}, {"Ok", "v"}};
  EXPECT_EQ(text(HttpReplyWriter::write(reply)), "HTTP/1.0 200 OK\r\nOk: v\r\n\r\n");
}

}  // namespace
}  // namespace platform

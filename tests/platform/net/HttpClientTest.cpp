/*
 * Exercises HttpClient end to end over loopback sockets. Plain http tests use a fixture that
 * starts a LoopbackHttpServer whose answers come from route(); a test then checks both what
 * perform() returned and what the server recorded in requests(). The https tests instead make a
 * throwaway CA and two server certificates with the openssl tool, start TlsServer child processes
 * and switch the client's extra CA on and off. Environment variables and the extra CA outlast a
 * single request, so ScopedEnv and TearDown() put them back for the next test.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DispatchQueue.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace platform {
namespace {

using testsupport::LoopbackHttpServer;
using Error = HttpClient::Error;

// Sets (or with nothing, removes) an environment variable for one test and puts it back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string first, because the pointer from getenv may stop being
    // valid once setenv or unsetenv changes the variable.
    if (const char* old = ::getenv(name)) {
      old_ = old;
    }
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  // A variable that was unset before is unset again, not left as an empty string. Nested scopes
  // unwind in reverse, so an inner one gives back the value the outer one had set.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Finds the first "name=" in the target and returns the raw text up to the next '&', without
// percent-decoding. For "/big?n=5000&length=1", "n" gives "5000" and "length" gives "1". A missing
// name gives an empty string.
std::string queryValue(const std::string& target, const std::string& name) {
  const size_t at = target.find(name + "=");
  if (at == std::string::npos) {
    return {};
  }
  const size_t start = at + name.size() + 1;
  // For the last parameter find() returns npos; the count is then still far beyond the string's
  // end and substr cuts it there.
  return target.substr(start, target.find('&', start) - start);
}

// The test server's routes:
//   /status/<n>             answers status n with the body "status <n>"
//   /headers                answers with a few headers, two of them "Set-Cookie"
//   /echo                   answers the request body, the method in "X-Method"
//   /big?n=<n>&length=<0|1> answers n bytes, with or without a Content-Length
//   /manyheaders            answers more header bytes than the client takes
//   /hang                   never answers
//   /redirect?to=<url>      answers 302 to the url
//   /loop                   answers 302 to itself
LoopbackHttpServer::Response route(const LoopbackHttpServer::Request& request) {
  LoopbackHttpServer::Response response;
  // Without a '?' find() gives npos, and the whole target is the path.
  const std::string path = request.target.substr(0, request.target.find('?'));
  if (path.starts_with("/status/")) {
    // "/status/" is 8 characters long, so "/status/404" leaves "404". The text after it must begin
    // with a number, or stoi throws.
    response.status = std::stoi(path.substr(8));
    response.body = "status " + path.substr(8);
  } else if (path == "/headers") {
    // The lower-case "x-two" and the repeated "Set-Cookie" let a test check lookup regardless of
    // case and the keeping of duplicates.
    response.headers = {{"X-One", "1"}, {"Set-Cookie", "a=1"}, {"x-two", "two words"}, {"Set-Cookie", "b=2"}};
  } else if (path == "/echo") {
    response.headers = {{"X-Method", request.method}};
    response.body = request.body;
  } else if (path == "/big") {
    response.body.assign(std::stoul(queryValue(request.target, "n")), 'b');
    response.contentLength = queryValue(request.target, "length") == "1";
  } else if (path == "/manyheaders") {
    // 300 values of 1000 bytes make 300,000 bytes before names and separators are counted.
    for (int i = 0; i < 300; ++i) {
      response.headers.emplace_back("X-Filler-" + std::to_string(i), std::string(1000, 'f'));
    }
  } else if (path == "/hang") {
    response.action = LoopbackHttpServer::Response::Action::NeverAnswer;
  } else if (path == "/redirect") {
    response.status = 302;
    // The value of "to" goes out undecoded as Location. X-Hop marks this answer, so a test can
    // tell whether headers of an intermediate hop leak into the final response.
    response.headers = {{"Location", queryValue(request.target, "to")}, {"X-Hop", "redirect"}};
  } else if (path == "/loop") {
    response.status = 302;
    // A relative Location, which the client has to resolve against the current url before it can
    // go round again.
    response.headers = {{"Location", "/loop"}};
  } else {
    response.status = 404;
  }
  return response;
}

// googletest builds a new fixture for each test, so the server's list of requests starts empty and
// tests can compare exact counts.
class HttpClientTest : public testing::Test {
 protected:
  // Redirects stay off unless a test asks for them, so a 302 comes back as the answer itself.
  HttpClient::Response get(const std::string& path, bool follow = false) {
    HttpClient::Request request;
    request.url = server_.url(path);
    request.followRedirects = follow;
    return HttpClient::perform(request);
  }

  // Loopback traffic must not go to a proxy the machine may have configured.
  ScopedEnv noProxy_{"no_proxy", "127.0.0.1,localhost"};
  // Declared after noProxy_, so the environment is set before the server starts and restored only
  // after the server is gone.
  LoopbackHttpServer server_{route};
};

TEST_F(HttpClientTest, AnyStatusIsACompletedExchange) {
  for (int status : {200, 201, 404, 500, 503}) {
    SCOPED_TRACE(status);
    const HttpClient::Response response = get("/status/" + std::to_string(status));
    // ok() speaks of the transfer, not of the status: a 500 that arrived whole is still ok, and
    // callers must look at the status separately.
    EXPECT_TRUE(response.ok());
    EXPECT_EQ(response.status, status);
    const std::string body(response.body.begin(), response.body.end());
    EXPECT_EQ(body, "status " + std::to_string(status));
  }
}

TEST_F(HttpClientTest, SendsTheGivenHeadersAndReturnsTheAnswersHeaders) {
  HttpClient::Request request;
  request.url = server_.url("/headers");
  // The false Content-Length must be dropped on a GET, while the empty X-Empty must still be sent.
  request.headers = {{"X-First", "1"}, {"X-Second", "two words"}, {"X-Empty", ""}, {"Content-Length", "999"}};
  const HttpClient::Response response = HttpClient::perform(request);
  ASSERT_TRUE(response.ok()) << response.message;

  const auto received = server_.requests();
  // Fatal on purpose, since the lines below index received[0].
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].header("X-First"), "1");
  EXPECT_EQ(received[0].header("X-Second"), "two words");
  // An empty string means the header arrived without a value; a header that did not arrive would
  // be nullopt.
  EXPECT_EQ(received[0].header("X-Empty"), "");
  EXPECT_EQ(received[0].header("Content-Length"), std::nullopt);  // a GET has no body to measure

  EXPECT_EQ(response.header("x-one"), "1");
  EXPECT_EQ(response.header("X-TWO"), "two words");
  EXPECT_EQ(response.header("set-cookie"), "a=1");  // the first of several
  EXPECT_EQ(response.header("X-Missing"), std::nullopt);
  int cookies = 0;
  for (const auto& [name, value] : response.headers) {
    // Adds 1 for each match. The comparison is exact, unlike header(), so this also checks that
    // the list keeps the spelling the server sent and both entries.
    cookies += name == "Set-Cookie";
  }
  EXPECT_EQ(cookies, 2);
}

TEST_F(HttpClientTest, PostsTheBodyAsGivenWithItsRealLength) {
  struct Case {
    const char* why;
    Data body;
  };
  Data binary(3000);
  for (size_t i = 0; i < binary.size(); ++i) {
    // Every seventh byte is zero, starting with the first, so code that took the body for a C
    // string would see length 0. The other positions hold the low byte of i, for example 1 at i =
    // 257.
    binary[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i);
  }
  const Case cases[] = {{"binary, larger than one packet", binary}, {"empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    HttpClient::Request request;
    request.method = HttpClient::Method::Post;
    request.url = server_.url("/echo");
    request.body = c.body;
    // The claimed length 5 is wrong for both cases; the server must see 3000 and 0 instead.
    request.headers = {{"Content-Type", "application/octet-stream"}, {"Content-Length", "5"}};
    const HttpClient::Response response = HttpClient::perform(request);
    ASSERT_TRUE(response.ok()) << response.message;
    EXPECT_EQ(response.header("X-Method"), "POST");
    EXPECT_EQ(response.body, c.body);
    // Both cases share one server, so the request just made is the last in the list.
    const LoopbackHttpServer::Request received = server_.requests().back();
    EXPECT_EQ(received.header("Content-Length"), std::to_string(c.body.size()));
    EXPECT_EQ(received.header("Content-Type"), "application/octet-stream");
    // With an Expect header the client could hold the body back until the server sends an interim
    // answer.
    EXPECT_EQ(received.header("Expect"), std::nullopt);
  }
}

TEST_F(HttpClientTest, RefusesHeadersThatWouldAddLinesOrAreNoNames) {
  // The first three values carry CR LF, a lone LF and a NUL byte; the last three names hold a
  // space, a colon or nothing. The NUL case gives its length 3 explicitly, because a string built
  // from the bare literal would end at "a".
  const HttpClient::Headers cases[] = {
      {{"X-Name", "value\r\nX-Injected: 1"}},
      {{"X-Name", "value\nX-Injected: 1"}},
      {{"X-Name", std::string("a\0b", 3)}},
      {{"X Name", "v"}},
      {{"X-Name:", "v"}},
      {{"", "v"}},
  };
  for (const HttpClient::Headers& headers : cases) {
    SCOPED_TRACE(headers[0].first + " = " + headers[0].second);
    HttpClient::Request request;
    request.url = server_.url("/status/200");
    request.headers = headers;
    EXPECT_EQ(HttpClient::perform(request).error, Error::InvalidRequest);
  }
  // Refusal has to come before anything is sent, not after the server has seen part of a request.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpClientTest, AbortsABodyAboveTheCapWhetherItsLengthIsDeclaredOrNot) {
  struct Case {
    const char* why;
    const char* length;
    size_t cap;
    Error want;
  };
  // The body is 5000 bytes, so 4999 and 5000 pin the cap as inclusive. Without a declared length
  // the excess can only show while the body is arriving.
  const Case cases[] = {
      {"declared, one byte over", "1", 4999, Error::BodyTooLarge},
      {"undeclared, one byte over", "0", 4999, Error::BodyTooLarge},
      {"declared, exactly the cap", "1", 5000, Error::None},
      {"undeclared, exactly the cap", "0", 5000, Error::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    HttpClient::Request request;
    request.url = server_.url(std::string("/big?n=5000&length=") + c.length);
    request.maxBodyBytes = c.cap;
    const HttpClient::Response response = HttpClient::perform(request);
    EXPECT_EQ(response.error, c.want) << response.message;
    // A failed transfer hands over no partial body, even though bytes below the cap may have
    // arrived.
    EXPECT_EQ(response.body.size(), c.want == Error::None ? 5000u : 0u);
  }
}

TEST_F(HttpClientTest, BodiesTakeTheirMemoryFromABudgetUntilTheirResponsesGo) {
  // What the budget already holds for others, and whether the body's length is declared.
  struct Case {
    const char* why;
    size_t heldBefore;
    const char* length;
    Error want;
  };
  // The budget is 20,000 bytes. With 16,000 held only 4,000 remain, too few for the 5,000-byte
  // body, which is reported with the same error as a body above its own cap.
  const Case cases[] = {
      {"declared, room for it", 0, "1", Error::None},
      {"undeclared, room for it", 0, "0", Error::None},
      {"declared, the budget nearly spent", 16'000, "1", Error::BodyTooLarge},
      {"undeclared, the budget nearly spent", 16'000, "0", Error::BodyTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto budget = std::make_shared<HttpClient::ByteBudget>(20'000);
    // Stands in for other responses drawing on the same budget, and keeps its share until the end
    // of the loop pass.
    HttpClient::HeldBytes others(budget);
    ASSERT_TRUE(others.resize(c.heldBefore));
    HttpClient::Request request;
    request.url = server_.url(std::string("/big?n=5000&length=") + c.length);
    request.budget = budget;
    // Held in an optional so the response can be destroyed before the budget is checked for the
    // last time.
    std::optional<HttpClient::Response> response = HttpClient::perform(request);
    EXPECT_EQ(response->error, c.want) << response->message;
    if (c.want == Error::None) {
      ASSERT_EQ(response->body.size(), 5000u);
      ASSERT_TRUE(response->held);
      // The charge may exceed the body's size but not fall below it; the next check ties the
      // budget's total to exactly that charge.
      EXPECT_GE(response->held->size(), 5000u);
      EXPECT_EQ(budget->held(), c.heldBefore + response->held->size());
    } else {
      EXPECT_FALSE(response->held);
    }
    response.reset();
    EXPECT_EQ(budget->held(), c.heldBefore) << "given back with the response";
  }
}

TEST_F(HttpClientTest, RefusesAnAnswerWithTooManyHeaderBytes) {
  EXPECT_EQ(get("/manyheaders").error, Error::HeadersTooLarge);
}

TEST_F(HttpClientTest, TimesOutOnAServerThatNeverAnswers) {
  HttpClient::Request request;
  request.url = server_.url("/hang");
  request.totalTimeout = std::chrono::milliseconds(1000);
  EXPECT_EQ(HttpClient::perform(request).error, Error::Timeout);
}

TEST_F(HttpClientTest, ACancelledTransferEndsAtOnceAndACancelledRequestNeverGoesOut) {
  HttpClient::Request request;
  request.url = server_.url("/hang");
  request.totalTimeout = std::chrono::milliseconds(0);  // nothing but the cancel ends it
  request.cancellation = std::make_shared<HttpClient::Cancellation>();
  // The thread has its own shared pointer to the cancellation and does not touch the request,
  // which perform() is using at the same time.
  std::thread canceller([this, cancellation = request.cancellation] {
    // Once the server holds the request, the transfer is under way.
    while (server_.requests().empty()) std::this_thread::yield();
    cancellation->cancel();
  });
  const HttpClient::Response response = HttpClient::perform(request);
  canceller.join();
  EXPECT_EQ(response.error, Error::Cancelled);
  EXPECT_TRUE(response.body.empty());

  // The request still carries the cancelled Cancellation. Cancelling is lasting, so even a url
  // that would answer at once ends as Cancelled.
  request.url = server_.url("/status/200");
  EXPECT_EQ(HttpClient::perform(request).error, Error::Cancelled);
  EXPECT_EQ(server_.requests().size(), 1u) << "the cancelled one never went out";
}

TEST_F(HttpClientTest, AClosedPortIsAConnectError) {
  // A bound socket that does not listen refuses connections, and keeps the port ours.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // The zeroed address leaves the port at 0, which lets the system choose a free one; getsockname
  // then reads back which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  HttpClient::Request request;
  request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  EXPECT_EQ(HttpClient::perform(request).error, Error::Connect);
  ::close(fd);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
  struct Case {
    std::string url;
    Error want;
  };
  // A well-formed url with another scheme is UnsupportedScheme, while one lacking a scheme or host
  // is InvalidRequest. The last case shows that the scheme is compared without regard to case.
  const Case cases[] = {
      {"ftp://127.0.0.1/file", Error::UnsupportedScheme},
      {"file:///etc/passwd", Error::UnsupportedScheme},
      {"gopher://127.0.0.1/", Error::UnsupportedScheme},
      {"dict://127.0.0.1/d", Error::UnsupportedScheme},
      {"javascript:alert(1)", Error::UnsupportedScheme},
      {"", Error::InvalidRequest},
      {"127.0.0.1/no-scheme", Error::InvalidRequest},
      {"http://", Error::InvalidRequest},
      {"HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/status/200", Error::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpClient::Request request;
    request.url = c.url;
    EXPECT_EQ(HttpClient::perform(request).error, c.want);
  }
}

TEST_F(HttpClientTest, FollowsRedirectsOnlyWhenAskedAndOnlyToHttp) {
  const std::string toFinal = "/redirect?to=" + server_.url("/status/200");
  // Unfollowed, the 302 is a completed exchange and its Location comes back as sent.
  const HttpClient::Response kept = get(toFinal);
  EXPECT_TRUE(kept.ok());
  EXPECT_EQ(kept.status, 302);
  EXPECT_EQ(kept.header("Location"), server_.url("/status/200"));

  const HttpClient::Response followed = get(toFinal, true);
  EXPECT_TRUE(followed.ok());
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.header("X-Hop"), std::nullopt);  // only the last answer's headers

  struct Case {
    const char* why;
    std::string path;
    Error want;
  };
  // The scheme rule holds for redirect targets too, not just for the first url. The loop has no
  // natural end, so only a limit on the number of hops can stop it.
  const Case cases[] = {
      {"to a local file", "/redirect?to=file:///etc/hostname", Error::UnsupportedScheme},
      {"to ftp", "/redirect?to=ftp://127.0.0.1/x", Error::UnsupportedScheme},
      {"in a loop", "/loop", Error::TooManyRedirects},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(get(c.path, true).error, c.want);
  }
}

TEST_F(HttpClientTest, UsesTheProxyFromTheEnvironment) {
  // The test server plays the proxy. Both spellings of the exclusion list are removed, so no
  // setting of the machine can send the request around it.
  ScopedEnv proxy("http_proxy", server_.url(""));
  ScopedEnv noProxy("no_proxy", std::nullopt);
  ScopedEnv noProxyUpper("NO_PROXY", std::nullopt);
  HttpClient::Request request;
  // Names under .invalid are reserved and do not resolve, so an answer can only have come through
  // the proxy.
  request.url = "http://proxied.invalid/status/200";
  const HttpClient::Response response = HttpClient::perform(request);
  // A proxied request carries the full url as its target, which matches no path in route(). The
  // answer is therefore a 404, and ok() still holds.
  ASSERT_TRUE(response.ok()) << response.message;
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].target, "http://proxied.invalid/status/200");
}

TEST_F(HttpClientTest, PerformAsyncAnswersOnTheGivenQueue) {
  auto queue = DispatchQueue::serial("httpclient.test");
  std::promise<std::pair<long, bool>> result;
  HttpClient::Request request;
  request.url = server_.url("/status/201");
  // isCurrent() has to be asked inside the callback, since it depends on where the code is
  // running. The promise carries the answer back to the test thread.
  HttpClient::performAsync(request, queue, [&result, queue](HttpClient::Response response) {
    result.set_value({response.status, queue->isCurrent()});
  });
  auto future = result.get_future();
  // A bounded wait turns a callback that does not come into a failure instead of a hang.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), std::make_pair(201L, true));
}

// ---- https, against openssl's test server with certificates made for the test ----

// Starts a program with its output going to stdoutFd (dropped when -1) and its errors
// dropped; -1 when it cannot start.
pid_t spawn(const std::vector<std::string>& args, int stdoutFd = -1) {
  // The pointers refer to the strings in args, which outlive the call. The cast is needed because
  // posix_spawnp takes char* entries, and the list must end with a null.
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) {
    // The duplicate on stdout does not inherit close-on-exec, so the child keeps it although the
    // pipe's own descriptors close when the program starts.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp looks the program up in PATH and returns an error number, 0 for success, rather
  // than setting errno.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Runs a program to its end; true when it exits 0.
bool run(const std::vector<std::string>& args) {
  const pid_t pid = spawn(args);
  int status = 0;
  // The check on pid comes first because waitpid(-1) would wait for any child, such as a running
  // TlsServer. The exit code means something only after WIFEXITED, so death by a signal counts as
  // failure.
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// openssl s_server on 127.0.0.1 with a port the system picks, answering every GET with
// 200 and a page about the session. Started under `timeout` so it ends even if the test dies.
class TlsServer {
 public:
  // Has no way to report an error but the port: if the pipe, the start or the wait fails, port()
  // stays 0, and tests must check it before connecting.
  TlsServer(const std::string& cert, const std::string& key) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = spawn({"timeout", "60", "openssl", "s_server", "-accept", "127.0.0.1:0", "-www", "-cert", cert,
                  "-key", key},
                 out[1]);
    ::close(out[1]);
    // The parent's write end is closed by now, so if the server exits early, read() returns 0 and
    // ends the loop rather than each wait running to its limit.
    output_ = out[0];
    if (pid_ < 0) {
      return;
    }
    // It prints "ACCEPT 127.0.0.1:<port>" once it listens.
    std::string text;
    char buffer[256];
    pollfd fd{output_, POLLIN, 0};
    // Goes on until a newline follows "ACCEPT", because a read may stop in the middle of the port
    // number. While "ACCEPT" is absent the inner find gives npos, and so does the outer one. Each
    // poll waits at most 10 seconds.
    while (text.find('\n', text.find("ACCEPT")) == std::string::npos && ::poll(&fd, 1, 10000) > 0) {
      const ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      text.append(buffer, static_cast<size_t>(n));
    }
    const size_t at = text.find("ACCEPT 127.0.0.1:");
    if (at != std::string::npos) {
      port_ = static_cast<uint16_t>(std::stoi(text.substr(at + 17)));
    }
  }
  ~TlsServer() {
    // The signal goes to `timeout`, which passes it on to openssl; waiting afterwards keeps a
    // zombie from being left behind. The checks cover a constructor that returned early.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (output_ >= 0) {
      ::close(output_);
    }
  }
  // A copy would stop the same process and close the same descriptor a second time.
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;  // kept open so the server never writes into a closed pipe
  uint16_t port_ = 0;
};

class HttpClientHttpsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Doubles as a probe for the tool: where it is missing, the tests are skipped rather than
    // failed.
    if (!run({"openssl", "version"})) {
      GTEST_SKIP() << "openssl is not installed";
    }
    // -nodes leaves the private keys unencrypted, so neither openssl req nor the server stops to
    // ask for a passphrase.
    const std::vector<std::string> ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> ca = {"openssl", "req", "-x509"};
    ca.insert(ca.end(), ecKey.begin(), ecKey.end());
    ca.insert(ca.end(), {"-keyout", dir_ + "/ca.key", "-out", caFile(), "-subj", "/CN=Loopback Test CA", "-days", "2"});
    ASSERT_TRUE(run(ca));
    ASSERT_TRUE(makeLeaf("good", "IP:127.0.0.1"));
    // Signed by the same CA as "good", so the name is the only reason to reject it.
    ASSERT_TRUE(makeLeaf("wrongname", "DNS:wrong.invalid"));
  }
  // The extra CA is set through a static function and would otherwise carry over into later tests.
  void TearDown() override { HttpClient::setExtraCAFile(""); }

  std::string caFile() const { return dir_ + "/ca.pem"; }

  // Makes a key and a signing request, then has the test CA sign it. The address or host name goes
  // into subjectAltName, as the common name is just the label, such as "good". If the first
  // command fails the second does not run.
  bool makeLeaf(const std::string& name, const std::string& altName) {
    const std::string base = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // openssl reads it.
    std::ofstream(base + ".ext") << "subjectAltName=" << altName << "\n";
    return run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", base + ".key", "-out", base + ".csr", "-subj", "/CN=" + name}) &&
           run({"openssl", "x509", "-req", "-in", base + ".csr", "-CA", caFile(), "-CAkey", dir_ + "/ca.key",
                "-CAcreateserial", "-out", base + ".pem", "-days", "2", "-extfile", base + ".ext"});
  }

  // Builds its own request on each call and uses no fixture state, so several threads can call it
  // at once.
  static Error fetch(uint16_t port) {
    HttpClient::Request request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
    return HttpClient::perform(request).error;
  }

  ScopedEnv noProxy_{"no_proxy", "127.0.0.1,localhost"};
  testsupport::TempFolder temp_;
  // Refers to the path inside temp_, so it must stay declared after it.
  const std::string& dir_ = temp_.path();
};

TEST_F(HttpClientHttpsTest, TrustsAServerOnlyThroughAKnownCaAndItsOwnName) {
  TlsServer good(dir_ + "/good.pem", dir_ + "/good.key");
  TlsServer wrongName(dir_ + "/wrongname.pem", dir_ + "/wrongname.key");
  ASSERT_NE(good.port(), 0);
  ASSERT_NE(wrongName.port(), 0);

  EXPECT_EQ(fetch(good.port()), Error::Tls);  // our CA is nobody's until trusted

  ASSERT_TRUE(HttpClient::setExtraCAFile(caFile()));
  HttpClient::Request request;
  request.url = "https://127.0.0.1:" + std::to_string(good.port()) + "/";
  const HttpClient::Response response = HttpClient::perform(request);
  EXPECT_TRUE(response.ok()) << response.message;
  EXPECT_EQ(response.status, 200);
  // The CA is trusted at this point, so this failure comes from the name alone.
  EXPECT_EQ(fetch(wrongName.port()), Error::Tls);

  // Taking the CA away must count for the very next transfer, even to a server that was accepted a
  // moment ago.
  ASSERT_TRUE(HttpClient::setExtraCAFile(""));
  EXPECT_EQ(fetch(good.port()), Error::Tls);
}

TEST_F(HttpClientHttpsTest, AnExtraCaFileWithoutCertificatesIsRefused) {
  // A working setting is in place first, so the end of the test can show that the two refused
  // calls left it alone.
  ASSERT_TRUE(HttpClient::setExtraCAFile(caFile()));
  std::ofstream(dir_ + "/notpem.txt") << "no certificate here\n";
  EXPECT_FALSE(HttpClient::setExtraCAFile(dir_ + "/notpem.txt"));
  EXPECT_FALSE(HttpClient::setExtraCAFile(dir_ + "/missing.pem"));

  TlsServer good(dir_ + "/good.pem", dir_ + "/good.key");
  ASSERT_NE(good.port(), 0);
  EXPECT_EQ(fetch(good.port()), Error::None);  // the earlier setting still holds
}

// The trust of a transfer is fixed when it starts: the extra CA going away meanwhile (from
// another thread) neither breaks the transfer nor leaves it reading a freed bundle.
TEST_F(HttpClientHttpsTest, TransfersUnderWayOutliveAChangeOfTheExtraCa) {
  TlsServer good(dir_ + "/good.pem", dir_ + "/good.key");
  ASSERT_NE(good.port(), 0);
  ASSERT_TRUE(HttpClient::setExtraCAFile(caFile()));
  std::atomic<bool> done = false;
  std::atomic<int> answered = 0;
  std::atomic<int> unexpected = 0;
  std::vector<std::thread> fetchers;
  for (int i = 0; i < 3; ++i) {
    fetchers.emplace_back([&] {
      while (!done) {
        const Error error = fetch(good.port());
        // A fetch that starts while the CA is off rightly ends in Tls, so just the other errors
        // count as unexpected.
        if (error == Error::None) {
          ++answered;
        } else if (error != Error::Tls) {
          ++unexpected;
        }
      }
    });
  }
  // Flips the setting while fetches are under way, until some of them were answered.
  bool flipped = true;
  // Runs at least 20 flips, then continues until 3 fetches were answered, and gives up at 400.
  // Even flips remove the CA and odd ones set it.
  for (int flips = 0; flips < 400 && (flips < 20 || answered < 3); ++flips) {
    // After one failure the && skips further calls and flipped stays false. The result is checked
    // only after the joins, because a fatal assertion here would return with threads still
    // running, and destroying those ends the program.
    flipped = flipped && HttpClient::setExtraCAFile(flips % 2 == 0 ? "" : caFile());
    std::this_thread::yield();
  }
  done = true;
  for (auto& fetcher : fetchers) fetcher.join();
  EXPECT_TRUE(flipped);
  EXPECT_EQ(unexpected, 0);
  // The loop may have stopped with the CA on or off: after 20 flips the last was number 19, which
  // set it; after 21 it was number 20, which removed it. Setting it again gives the final fetch a
  // known state.
  ASSERT_TRUE(HttpClient::setExtraCAFile(caFile()));
  EXPECT_EQ(fetch(good.port()), Error::None);
}

}  // namespace
}  // namespace platform

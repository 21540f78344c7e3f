#include "Kestrum/qmxServer/qmxHTTPConnection.h"

#include <sys/stat.h>

#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxSession.h"
#include "Kestrum/base/qmxStringPrivate.h"
#include "Kestrum/qmxServer/qmxHTTPConfig.h"
#include "Kestrum/qmxServer/qmxHTTPReply.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxSocket/qmxTraceMask.h"
#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/net/AsyncSocket.h"
#include "platform/net/HttpRequestGatherer.h"

namespace {

using platform::Data;
using platform::Value;

constexpr std::string_view kConnectionDidDie = "HTTPConnectionDidDie";
constexpr std::string_view kJsonContentType = "application/json;charset=utf-8";

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

std::optional<platform::Date> modificationDate(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return platform::Date{static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
}

// "/skin/" paths are stored per skin ("/skin02/") and cached for no time.
std::string skinPath(std::string path, int& flags) {
  if (!platform::contains(path, "/skin/")) return path;
  flags |= qmxHTTPConnection::kReplySkinFile;
  const int skin = g_nSkinType.load();
  if (skin > 0) path = platform::replaceAll(path, "/skin/", platform::format("/skin%02d/", skin));
  return path;
}

// A path that leaves its folder ("..") or carries a NUL is refused before it reaches the
// file cache.
bool isConfinedPath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return false;
  for (const std::string& segment : platform::split(platform::replaceAll(path, "\\", "/"), "/")) {
    if (segment == "..") return false;
  }
  return true;
}

bool isOwnAuthority(std::string_view hostPort, uint16_t port) {
  const std::string portText = ":" + std::to_string(port);
  return port != 0 && (platform::equalsIgnoringCase(hostPort, "127.0.0.1" + portText) ||
                       platform::equalsIgnoringCase(hostPort, "localhost" + portText));
}

// Header fields as a dictionary for the trace; the page cookie stays out of it.
platform::Dictionary traceFields(const platform::HttpGatheredRequest& request) {
  platform::Dictionary fields;
  for (const auto& [name, value] : request.fields) fields.set(name, Value(value));
  return qmxMaskedForTrace(fields, {"Cookie"});
}

// "key=value&..." text with the values of secret keys masked, for the body trace.
std::string traceBody(const Data& body) {
  std::vector<std::string> pieces;
  for (std::string piece : platform::split(std::string(body.begin(), body.end()), "&")) {
    const size_t eq = piece.find('=');
    if (eq != std::string::npos && qmxIsSecretKey(piece.substr(0, eq))) {
      piece = piece.substr(0, eq + 1) + std::string(kqmxMaskedValue);
    }
    pieces.push_back(std::move(piece));
  }
  return platform::join(pieces, "&");
}

}  // namespace

std::shared_ptr<qmxHTTPConnection> qmxHTTPConnection::create(std::shared_ptr<platform::AsyncSocket> socket,
                                                             std::shared_ptr<qmxHTTPConfig> config) {
  std::shared_ptr<qmxHTTPConnection> connection(new qmxHTTPConnection(std::move(socket), std::move(config)));
  connection->init();
  return connection;
}

qmxHTTPConnection::qmxHTTPConnection(std::shared_ptr<platform::AsyncSocket> socket,
                                     std::shared_ptr<qmxHTTPConfig> config)
    : asyncSocket_(std::move(socket)),
      config_(std::move(config)),
      request_(std::make_unique<platform::HttpRequestGatherer>()) {
  connectionQueue_ = config_ ? config_->queue() : nullptr;
  if (!connectionQueue_) connectionQueue_ = platform::DispatchQueue::serial("com.qmx.HTTPConnection");
}

void qmxHTTPConnection::init() {
  if (asyncSocket_) {
    asyncSocket_->setDelegate(std::static_pointer_cast<platform::AsyncSocketDelegate>(sharedAs<qmxHTTPConnection>()),
                              connectionQueue_);
  }
}

qmxHTTPConnection::~qmxHTTPConnection() {
  if (asyncSocket_) {
    asyncSocket_->setDelegate({}, nullptr);
    asyncSocket_->disconnect();
  }
}

int qmxHTTPConnection::getReqSession() const {
  return config_ ? config_->getReqSession() : qmxSessionOfIndex(-1);
}

void qmxHTTPConnection::start() {
  std::weak_ptr<qmxHTTPConnection> weak = sharedAs<qmxHTTPConnection>();
  connectionQueue_->async([weak] {
    auto self = weak.lock();
    if (!self || self->started_) return;
    self->started_ = true;
    self->serveNext();
  });
}

void qmxHTTPConnection::stop() {
  std::weak_ptr<qmxHTTPConnection> weak = sharedAs<qmxHTTPConnection>();
  connectionQueue_->async([weak] {
    if (auto self = weak.lock()) self->asyncSocket_->disconnect();
  });
}

void qmxHTTPConnection::socketDidReadData(const std::shared_ptr<platform::AsyncSocket>& /*socket*/,
                                          const Data& data, int64_t tag) {
  if (tag != kReadTag) return;
  request_->feed(data);
  serveNext();
}

void qmxHTTPConnection::socketDidWriteData(const std::shared_ptr<platform::AsyncSocket>& /*socket*/,
                                           size_t /*length*/, int64_t tag) {
  if (tag != kWriteTag) return;
  bool closeNow = false;
  {
    std::lock_guard<std::mutex> lock(replyMutex_);
    busy_ = false;
    setCookie_ = false;
    closeNow = closed_;
  }
  if (closeNow) {
    asyncSocket_->disconnect();
    return;
  }
  serveNext();
}

void qmxHTTPConnection::socketDidDisconnect(const std::shared_ptr<platform::AsyncSocket>& /*socket*/,
                                            platform::SocketError /*error*/) {
  {
    std::lock_guard<std::mutex> lock(replyMutex_);
    closed_ = true;
  }
  platform::NotificationCenter::defaultCenter().post(std::string(kConnectionDidDie),
                                                     static_cast<const void*>(this));
}

void qmxHTTPConnection::serveNext() {
  {
    std::lock_guard<std::mutex> lock(replyMutex_);
    if (busy_ || closed_ || !started_) return;
  }
  platform::HttpGatheredRequest request;
  const platform::HttpGatherError error = request_->next(request);
  if (error == platform::HttpGatherError::NeedMore) {
    // The idle time-out also ends a request that stalls half-way.
    asyncSocket_->readData(kIdleTimeoutSeconds, kReadTag);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(replyMutex_);
    busy_ = true;
    replied_ = false;
    setCookie_ = false;
  }
  if (error == platform::HttpGatherError::None) {
    replyToHTTPRequest(request);
    return;
  }
  const int status = platform::HttpGatherErrorStatus(error);
  if (status == 505 && logBit(0x01)) qmxWriteLog("HTTP Server: Error 505 - Version Not Supported", true);
  if (status == 400 && logBit(0x02)) qmxConsoleLog("HTTP Server: Error 400 - Bad Request");
  // After a cap or a broken body the stream cannot be followed: answer, then close. A
  // version the parser refuses is still answered in that version.
  const int version = error == platform::HttpGatherError::BadVersion ? request.version : 10;
  writeReply(qmxHTTPReply::buildBare(status, version), request_->isBroken());
}

void qmxHTTPConnection::replyStatus(int status, int version, bool closeAfter) {
  writeReply(qmxHTTPReply::buildBare(status, version), closeAfter);
}

void qmxHTTPConnection::replyToHTTPRequest(const platform::HttpGatheredRequest& request) {
  if (request.version != 10 && request.version != 11) {
    if (logBit(0x01)) qmxWriteLog("HTTP Server: Error 505 - Version Not Supported", true);
    replyStatus(505, request.version, false);
    return;
  }

  // Only our own name for this server is answered: a page of another site that reaches
  // the port through a rebound name carries that name in Host.
  const uint16_t localPort = asyncSocket_->localPort();
  if (!isOwnAuthority(request.field("Host").value_or(""), localPort)) {
    replyStatus(403, 10, false);
    return;
  }

  // An absolute-form target (a client speaking to us as to a proxy) is reduced to its
  // path; its authority must name this server as the Host field must.
  std::string_view target = request.target;
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (!platform::hasPrefixIgnoringCase(target, scheme)) continue;
    const std::string_view rest = target.substr(scheme.size());
    const size_t slash = rest.find_first_of("/?");
    if (!isOwnAuthority(rest.substr(0, slash), localPort)) {
      replyStatus(403, 10, false);
      return;
    }
    target = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    if (platform::hasPrefix(target, "?")) {
      if (logBit(0x02)) qmxConsoleLog("HTTP Server: Error 400 - Bad Request");
      replyStatus(400, 10, false);
      return;
    }
    break;
  }
  const size_t questionMark = target.find('?');
  const std::string_view rawPath = target.substr(0, questionMark);
  const std::string_view query =
      questionMark == std::string_view::npos ? std::string_view{} : target.substr(questionMark + 1);
  const std::optional<std::string> decodedPath = qmxdecodeURLString(rawPath);
  if (!decodedPath || !platform::hasPrefix(*decodedPath, "/") || !isConfinedPath(*decodedPath)) {
    if (logBit(0x02)) qmxConsoleLog("HTTP Server: Error 400 - Bad Request");
    replyStatus(400, 10, false);
    return;
  }
  const std::string& path = *decodedPath;
  const std::string lowerPath = platform::toLowerAscii(path);
  const std::string& method = request.method;
  if (logBit(0x08)) {
    qmxConsoleLog(platform::format("%@\r\n%@", path, Value(traceFields(request)).description()));
  }

  if (platform::hasPrefix(lowerPath, "/req")) {
    // Commands reach the broker and the stored values: only pages we served (they hold
    // the cookie) may send them, and never from another origin.
    bool allowed = false;
    for (const auto& [name, value] : request.fields) {
      if (platform::equalsIgnoringCase(name, "Cookie") && qmxRequestSigner::hasPageCookie(value)) allowed = true;
    }
    if (auto origin = request.field("Origin")) {
      const bool http = platform::hasPrefixIgnoringCase(*origin, "http://");
      if (!http || !isOwnAuthority(origin->substr(7), localPort)) allowed = false;
    }
    if (auto site = request.field("Sec-Fetch-Site")) {
      if (!platform::equalsIgnoringCase(*site, "same-origin") && !platform::equalsIgnoringCase(*site, "none")) {
        allowed = false;
      }
    }
    if (!allowed) {
      replyStatus(403, 10, false);
      return;
    }
  } else if (method == "GET" && qmxRequestSigner::isSignedTarget(target)) {
    std::lock_guard<std::mutex> lock(replyMutex_);
    setCookie_ = true;
  }

  int flags = 0;
  const std::string_view ifNoneMatch = request.field("If-None-Match").value_or("");
  if (!ifNoneMatch.empty()) {
    // Probed under the same lower-cased (and skin) path the web file is cached under.
    const std::string stored = qmxHttpPrivate::qmxHttpfilepathRSA(skinPath(lowerPath, flags));
    const std::optional<platform::Date> fileDate = modificationDate(stored);
    if (fileDate && qmxHTTPReply::eTagMatches(ifNoneMatch, *fileDate)) {
      responseBlock(304, method, std::nullopt, std::nullopt, flags | kReplyCacheHeaders, "");
      return;
    }
    if (logBit(0x08)) qmxConsoleLog(platform::format("If-None-Match:%@", std::string(ifNoneMatch)));
  }

  const std::string_view contentType = request.field("Content-Type").value_or("");
  const bool urlEncoded = platform::containsIgnoringCase(contentType, "urlencoded");

  qmxRouteResult result = qmxRouteResult::kReplied;
  if (method == "GET" || method == "HEAD") {
    result = dataFormethod(method, path, query, std::nullopt, urlEncoded, flags);
  } else if (method == "POST") {
    if (logBit(0x04)) qmxConsoleLog(traceBody(request.body));
    result = dataFormethod(method, path, query, std::optional<Data>(request.body), urlEncoded, flags);
  } else {
    if (logBit(0x02)) qmxConsoleLog(platform::format("HTTP Server: Error 405 - Method Not Allowed: %@", method));
    responseBlock(405, method, std::nullopt, std::nullopt, flags | kReplyCacheHeaders, "");
    return;
  }
  if (result == qmxRouteResult::kNothing) {
    doReplyErrToServer(-1);
  } else if (result == qmxRouteResult::kNoWebFile) {
    responseBlock(200, method, std::nullopt, std::nullopt, flags, "");
  }
}

void qmxHTTPConnection::writeReply(Data bytes, bool closeAfter) {
  {
    std::lock_guard<std::mutex> lock(replyMutex_);
    // One reply per request: a late answer after its time-out, or a second reply from a
    // route, finds the request answered and is dropped.
    if (!busy_ || replied_ || closed_) return;
    replied_ = true;
    if (closeAfter) closed_ = true;
  }
  asyncSocket_->writeData(std::move(bytes), kWriteTimeoutSeconds, kWriteTag);
}

void qmxHTTPConnection::responseBlock(int status, std::string_view method, std::optional<platform::Date> date,
                                     std::optional<Data> body, int flags, std::string_view contentType) {
  qmxHTTPReply::Fields extra;
  {
    std::lock_guard<std::mutex> lock(replyMutex_);
    const bool served = status == 200 ? body.has_value() : status == 304;
    if (setCookie_ && served) extra.emplace_back("Set-Cookie", qmxRequestSigner::setCookieValue());
  }
  Data bytes = qmxHTTPReply::build(status, method, date, std::move(body), flags, contentType, extra);
  if (logBit(0x04) && method != "HEAD") {
    const size_t headerEnd = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find("\r\n\r\n");
    std::string header(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(headerEnd, bytes.size())));
    qmxConsoleLog(platform::replaceAll(header, qmxRequestSigner::setCookieValue(), "******"));
  }
  writeReply(std::move(bytes), false);
}

bool qmxHTTPConnection::doReplyDataToServer(const Value& object) {
  const std::optional<std::string> json = qmxHTTPReply::jsonText(object);
  if (!json) {
    // A command that produced nothing still answers, so the page is not left waiting.
    doReplyErrToServer(-1);
    return false;
  }
  if (logBit(0x04)) qmxConsoleLog(platform::format("ajax应答JSON:%@", qmxMaskedJsonText(object)));
  // "POST" whatever the request's method: a HEAD to a command still gets the body.
  responseBlock(200, "POST", platform::Date{platform::Clock::shared().wallNow()}, Data(json->begin(), json->end()),
                kReplyDynamic, kJsonContentType);
  return true;
}

void qmxHTTPConnection::doReplyErrToServer(int errorNo, std::optional<std::string_view> message) {
  doReplyDataToServer(Value(qmxHTTPReply::errorObject(errorNo, message)));
}

void qmxHTTPConnection::onSenddataError(const platform::Dictionary* /*sendData*/, int type) {
  if (type == 0 || type == 1) doReplyErrToServer(-100, "");
}

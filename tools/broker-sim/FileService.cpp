/*
 * Serves stored replies and files below a root folder over HTTP or HTTPS on the loopback address,
 * one request per connection. start() binds the port and runs the io context on one thread; each
 * accepted socket becomes a Session, which asks the shared Content for its reply. The setters and
 * the request log use the same Content under its mutex, so a change counts from the next request
 * on. stop() closes the acceptor on the network thread and joins it. Two static helpers prepare
 * test input: certificates, and files in their stored form.
 */
#include "tools/broker-sim/FileService.h"

#include <utility>  // Boost 1.74's Asio under C++20 needs it first

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>

#include "Kestrum/base/qmxCipherKeys.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/core/UrlCoding.h"
#include "tools/broker-sim/BrokerCipher.h"

extern char** environ;

namespace brokersim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Ends sessions a client left hanging; far beyond any wait of the tests, so a handshake
// slowed by a busy machine is never cut short.
constexpr std::chrono::seconds kConnectionTimeout{120};
constexpr std::string_view kDownloadPrefix = "/download";
constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;

// What the sessions share with the service object; it outlives the network thread's handlers.
struct Content {
  // Guards the maps and the request log, which the network thread and callers share. rootFolder is
  // set before the thread starts and only read afterwards.
  mutable std::mutex mutex;
  std::map<std::string, FileService::Reply> replies;  // by decoded path after "/download"
  std::map<std::string, std::string> locations;       // redirects' "Location", by the same path
  std::vector<std::string> requests;
  std::string rootFolder;

  // Logs the target before any check, so refused requests show up in requests() too. A stored
  // reply wins over a file of the same path, and location is written only for a redirect.
  FileService::Reply replyFor(const std::string& target, http::verb method, std::string& location) {
    std::lock_guard lock(mutex);
    requests.push_back(target);
    if (method != http::verb::get) return {405, {}, std::nullopt};
    if (!platform::hasPrefix(target, kDownloadPrefix)) return {404, {}, std::nullopt};
    // The lookup key is the decoded rest of the target: "/download/a%20b" is found under "/a b". A
    // query is not cut off, so it is part of the key.
    const std::optional<std::string> path = platform::percentDecode(target.substr(kDownloadPrefix.size()));
    if (!path) return {400, {}, std::nullopt};
    if (auto found = replies.find(*path); found != replies.end()) {
      if (auto redirect = locations.find(*path); redirect != locations.end()) location = redirect->second;
      return found->second;
    }
    std::string_view relative(*path);
    if (platform::hasPrefix(relative, "/")) relative.remove_prefix(1);
    // An empty root folder turns file serving off. A path the check rejects ends in the same 404
    // as a file that cannot be read.
    if (!rootFolder.empty() && platform::FileUtil::isSafeRelativePath(relative)) {
      if (auto bytes = platform::FileUtil::readFile(platform::FileUtil::join(rootFolder, relative), kMaxFileBytes)) {
        return {200, std::string(bytes->begin(), bytes->end()), std::nullopt};
      }
    }
    return {404, {}, std::nullopt};
  }
};

// One connection: handshake if TLS, then read, respond and finish. Each pending handler holds a
// shared pointer to the session; when a step fails, no new one is started, the last pointer goes
// and the socket closes. It must therefore be owned by a shared_ptr before run() is called.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  Session(Stream stream, std::shared_ptr<Content> content) : stream_(std::move(stream)), content_(std::move(content)) {
    // Must be set before reading starts. With empty_body, a request that carries a body fails to
    // parse and the connection ends without a reply.
    parser_.header_limit(FileService::kMaxHeadBytes);
  }

  void run() {
    // Set once and never renewed, so this one deadline spans the handshake, the read and the write
    // together.
    beast::get_lowest_layer(stream_).expires_after(kConnectionTimeout);
    if constexpr (kTls) {
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](const beast::error_code& ec) {
                                if (!ec) self->read();
                              });
    } else {
      read();
    }
  }

 private:
  void read() {
    http::async_read(stream_, buffer_, parser_,
                     [self = this->shared_from_this()](const beast::error_code& ec, size_t) {
                       if (!ec) self->respond();
                     });
  }

  void respond() {
    const auto& request = parser_.get();
    std::string location;
    const FileService::Reply reply = content_->replyFor(std::string(request.target()), request.method(), location);
    // A reply may announce a length other than its own: a 10-byte body announced as 20 sends
    // "Content-Length: 20" and then ends, which the client sees as a cut transfer.
    const size_t announced = reply.announcedLength.value_or(reply.body.size());
    const auto phrase = http::obsolete_reason(static_cast<http::status>(reply.status));
    const std::string reason(phrase.data(), phrase.size());
    out_ = platform::format("HTTP/1.1 %d %@\r\nContent-Length: %zu\r\nContent-Type: application/octet-stream\r\n",
                            reply.status, reason, announced);
    if (!location.empty()) out_ += "Location: " + location + "\r\n";
    out_ += "Connection: close\r\n\r\n";
    out_ += reply.body;
    // async_write does not copy the buffer, so the text lives in out_, a member the captured self
    // keeps alive until the write ends.
    asio::async_write(stream_, asio::buffer(out_),
                      [self = this->shared_from_this()](const beast::error_code&, size_t) { self->finish(); });
  }

  void finish() {
    if constexpr (kTls) {
      // Sends the TLS close notice and waits for the client's within the deadline, so the client
      // can tell a proper end from a cut one. The plain branch closes only the sending side, which
      // the client reads as end of data.
      stream_.async_shutdown([self = this->shared_from_this()](const beast::error_code&) {});
    } else {
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
  }

  Stream stream_;
  std::shared_ptr<Content> content_;
  beast::flat_buffer buffer_;
  http::request_parser<http::empty_body> parser_;
  std::string out_;
};

// Runs a program to its end with its output dropped; true when it exits 0.
bool run(const std::vector<std::string>& args) {
  // The pointers refer to the strings in args, which outlive the call, and the list must end with
  // a null. No shell is involved, so a folder name with spaces arrives as one argument.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Waits only if the spawn worked, which also leaves no zombie process. A program ended by a
  // signal counts as failed.
  return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<std::string> gzip(std::string_view content) {
  z_stream stream{};
  // 15 + 16: a gzip header and trailer around the deflate data.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  // deflateBound gives the worst-case size, so a single Z_FINISH call can take all input; a result
  // other than Z_STREAM_END means failure.
  std::string out(deflateBound(&stream, static_cast<uLong>(content.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

struct FileService::Impl {
  // The sessions' TLS streams use the context, so it goes after the io context.
  std::optional<asio::ssl::context> tlsContext;
  // Declared before the acceptor so it goes after it: the sockets belong to it.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::shared_ptr<Content> content = std::make_shared<Content>();
  uint16_t port = 0;
  std::mutex stopMutex;
  std::thread thread;

  // Each step runs only if those before it succeeded. Address reuse lets a fixed port be bound
  // again soon after an earlier run, and with port 0 the system picks one, so the real number is
  // read back.
  bool listen(uint16_t onPort) {
    beast::error_code ec;
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), onPort);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) port = acceptor.local_endpoint(ec).port();
    return !ec;
  }

  void accept() {
    acceptor.async_accept([this](const beast::error_code& ec, tcp::socket socket) {
      // Closing the acceptor completes the pending accept with an error, and this check then ends
      // the chain. Any other failed accept only skips its session, and the next accept is still
      // queued.
      if (!acceptor.is_open()) return;
      if (!ec) {
        if (tlsContext) {
          std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
              beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tlsContext), content)
              ->run();
        } else {
          std::make_shared<Session<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), content)->run();
        }
      }
      accept();
    });
  }
};

FileService::FileService(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

FileService::~FileService() { stop(); }

std::unique_ptr<FileService> FileService::start(Config config) {
  auto impl = std::make_shared<Impl>();
  impl->content->rootFolder = config.rootFolder;
  // Either file name turns TLS on, and a certificate or key that cannot be loaded makes start()
  // return nothing rather than fall back to plain HTTP.
  if (!config.certificateFile.empty() || !config.privateKeyFile.empty()) {
    try {
      impl->tlsContext.emplace(asio::ssl::context::tls_server);
      impl->tlsContext->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                                    asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                                    asio::ssl::context::no_tlsv1_1);
      impl->tlsContext->use_certificate_chain_file(config.certificateFile);
      impl->tlsContext->use_private_key_file(config.privateKeyFile, asio::ssl::context::pem);
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  if (!impl->listen(config.port)) return nullptr;
  // Queued before the thread starts, because io.run() returns at once when it has no work.
  impl->accept();
  // The thread borrows the Impl: the service object owns it and joins the thread first.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] {
    try {
      raw->io.run();
    } catch (...) {
      // A failing handler ends the service rather than the process.
    }
  });
  return std::unique_ptr<FileService>(new FileService(std::move(impl)));
}

std::optional<FileService::Certificates> FileService::makeTestCertificates(const std::string& folder) {
  const Certificates certs{folder + "/ca.pem", folder + "/server.pem", folder + "/server.key"};
  // With -nodes the keys are stored without a passphrase, so neither openssl nor the later key
  // loading asks for one.
  const std::vector<std::string> ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> ca = {"openssl", "req", "-x509"};
  ca.insert(ca.end(), ecKey.begin(), ecKey.end());
  ca.insert(ca.end(), {"-keyout", folder + "/ca.key", "-out", certs.caFile, "-subj", "/CN=File Service Test CA",
                       "-days", "2"});
  std::vector<std::string> request = {"openssl", "req"};
  request.insert(request.end(), ecKey.begin(), ecKey.end());
  request.insert(request.end(),
                 {"-keyout", certs.privateKeyFile, "-out", folder + "/server.csr", "-subj", "/CN=127.0.0.1"});
  const std::string extensions = folder + "/server.ext";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // openssl reads it. The entry names the IP address because clients match an address against this
  // list.
  std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\n";
  const std::vector<std::string> sign = {"openssl", "x509", "-req", "-in", folder + "/server.csr", "-CA", certs.caFile,
                                         "-CAkey", folder + "/ca.key", "-CAcreateserial", "-out",
                                         certs.certificateFile, "-days", "2", "-extfile", extensions};
  // The order matters: signing needs the CA files of the first run and the request of the second.
  if (!run(ca) || !run(request) || !run(sign)) return std::nullopt;
  return certs;
}

std::string FileService::storedFile(std::string_view webPath, std::string_view content,
                                    std::optional<uint32_t> checksum) {
  std::string payload(content);
  // A name with one of these endings is compressed first and then enciphered; other content stays
  // as given. "a.html" does not end in ".htm", so a name matches one entry at most.
  for (std::string_view suffix : {".htm", ".html", ".css", ".js"}) {
    if (!platform::hasSuffix(webPath, suffix)) continue;
    payload = gzip(content).value_or(std::string());
    std::vector<uint8_t> bytes(payload.begin(), payload.end());
    streamConvert(qmxCipherKeyA(), bytes);
    payload.assign(bytes.begin(), bytes.end());
    break;
  }
  // Taken over the payload in its final form, after compression and cipher. A caller's value
  // replaces it, for instance to store a file whose checksum does not match.
  const uint32_t crc = checksum.value_or(
      brokersim::checksum({reinterpret_cast<const uint8_t*>(payload.data()), payload.size()}));
  // Lowest byte first: 0x11223344 is appended as 44 33 22 11.
  for (int shift = 0; shift < 32; shift += 8) payload.push_back(static_cast<char>((crc >> shift) & 0xFF));
  return payload;
}

uint16_t FileService::port() const { return impl_->port; }

bool FileService::tls() const { return impl_->tlsContext.has_value(); }

std::string FileService::origin() const {
  return platform::format("%@://127.0.0.1:%d", tls() ? "https" : "http", static_cast<int>(port()));
}

void FileService::setFile(std::string path, std::string bytes) {
  setReply(std::move(path), Reply{200, std::move(bytes), std::nullopt});
}

void FileService::setReply(std::string path, Reply reply) {
  std::lock_guard lock(impl_->content->mutex);
  // Drops the target of an earlier redirect, which replyFor() would otherwise still send with the
  // new reply. It must precede the next line, which moves path away.
  impl_->content->locations.erase(path);
  impl_->content->replies[std::move(path)] = std::move(reply);
}

void FileService::setRedirect(std::string path, std::string location, int status) {
  std::lock_guard lock(impl_->content->mutex);
  impl_->content->replies[path] = Reply{status, {}, std::nullopt};
  impl_->content->locations[std::move(path)] = std::move(location);
}

void FileService::removeFile(const std::string& path) {
  std::lock_guard lock(impl_->content->mutex);
  impl_->content->replies.erase(path);
  impl_->content->locations.erase(path);
}

std::vector<std::string> FileService::requests() const {
  std::lock_guard lock(impl_->content->mutex);
  return impl_->content->requests;
}

void FileService::clearRequests() {
  std::lock_guard lock(impl_->content->mutex);
  impl_->content->requests.clear();
}

void FileService::stop() {
  // A second caller waits here until the first has joined, then finds the thread no longer
  // joinable and returns.
  std::lock_guard lock(impl_->stopMutex);
  if (!impl_->thread.joinable()) return;
  Impl* raw = impl_.get();
  // The acceptor is in use on the network thread, so it is closed there and not from the caller's.
  // io.stop() then abandons open sessions without finishing them. The join means stop() must not
  // be called from that thread.
  asio::post(impl_->io, [raw] {
    beast::error_code ignored;
    raw->acceptor.close(ignored);
    raw->io.stop();
  });
  impl_->thread.join();
}

}  // namespace brokersim

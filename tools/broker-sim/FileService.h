#pragma once
// FileService: the trading server's file service, simulated on 127.0.0.1 only. A GET of
// "/download" + web path + ".d" answers the stored file of that web path: payload and 4-byte
// checksum trailer (storedFile below). Over https when given a certificate and key, else over
// plain http. Files come from what the test sets (setFile, setReply) or, failing that, from a
// root folder (<root>/<web path>.d, names confined to the root); anything else is 404. One
// request per connection ("Connection: close"). Its network runs on a thread of its own;
// every method may be called from any thread.
//
// Typical test use:
//   auto certs = FileService::makeTestCertificates(tempFolder);   // runs the openssl command
//   platform::HttpClient::setExtraCAFile(certs->caFile);
//   FileService::Config config;
//   config.certificateFile = certs->certificateFile;
//   config.privateKeyFile = certs->privateKeyFile;
//   auto service = FileService::start(config);
//   service->setFile("/web/a.htm.d", FileService::storedFile("/web/a.htm", "<p>hi</p>"));

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brokersim {

class FileService {
 public:
  // Request heads above this are refused (the connection is closed unanswered).
  static constexpr size_t kMaxHeadBytes = 16 * 1024;

  struct Config {
    uint16_t port = 0;            // 0: a free port
    std::string certificateFile;  // PEM; with the key: https, else plain http
    std::string privateKeyFile;   // PEM
    std::string rootFolder;       // optional: files served from <root>/<web path>.d
  };

  struct Reply {
    int status = 200;
    std::string body;
    // Set: the header announces this many bytes but only `body` is written before the
    // connection closes (a transfer cut short).
    std::optional<size_t> announcedLength;
  };

  // Certificates for 127.0.0.1 made with the openssl command: a CA of their own and a server
  // certificate it signed (valid two days).
  struct Certificates {
    std::string caFile;
    std::string certificateFile;
    std::string privateKeyFile;
  };

  // Listens and starts the network thread; nothing when the port cannot be bound or the
  // certificate or key cannot be loaded.
  static std::unique_ptr<FileService> start(Config config);
  // Writes ca.pem, server.pem and server.key (and work files) into the folder, which must
  // exist; nothing when openssl is missing or fails.
  static std::optional<Certificates> makeTestCertificates(const std::string& folder);
  // The stored file of a web path: for ".htm", ".html", ".css" and ".js" (exact case) the
  // content gzip-compressed and enciphered by the stream cipher under key A, else the content;
  // then the checksum, little-endian (the CRC-32 of the payload when not given).
  static std::string storedFile(std::string_view webPath, std::string_view content,
                                std::optional<uint32_t> checksum = std::nullopt);

  FileService(const FileService&) = delete;
  FileService& operator=(const FileService&) = delete;
  ~FileService();

  uint16_t port() const;
  bool tls() const;
  // "https://127.0.0.1:<port>" or "http://127.0.0.1:<port>".
  std::string origin() const;

  // `path` is the web path with ".d" as it follows "/download" (percent escapes of the
  // request are decoded before the lookup).
  void setFile(std::string path, std::string bytes);
  void setReply(std::string path, Reply reply);
  // Answers `path` with a redirect to `location` (an empty body).
  void setRedirect(std::string path, std::string location, int status = 302);
  void removeFile(const std::string& path);

  // Request targets as they arrived, in order.
  std::vector<std::string> requests() const;
  void clearRequests();

  // Closes the listener and ends the network thread. Idempotent.
  void stop();

 private:
  struct Impl;
  explicit FileService(std::shared_ptr<Impl> impl);

  std::shared_ptr<Impl> impl_;
};

}  // namespace brokersim

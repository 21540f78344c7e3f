#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/core/DispatchQueue.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

namespace platform {

namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr size_t kMaxCABytes = 8 * 1024 * 1024;

void ensureGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The trusted CAs when an extra CA file is set: the system bundle followed by the extra
// file, handed to libcurl as one blob, because a CA file given to libcurl replaces its
// default bundle instead of adding to it. Null: libcurl's default bundle alone.
std::mutex caMutex;
std::shared_ptr<const std::string> caBundle;

std::shared_ptr<const std::string> currentCABundle() {
  std::lock_guard lock(caMutex);
  return caBundle;
}

std::string systemCAFilePath() {
  ensureGlobalInit();
  std::string path;
  if (CURL* curl = curl_easy_init()) {
    char* value = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &value) == CURLE_OK && value != nullptr) {
      path = value;
    }
    curl_easy_cleanup(curl);
  }
  return path;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

bool isTokenChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isValidHeader(std::string_view name, std::string_view value) {
  if (name.empty()) {
    return false;
  }
  for (char c : name) {
    if (!isTokenChar(c)) {
      return false;
    }
  }
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string_view trimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// State of one transfer, shared with libcurl's callbacks.
struct Transfer {
  HttpClient::Response response;
  size_t maxBodyBytes = 0;
  size_t headerBytes = 0;  // header lines of the current answer, held against the cap
  CURL* easy = nullptr;
  std::shared_ptr<HttpClient::HeldBytes> held;  // the body's buffer, against the request's budget
  bool bodyTooLarge = false;
  bool overBudget = false;
  bool headersTooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  Data& body = transfer->response.body;
  if (length > transfer->maxBodyBytes - body.size()) {
    transfer->bodyTooLarge = true;
    return 0;  // aborts the transfer
  }
  if (transfer->held && body.size() + length > body.capacity()) {
    // The buffer's growth is what the body costs, taken before it is made: at once the
    // length the answer announced, else doubling.
    size_t capacity = std::max(body.capacity() * 2, body.size() + length);
    curl_off_t announced = -1;
    if (body.capacity() == 0 && curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
        announced > 0 && static_cast<uint64_t>(announced) <= transfer->maxBodyBytes) {
      capacity = std::max(static_cast<size_t>(announced), length);
    }
    if (!transfer->held->resize(capacity)) {
      transfer->bodyTooLarge = true;
      transfer->overBudget = true;
      return 0;
    }
    body.reserve(capacity);
  }
  body.insert(body.end(), data, data + length);
  return length;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  const std::string_view line(data, length);
  HttpClient::Headers& headers = transfer->response.headers;
  // Each answer (a redirect, a 100 Continue, the final one) starts with its status line;
  // only the last answer's headers are kept.
  if (hasPrefix(line, "HTTP/")) {
    headers.clear();
    transfer->headerBytes = 0;
  }
  transfer->headerBytes += length;
  if (transfer->headerBytes > HttpClient::kMaxHeaderBytes) {
    transfer->headersTooLarge = true;
    return 0;
  }
  if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    // An old-style continuation line belongs to the header before it.
    if (!headers.empty()) {
      std::string& value = headers.back().second;
      value += ' ';
      value += trimBlanks(line);
    }
    return length;
  }
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    headers.emplace_back(std::string(trimBlanks(line.substr(0, colon))),
                         std::string(trimBlanks(line.substr(colon + 1))));
  }
  return length;
}

HttpClient::Error errorOf(CURLcode code, const Transfer& transfer) {
  switch (code) {
    case CURLE_OK:
      return HttpClient::Error::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpClient::Error::UnsupportedScheme;
    case CURLE_URL_MALFORMAT:
      return HttpClient::Error::InvalidRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpClient::Error::Resolve;
    case CURLE_COULDNT_CONNECT:
      return HttpClient::Error::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpClient::Error::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpClient::Error::Tls;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpClient::Error::BodyTooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpClient::Error::TooManyRedirects;
    case CURLE_WRITE_ERROR:
      if (transfer.bodyTooLarge) {
        return HttpClient::Error::BodyTooLarge;
      }
      if (transfer.headersTooLarge) {
        return HttpClient::Error::HeadersTooLarge;
      }
      return HttpClient::Error::Transfer;
    default:
      // The header callback's abort surfaces under a few codes depending on where it hit.
      return transfer.headersTooLarge ? HttpClient::Error::HeadersTooLarge
                                      : HttpClient::Error::Transfer;
  }
}

// An easy handle on a multi handle of its own; removed and cleaned up in libcurl's order.
struct Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  bool added = false;

  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    if (added) {
      curl_multi_remove_handle(multi, easy);
    }
    if (easy != nullptr) {
      curl_easy_cleanup(easy);
    }
    if (multi != nullptr) {
      curl_multi_cleanup(multi);
    }
  }
};

// Not a code libcurl gives: the transfer was ended by its cancellation.
constexpr CURLcode kCancelledCode = CURL_LAST;

CURLcode runTransfer(Handles& handles, const HttpClient::Cancellation* cancellation) {
  if (curl_multi_add_handle(handles.multi, handles.easy) != CURLM_OK) {
    return CURLE_FAILED_INIT;
  }
  handles.added = true;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(handles.multi, &running) != CURLM_OK) {
      return CURLE_FAILED_INIT;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(handles.multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handles.easy) {
          return message->data.result;
        }
      }
      return CURLE_RECV_ERROR;
    }
    if (cancellation != nullptr && cancellation->isCancelled()) {
      return kCancelledCode;
    }
    // cancel() wakes this wait; libcurl's own timers bound it otherwise.
    if (curl_multi_poll(handles.multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      return CURLE_FAILED_INIT;
    }
  }
}

// Parses the URL and checks its scheme before anything goes on the wire.
HttpClient::Error parseUrl(const std::string& text, CurlPtr<CURLU>& url) {
  url.reset(curl_url());
  if (!url) {
    return HttpClient::Error::Transfer;
  }
  const CURLUcode parsed = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0);
  if (parsed == CURLUE_UNSUPPORTED_SCHEME) {
    return HttpClient::Error::UnsupportedScheme;
  }
  if (parsed != CURLUE_OK) {
    return HttpClient::Error::InvalidRequest;
  }
  char* rawScheme = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &rawScheme, 0) != CURLUE_OK) {
    return HttpClient::Error::InvalidRequest;
  }
  CurlPtr<char> scheme(rawScheme);
  const std::string lower = toLowerAscii(scheme.get());
  return lower == "http" || lower == "https" ? HttpClient::Error::None
                                             : HttpClient::Error::UnsupportedScheme;
}

// Nothing when a header is unusable.
std::optional<CurlPtr<curl_slist>> buildHeaders(const HttpClient::Headers& headers) {
  CurlPtr<curl_slist> list;
  bool hasExpect = false;
  auto append = [&list](const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next == nullptr) {
      return false;
    }
    (void)list.release();
    list.reset(next);
    return true;
  };
  for (const auto& [name, value] : headers) {
    if (!isValidHeader(name, value)) {
      return std::nullopt;
    }
    if (equalsIgnoringCase(name, "Content-Length")) {
      continue;
    }
    hasExpect = hasExpect || equalsIgnoringCase(name, "Expect");
    // "Name;" is libcurl's way to send a header with an empty value ("Name:" would remove it).
    if (!append(value.empty() ? name + ";" : name + ": " + value)) {
      return std::nullopt;
    }
  }
  // libcurl would otherwise hold back larger bodies for a "100 Continue" that simple
  // servers never send, adding a second of delay to each such request.
  if (!hasExpect && !append("Expect:")) {
    return std::nullopt;
  }
  return list;
}

}  // namespace

std::optional<std::string> HttpClient::Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

HttpClient::Response HttpClient::perform(const Request& request) {
  ensureGlobalInit();
  Transfer transfer;
  transfer.maxBodyBytes = request.maxBodyBytes;
  if (request.budget) {
    transfer.held = std::make_shared<HeldBytes>(request.budget);
  }
  Response& response = transfer.response;

  CurlPtr<CURLU> url;
  if (Error error = parseUrl(request.url, url); error != Error::None) {
    response.error = error;
    return response;
  }
  auto headers = buildHeaders(request.headers);
  if (!headers) {
    response.error = Error::InvalidRequest;
    return response;
  }
  // What libcurl reads through pointers lives until the handles are gone: the CA bundle is
  // handed over without a copy, and the error buffer may still be written while the easy
  // handle and its connections are cleaned up.
  const std::shared_ptr<const std::string> bundle = currentCABundle();
  char errorText[CURL_ERROR_SIZE] = {};
  Handles handles;
  handles.easy = curl_easy_init();
  handles.multi = curl_multi_init();
  if (handles.easy == nullptr || handles.multi == nullptr) {
    return response;
  }
  CURL* handle = handles.easy;
  transfer.easy = handle;

  curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (bundle) {
    curl_blob blob{const_cast<char*>(bundle->data()), bundle->size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
  }
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // signals would hit other threads
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers->get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  if (request.method == Method::Post) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
  } else {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }

  // The transfer runs on a multi handle of its own, so that a cancellation can wake it.
  if (request.cancellation && !request.cancellation->enter(handles.multi)) {
    response.error = Error::Cancelled;
    response.message = "cancelled";
    return response;
  }
  const CURLcode code = runTransfer(handles, request.cancellation.get());
  if (request.cancellation) {
    request.cancellation->leave(handles.multi);
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  response.error = code == kCancelledCode ? Error::Cancelled : errorOf(code, transfer);
  if (response.error != Error::None) {
    response.body = Data();
    response.message = response.error == Error::Cancelled ? "cancelled"
                       : transfer.overBudget             ? "the body would go past what its owner may hold"
                       : errorText[0] != '\0'           ? errorText
                                                         : curl_easy_strerror(code);
  } else if (transfer.held && transfer.held->size() > 0) {
    response.held = std::move(transfer.held);
  }
  return response;
}

bool HttpClient::ByteBudget::take(size_t bytes) {
  size_t held = held_.load();
  do {
    if (bytes > limit_ || held > limit_ - bytes) {
      return false;
    }
  } while (!held_.compare_exchange_weak(held, held + bytes));
  return true;
}

void HttpClient::ByteBudget::give(size_t bytes) {
  held_.fetch_sub(bytes);
}

bool HttpClient::HeldBytes::resize(size_t bytes) {
  if (budget_) {
    if (bytes > bytes_ && !budget_->take(bytes - bytes_)) {
      return false;
    }
    if (bytes < bytes_) {
      budget_->give(bytes_ - bytes);
    }
  }
  bytes_ = bytes;
  return true;
}

void HttpClient::Cancellation::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  for (void* transfer : transfers_) {
    curl_multi_wakeup(static_cast<CURLM*>(transfer));
  }
}

bool HttpClient::Cancellation::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

bool HttpClient::Cancellation::enter(void* transfer) {
  std::lock_guard lock(mutex_);
  if (cancelled_) {
    return false;
  }
  transfers_.push_back(transfer);
  return true;
}

void HttpClient::Cancellation::leave(void* transfer) {
  // Under the lock, so that cancel() never wakes a multi handle being cleaned up.
  std::lock_guard lock(mutex_);
  std::erase(transfers_, transfer);
}

void HttpClient::performAsync(Request request, std::shared_ptr<DispatchQueue> queue,
                              std::function<void(Response)> done) {
  DispatchQueue::global()->async(
      [request = std::move(request), queue = std::move(queue), done = std::move(done)]() mutable {
        Response response = perform(request);
        if (!done) {
          return;
        }
        if (!queue) {
          done(std::move(response));
          return;
        }
        queue->async([response = std::move(response), done = std::move(done)]() mutable {
          done(std::move(response));
        });
      });
}

bool HttpClient::setExtraCAFile(const std::string& path) {
  if (path.empty()) {
    std::lock_guard lock(caMutex);
    caBundle.reset();
    return true;
  }
  auto extra = FileUtil::readTextFile(path, kMaxCABytes);
  if (!extra || extra->find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    return false;
  }
  // Without a readable system bundle the extra CAs are trusted alone: that only narrows trust.
  std::string combined;
  if (const std::string system = systemCAFilePath(); !system.empty()) {
    combined = FileUtil::readTextFile(system, kMaxCABytes).value_or(std::string());
  }
  combined += "\n";
  combined += *extra;
  std::lock_guard lock(caMutex);
  caBundle = std::make_shared<const std::string>(std::move(combined));
  return true;
}

}  // namespace platform

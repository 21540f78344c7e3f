// Request routing of qmxHTTPConnection: the page commands ("/req..."), forwarded server
// requests and their answers, and web files.
//
// Every name a page sends that becomes a file ("/reqreadfile", "/reqsavefile", the "path"
// of "/reqloadfile", the document name of an answer 20106, web paths) is confined to the web
// root by qmxHttpfilepath; a name it refuses reads nothing, writes nothing and fetches
// nothing.
#include "Kestrum/qmxServer/qmxHTTPConnection.h"

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxCipher.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxOwnedSelf.h"
#include "Kestrum/base/qmxSession.h"
#include "Kestrum/base/qmxStringPrivate.h"
#include "Kestrum/qmxServer/qmxHTTPData.h"
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"
#include "Kestrum/qmxServer/qmxHTTPSendData.h"
#include "Kestrum/qmxServer/qmxHTTPServer.h"
#include "Kestrum/qmxServer/qmxHttpFileDownload.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxWebDataEnvelope.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxKeyReqno.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "Kestrum/qmxSocket/qmxNetStatus.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "Kestrum/qmxSocket/qmxTraceMask.h"
#include "platform/core/Clock.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/FileUtil.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

namespace {

using platform::Data;
using platform::Dictionary;
using platform::Value;

constexpr std::string_view kFileContentType = "*/*;charset=utf-8";
constexpr std::string_view kDocumentFolder = "/查看资讯";
constexpr std::string_view kOpenDocument = "QMXNotifi_OpenDocument";
constexpr std::string_view kDocumentAction = "20106";
constexpr std::string_view kNoActionMessage = "Action功能号不能为空!!";
constexpr int kMaxReqno = 0xFFFE;

// The paths whose body is opened and whose token type is read.
constexpr std::string_view kParamPaths[] = {"/reqxml",   "/reqbinary",    "/reqsofttodo", "/reqlocal",
                                            "/reqloadfile", "/reqsignature", "/reqsavemap"};

bool logBit(int bit) { return (g_qmxLogLevel.load() & bit) != 0; }

// A request field as text: strings as they are, numbers in decimal, anything else "".
std::string textOf(const Value* value) {
  if (!value) return {};
  if (value->isString()) return *value->asString();
  if (value->isNumber()) return value->description();
  return {};
}

// A dictionary as traces show it: secret and substituted values masked.
std::string traced(const Dictionary* dict, const std::vector<std::string>& substituted = {}) {
  return dict ? Value(qmxMaskedForTrace(*dict, substituted)).description() : "(null)";
}

// An absolute-form target ("http://host/path") names the same resource as its path.
std::string_view originFormPath(std::string_view path) {
  if (!platform::hasPrefixIgnoringCase(path, "http://") && !platform::hasPrefixIgnoringCase(path, "https://")) {
    return path;
  }
  const size_t slash = path.find('/', path.find("://") + 3);
  return slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
}

// "key=value&..." text as a dictionary, values URL-decoded when asked.
Dictionary pairsOf(const Data& bytes, bool decode) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!platform::isValidUtf8(text)) return {};
  return qmxNSMutableDictionarySeparatedByString(text, "&", decode);
}

// The body dictionary: the body's text opened as a web-data envelope (plain text passes),
// split into pairs. Nothing for no body, a body that is not UTF-8, or an expired envelope.
std::optional<Dictionary> bodyDictionary(const std::optional<Data>& body, bool urlEncoded) {
  if (!body || body->empty()) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(body->data()), body->size());
  if (!platform::isValidUtf8(text)) return std::nullopt;
  const std::optional<std::string> opened = qmxHttpPrivate::qmxDescryptData(text);
  if (!opened || opened->empty()) return std::nullopt;
  return qmxNSMutableDictionarySeparatedByString(*opened, "&", urlEncoded);
}

// The file name of "name=<file>": the second piece at "="; empty when there is none.
std::string fileNameOf(std::string_view decodedQuery) {
  const std::vector<std::string> pieces = platform::split(decodedQuery, "=");
  return pieces.size() < 2 ? std::string() : pieces[1];
}

// The web-root path of a page's file name; "" for none or a name that leaves the root.
std::string webRootFile(std::string_view name) {
  return name.empty() ? std::string() : qmxHttpPrivate::qmxHttpfilepath(name);
}

// A page may write any file of the web root, stored web files included: a page served from
// memory must then be read anew.
bool writeInWebRoot(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.empty()) return false;
  platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(path));
  const bool written = platform::FileUtil::writeAtomically(path, bytes);
  qmxHTTPPageCache::shared().forget(path);
  return written;
}

// The document name of a send dictionary's "FILENAME": its last part after a backslash or a
// slash, so a name cannot climb out of the documents' folder.
std::string documentName(const Dictionary& sendData) {
  const std::string name = textOf(qmxObjectForKey(sendData, "FILENAME"));
  const size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// A channel send that may wait, which the network thread must not make: through a proxy
// it waits for the exchange's answer; a channel without its link is set up first; a host's
// header hook may do anything. A direct link's send only hands the packet to the socket.
bool channelSendMayWait(const qmxMoblieStockComm* channel) {
  if (g_nConnectType.load() != kqmxConnectSocket || !channel || !channel->dataSocket()) return true;
  return platform::responds(channel, qmxMoblieStockComm::kAddCommHeadHook) ||
         platform::responds(channel, qmxMoblieStockComm::kAddCommJYHeadHook);
}

}  // namespace

// ---- routing ----

void qmxHTTPConnection::sendToChannel(qmxHTTPSendData& sender, const std::shared_ptr<qmxMoblieStockComm>& channel) {
  if (sender.socketSendData(channel) == 0) onSenddataError(nullptr, 1);
}

qmxHTTPConnection::qmxRouteResult qmxHTTPConnection::dataFormethod(std::string_view method, std::string_view path,
                                                                   std::string_view query,
                                                                   const std::optional<platform::Data>& body,
                                                                   bool urlEncoded, int flags) {
  std::string lowerStorage;
  const std::string_view lowerPath = platform::lowerAsciiView(originFormPath(path), lowerStorage);
  Dictionary param = qmxNSMutableDictionarySeparatedByString(query, "&", true);
  removeQmxObjectForKey(param, "QMXREQUESTCRC");

  std::optional<Dictionary> post;
  int tokenType = 0;
  if (bDealParamValue(lowerPath)) {
    post = bodyDictionary(body, urlEncoded);
    if (logBit(8)) qmxConsoleLog(traced(post ? &*post : nullptr));
    std::string token = textOf(qmxObjectForKey(param, "tokentype"));
    if (token.empty() && post) token = textOf(qmxObjectForKey(*post, "tokentype"));
    tokenType = platform::intValue(token);
  }
  const Dictionary* postPtr = post ? &*post : nullptr;
  const int session = getReqSession();
  auto has = [&lowerPath](std::string_view prefix) { return platform::hasPrefix(lowerPath, prefix); };

  if (has("/reqxml") || has("/reqbinary")) {
    if (has("/reqbinary") && !qmxObjectForKey(param, "ReqLinkType")) param.set("ReqLinkType", Value("2"));
    std::string link = textOf(qmxObjectForKey(param, "ReqLinkType"));
    if (link.empty() && post) link = textOf(qmxObjectForKey(*post, "ReqLinkType"));
    const int linkType = link.empty() ? getReqLinkType(session) : platform::intValue(link);

    Dictionary sendValue;
    OnDealRequestData(sendValue, param, postPtr, tokenType);
    int reqno = _nqmxReq.load() + 1;
    if (reqno > kMaxReqno) reqno = 1;
    _nqmxReq = reqno;
    // Any letter case of "Reqno" the page sent goes: the key alone decides whose answer it is.
    removeQmxObjectForKey(sendValue, "Reqno");
    // The connection names itself as the requester: its id is unique to it for the process.
    sendValue.set("Reqno", Value(qmxKeyReqno(this, reqno)));
    if (textOf(qmxObjectForKey(sendValue, "Action")).empty()) {
      doReplyErrToServer(-100, kNoActionMessage);
      return qmxRouteResult::kReplied;
    }
    sendValue.set("qmxreqfrom", Value("ios.webview"));
    auto sender = qmxHTTPSendData::create(std::move(sendValue));
    sender->setQmxdelegate(qmxOwnedSelf(this));
    const int linkSession = qmxSessionOfIndex(linkType);
    std::shared_ptr<qmxMoblieStockComm> channel = qmxMoblieStockComm::getInstance(linkSession);
    if (onNetworkThread_ && channelSendMayWait(channel.get())) {
      // The network thread carries the channel's answers: it must never wait for one.
      connectionQueue_->async([self = sharedAs<qmxHTTPConnection>(), sender, linkSession] {
        self->sendToChannel(*sender, qmxMoblieStockComm::getShareInstance(linkSession));
      });
      return qmxRouteResult::kReplied;
    }
    sendToChannel(*sender, channel ? channel : qmxMoblieStockComm::getShareInstance(linkSession));
    return qmxRouteResult::kReplied;
  }

  // Fetched after the forwarded requests: they reach the store through OnDealRequestData.
  auto store = qmxHTTPData::getShareInstance();
  if (has("/reqsofttodo")) {
    const bool answered = store->callSetlocalValueExten(param);
    store->setLocalValue(&param);
    if (post) {
      store->callSetlocalValueExten(*post);
      store->setLocalValue(postPtr);
    }
    doReplyErrToServer(answered ? 1 : -1);
    return qmxRouteResult::kReplied;
  }

  if (has("/reqlocal")) {
    if (logBit(4)) qmxConsoleLog(platform::format("/reqlocal?%@\r\n postdata:%@", traced(&param), traced(postPtr)));
    Dictionary values;
    store->answerLocalValues(values, &param, tokenType);
    store->answerLocalValues(values, postPtr, tokenType);
    doReplyDataToServer(Value(std::move(values)));
    return qmxRouteResult::kReplied;
  }

  if (has("/reqsavemap")) {
    // The raw body, not an envelope: pages save plain pairs.
    const Dictionary saved = body && !body->empty() ? pairsOf(*body, urlEncoded) : Dictionary();
    if (logBit(4)) qmxConsoleLog(platform::format("/reqsavemap?%@\r\n postdata:%@", traced(&param), traced(&saved)));
    // Above the cap the whole save is refused and the earlier values stay.
    const bool stored =
        store->setMapValues(&param, saved.empty() ? nullptr : &saved, qmxHTTPServer::mapStoreLimitBytes());
    doReplyErrToServer(stored ? 1 : -1);
    return qmxRouteResult::kReplied;
  }

  if (has("/reqreadmap")) {
    if (logBit(4)) qmxConsoleLog(platform::format("/reqreadmap?%@\r\n postdata:%@", traced(&param), traced(postPtr)));
    doReplyDataToServer(Value(store->getMapValue()));
    return qmxRouteResult::kReplied;
  }

  if (has("/reqreadfile")) {
    const std::string decodedQuery = qmxdecodeURLString(query).value_or("");
    if (logBit(4)) qmxConsoleLog(platform::format("/reqreadfile?%@", fileNameOf(decodedQuery)));
    // Always 200: a missing file reads as empty.
    responseBlock(200, "POST", platform::Date{platform::Clock::shared().wallNow()},
                  reqReadFile(decodedQuery).value_or(Data()), kReplyDynamic, kFileContentType);
    return qmxRouteResult::kReplied;
  }

  if (has("/reqsavefile")) {
    const std::string decodedQuery = qmxdecodeURLString(query).value_or("");
    if (logBit(4)) qmxConsoleLog(platform::format("/reqsavefile?%@", fileNameOf(decodedQuery)));
    doReplyErrToServer(reqSaveFile(decodedQuery, body) ? 1 : -1);
    return qmxRouteResult::kReplied;
  }

  auto self = sharedAs<qmxHTTPConnection>();
  const std::string replyMethod(method);
  auto complete = [self, replyMethod](std::optional<platform::Date> date, std::optional<Data> data,
                                      const std::string& mimeType, int replyFlags) {
    self->responseBlock(200, replyMethod, date, std::move(data), replyFlags, mimeType);
  };

  if (has("/reqloadfile")) {
    if (logBit(4)) qmxConsoleLog(platform::format("/reqloadfile?%@", traced(&param)));
    if (const std::string file = textOf(qmxObjectForKey(param, "path")); !file.empty()) {
      if (webRootFile(file).empty()) return qmxRouteResult::kNoWebFile;
      qmxHttpPrivate::qmxhttpfiledownload(file, "127.0.0.1", 0, flags | kReplyLocalLoad, session, complete);
      return qmxRouteResult::kReplied;
    }
    if (const std::string url = textOf(qmxObjectForKey(param, "url")); !url.empty()) {
      // Only web addresses: never a local file or another scheme.
      if (!platform::hasPrefixIgnoringCase(url, "http://") && !platform::hasPrefixIgnoringCase(url, "https://")) {
        return qmxRouteResult::kNoWebFile;
      }
      qmxHttpPrivate::qmxhttpfiledownload(url, "127.0.0.1", 0, flags | kReplyFullUrl, session, complete);
      return qmxRouteResult::kReplied;
    }
    return qmxRouteResult::kNothing;
  }

  if (has("/reqsignature")) {
    if (logBit(4)) {
      qmxConsoleLog(platform::format("/reqsignature?%@\r\n postdata:%@", traced(&param), traced(postPtr)));
    }
    Dictionary values;
    qmxHTTPData::getlocalValue(values, &param, tokenType);
    qmxHTTPData::getlocalValue(values, postPtr, tokenType);
    const std::optional<Dictionary> signature = store->callHttpGetSignatureData(values);
    if (!signature) return qmxRouteResult::kNothing;
    doReplyDataToServer(Value(*signature));
    return qmxRouteResult::kReplied;
  }

  // A web file, from the cache or the file service of the session's server.
  if (logBit(4)) qmxConsoleLog(platform::format("filedownload?%@", lowerPath));
  std::string webPath(lowerPath);
  if (platform::contains(webPath, "/skin/")) {
    flags |= kReplySkinFile;
    const int skin = g_nSkinType.load();
    if (skin > 0) webPath = platform::replaceAll(webPath, "/skin/", platform::format("/skin%02d/", skin));
  }
  // A folder's page is its "index.htm".
  const std::string fileOnDisk = webRootFile(platform::hasSuffix(webPath, "/") ? webPath + "index.htm" : webPath);
  if (fileOnDisk.empty()) return qmxRouteResult::kNoWebFile;
  // A cached file is served without asking the server lists: pages keep working while no
  // server is known.
  const std::vector<std::string> address =
      platform::split(QMXServerListDeal::initShareClass()->GetAddressInfo(session), ":");
  const std::string host = address.empty() ? std::string() : address[0];
  int port = address.size() > 1 ? platform::intValue(address[1]) : 0;
  if (!qmxHttpPrivate::FileExists(fileOnDisk + ".d")) {
    // The bare root is no page of the application's: a client probing the port gets its
    // 404 at once instead of after a trip to the file service.
    if (webPath == "/") return qmxRouteResult::kNoWebFile;
    if (host.empty()) return qmxRouteResult::kNoWebFile;
    if (port < 1) port = QMXServerListDeal::initShareClass()->GetPortInfo(session);
    if (port < 1) return qmxRouteResult::kNoWebFile;
  }
  qmxHttpPrivate::qmxhttpfiledownload(webPath, host, port, flags | kReplyCachedFile, session, complete);
  return qmxRouteResult::kReplied;
}

qmxHTTPConnection::qmxRouteResult qmxHTTPConnection::dataFormethod(std::string_view method, std::string_view path,
                                                                   std::string_view query, bool urlEncoded,
                                                                   int flags) {
  return dataFormethod(method, path, query, std::nullopt, urlEncoded, flags);
}

qmxHTTPConnection::qmxRouteResult qmxHTTPConnection::dataFormethod(std::string_view method, std::string_view path,
                                                                   bool urlEncoded, int flags) {
  return dataFormethod(method, path, std::string_view{}, std::nullopt, urlEncoded, flags);
}

bool qmxHTTPConnection::bDealParamValue(std::string_view lowerPath) const {
  for (std::string_view prefix : kParamPaths) {
    if (platform::hasPrefix(lowerPath, prefix)) return true;
  }
  return false;
}

int qmxHTTPConnection::getReqLinkType(int session) const {
  return qmxAppStringInt("qmxappserver", platform::format("qmxserver_httpReqLinkType_%d", qmxIndexOfSession(session)),
                         1);
}

void qmxHTTPConnection::OnDealRequestData(platform::Dictionary& sendValue, const platform::Dictionary& param,
                                          const platform::Dictionary* post, int tokenType) {
  const bool trace = logBit(8);
  if (trace) {
    qmxConsoleLog(platform::format("**********替换前**********************\r\n==========sendValue: %@\r\n"
                                   "==========paramValue:%@\r\n==========postValue:%@",
                                   traced(&sendValue), traced(&param), traced(post)));
  }
  std::vector<std::string> substituted;
  const std::shared_ptr<qmxHTTPData> store = qmxHTTPData::getShareInstance();
  store->replaceValues(sendValue, &param, tokenType, &substituted);
  if (post) store->replaceValues(sendValue, post, tokenType, &substituted);
  if (trace) {
    qmxConsoleLog(platform::format("**********替换后**********************\r\n==========sendValue: %@\r\n"
                                   "==========paramValue:%@\r\n==========postValue:%@",
                                   traced(&sendValue, substituted), traced(&param), traced(post)));
  }
}

std::optional<platform::Data> qmxHTTPConnection::reqReadFile(std::string_view decodedQuery) {
  const std::string path = webRootFile(fileNameOf(decodedQuery));
  if (path.empty()) return std::nullopt;
  std::optional<Data> bytes = platform::FileUtil::readFile(path, kqmxHttpFileMaxBytes);
  // The file cipher is its own inverse: stored ciphered, read back plain.
  if (bytes && g_bEncodeHttp.load()) bytes = qmxEncryptData(*bytes);
  return bytes;
}

bool qmxHTTPConnection::reqSaveFile(std::string_view decodedQuery, const std::optional<platform::Data>& data) {
  const std::string path = webRootFile(fileNameOf(decodedQuery));
  if (path.empty()) return false;
  if (g_bEncodeHttp.load()) return writeInWebRoot(path, qmxEncryptData(data.value_or(Data())));
  return data && writeInWebRoot(path, *data);
}

// ---- answers of forwarded requests (main thread) ----

uintptr_t qmxHTTPConnection::OnCommNotify(uintptr_t wParam, uintptr_t lParam) {
  return OnCommNotify(wParam, lParam, Dictionary());
}

uintptr_t qmxHTTPConnection::OnCommNotify(uintptr_t wParam, uintptr_t /*lParam*/,
                                          const platform::Dictionary& sendData) {
  auto* answer = reinterpret_cast<qmxNewMSParse*>(wParam);
  if (!answer) return 0;
  if (!answer->IsIphoneKey(static_cast<int64_t>(objectId()), _nqmxReq.load())) return 0;
  if (!answer->IsAction(kDocumentAction)) {
    // Its JSON text, capped; the error object -1 above the cap or without fields. An answer
    // held shared (as the channel holds it) stays with the reply until its text is made, so a
    // long text is made as it is sent instead of held whole beside the answer.
    if (std::shared_ptr<platform::Object> owner = answer->weak_from_this().lock()) {
      responseJsonStream(platform::Date{platform::Clock::shared().wallNow()},
                         qmxHTTPSendData::pageReplyStream(std::shared_ptr<const qmxNewMSParse>(owner, answer)));
      return 1;
    }
    responseAroundBody(200, "POST", platform::Date{platform::Clock::shared().wallNow()},
                       qmxHTTPSendData::pageReplyBody(*answer, qmxHTTPReply::kHeaderRoom), qmxHTTPReply::kHeaderRoom,
                       kReplyDynamic, qmxHTTPSendData::kJsonContentType);
    return 1;
  }
  if (answer->GetErrorNo() < 0) {
    doReplyErrToServer(-1, answer->GetErrorMessage());
    return 0;
  }
  const std::string path = qmxHttpPrivate::qmxHttpfilepath(std::string(kDocumentFolder) + documentName(sendData));
  const std::optional<Data> document = answer->GetNSDataBase64("Grid");
  // A document that is missing or cannot be stored is a failure, not something to open.
  if (!document || !writeInWebRoot(path, *document)) {
    doReplyErrToServer(-1);
    return 1;
  }
  platform::NotificationCenter::defaultCenter().post(std::string(kOpenDocument), this, Value(path));
  doReplyErrToServer(1);
  return 1;
}

// WebPage's sub-resources and parser scripts: scripts, images and style sheets a document
// loads, run and applied in document order, its load events and the end of its load. Apart
// as the second half of loading, after a document is committed.

#include "platform/ui/web/WebPage.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/web/WebPageLayout.h"
#include "platform/ui/web/WebPageParts.h"
#include "platform/ui/web/WebPictureDecoder.h"

namespace platform {

using namespace webpage;

namespace {

// Inserted scripts run in one turn of the main loop, at most (see onScriptNode): 190,000 empty
// ones in one call held the loop 9-14 s, about 60 us each; 256 stay within 20 ms. Pages that
// insert a script or a few at a time (a widget, a data block) see each run at once, as before.
constexpr unsigned kInsertedScriptsPerTurn = 256;

}  // namespace

// ---------------------------------------------------------------- sub-resources and scripts

uint64_t WebPage::startResource(const std::string& url) {
  const uint64_t id = nextResource_++;
  if (onResourceStart) {
    onResourceStart({id, url});
  }
  return id;
}

void WebPage::startSubresource(WebNode& node, const std::string& reference, bool isScript) {
  const std::optional<WebUrl> url = documentUrl_.resolve(reference);
  const std::string text = url ? url->text() : reference;
  const uint64_t resource = startResource(text);
  ++pendingResources_;
  const uint64_t documentId = documentId_;
  const uint64_t navigationId = navigationId_;
  const uint32_t handle = node.handle;
  const bool isSheet = !isScript && node.tag == "link";
  // `held`: the body's bytes, against the page's total while the page keeps the body.
  auto done = [weak = weak_from_this(), documentId, navigationId, handle, resource, text, isScript, isSheet](
                  std::optional<std::string> body, std::shared_ptr<const Image> image, const WebError& error,
                  std::shared_ptr<HttpClient::HeldBytes> held) {
    auto page = weak.lock();
    if (!page || documentId != page->documentId_ || (page->loading_ && navigationId != page->navigationId_)) {
      return;
    }
    if (page->pendingResources_ > 0) {
      --page->pendingResources_;
    }
    if (body && page->onResourceFinish) {
      page->onResourceFinish({resource, text});
    } else if (!body && page->onResourceFail) {
      page->onResourceFail({resource, text}, error);
    }
    if (image) {
      page->images_[handle] = std::move(image);
      page->contentChanged();
    }
    if (isSheet && body) {
      // Cut at the cap on one sheet: a page's styles may not cost without bound.
      std::string& sheet = page->styleSheets_[handle];
      sheet = body->substr(0, WebPageLayout::kMaxStyleSheetBytes);
      if (held) {
        (void)held->resize(sheet.capacity());  // never more than the body held already
      }
      page->heldSheets_[handle] = std::move(held);
      page->contentChanged();
    }
    if (isScript) {
      for (const auto& item : page->scripts_) {
        if (item->handle == handle && !item->code) {
          item->code = body.value_or(std::string());
          item->held = held;
          item->failed = !body;
        }
      }
      page->runReadyScripts();
    } else if (!isScript) {
      const bool isImage = page->document_->node(handle) != nullptr && page->document_->node(handle)->tag == "img";
      if (isImage) {
        page->fireEvent(handle, body ? "load" : "error", false);
      }
    }
    page->finishIfDone();
  };
  if (!url || !url->isHttp() || url->origin().opaque) {
    RunLoop::main().async(
        [done] { done(std::nullopt, nullptr, {WebError::kUnsupportedURL, "", "unsupported URL"}, nullptr); });
    return;
  }
  const WebOrigin page = documentUrl_.origin();
  WebRequest request;
  request.url = url->text();
  const std::optional<WebOrigin> initiator = page;
  HttpClient::Request http = httpRequest(request, *url, {initiator, false}, fetchSite(initiator, url->origin()),
                                         "no-cors", isScript ? "script" : (node.tag == "img" ? "image" : "style"));
  const bool isImage = node.tag == "img";
  const WebCookieJar::Owner cookieOwner =
      powers_ && page.sameOrigin(url->origin()) ? WebCookieJar::Owner::App : WebCookieJar::Owner::Page;
  subresourceTimeouts(http);
  WebFetchPool::shared().fetch(documentFetches_, std::move(http),
                           [weak = weak_from_this(), url = *url, done, isImage, cookieOwner](HttpClient::Response response) {
                             auto owner = weak.lock();
                             if (!owner) {
                               return;
                             }
                             if (!response.ok()) {
                               done(std::nullopt, nullptr, {errorCode(response.error), url.text(), response.message},
                                    nullptr);
                               return;
                             }
                             owner->storeCookies(url, response, cookieOwner);
                             // Past the page's total the one resource fails, as a network error:
                             // what the page holds stays bounded and what it shows goes on.
                             HeldText held = holdBodyText(response, owner->fetchBudget_);
                             if (held.overBudget) {
                               done(std::nullopt, nullptr, {WebError::kDataLengthExceedsMaximum, url.text(), kOverBudget},
                                    nullptr);
                               return;
                             }
                             if (!held.text || response.status >= 400) {
                               done(std::nullopt, nullptr,
                                    {WebError::kBadServerResponse, url.text(), "status " + std::to_string(response.status)},
                                    nullptr);
                               return;
                             }
                             if (!isImage) {
                               done(std::move(held.text), nullptr, {}, std::move(held.held));
                               return;
                             }
                             // The body counts against the page's total until its pixels are made.
                             owner->decodeImage(std::move(*held.text), url.text(),
                                                [done, bytes = std::move(held.held)](std::optional<std::string> body,
                                                                                     std::shared_ptr<const Image> image,
                                                                                     const WebError& error) {
                                                  done(std::move(body), std::move(image), error, nullptr);
                                                });
                           });
}

namespace {

// A GIF's header is checked like a PNG's, but pages show PNG pictures only: Image decodes
// no GIF, so one comes back empty, as it always did.
std::shared_ptr<const Image> decodePicture(const std::string& bytes) {
  return Image::fromData(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

void WebPage::decodeImage(std::string bytes, const std::string& url, const ImageDone& done) {
  const std::optional<Image::Header> header =
      Image::readHeader(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!header) {
    done(std::string(), nullptr, {});  // not a picture the page shows; loaded all the same
    return;
  }
  // What decoding costs is known from the header alone: checked before a pixel is made.
  const WebEngineOptions options = script_ ? script_->options() : WebEngine::options();
  const uint64_t cost = header->pixels() * (header->bitDepth > 8 ? 2 : 1);
  if (options.imageMaxPixels != 0 && cost > options.imageMaxPixels) {
    done(std::nullopt, nullptr, {WebError::kDataLengthExceedsMaximum, url, "the image is too large to decode"});
    return;
  }
  if (options.imagePagePixels != 0 && cost > options.imagePagePixels - std::min(imagePixels_, options.imagePagePixels)) {
    done(std::nullopt, nullptr,
         {WebError::kDataLengthExceedsMaximum, url, "the page's images are past their budget of pixels"});
    return;
  }
  imagePixels_ += cost;
  // The worker sees the bytes only: the page and its document stay on the main loop, and a
  // page gone by the time the pixels come back drops them (done holds it weakly). The app's
  // own pages decode on a thread of their own: no foreign page's pictures hold them.
  WebPictureDecoder::forPages(powers_).add(shared_from_this(), [bytes = std::move(bytes), done] {
    std::shared_ptr<const Image> image = decodePicture(bytes);
    RunLoop::main().async([image = std::move(image), done] { done(std::string(), image, {}); });
  });
}

void WebPage::onScriptNode(WebNode& node, bool fromParser) {
  const std::string* type = node.attribute("type");
  if (type != nullptr && !type->empty() && !containsIgnoringCase(*type, "javascript") &&
      !equalsIgnoringCase(*type, "module")) {
    return;  // a data block, not a script
  }
  auto item = std::make_shared<ScriptItem>();
  item->handle = node.handle;
  item->sourceUrl = documentUrl_.text();
  if (node.attribute("src") == nullptr) {
    item->code = WebDocument::textContent(node);
  }
  if (fromParser) {
    scripts_.push_back(item);
    if (node.attribute("src") != nullptr) {
      startSubresource(node, *node.attribute("src"), true);
    }
    return;
  }
  // A script a page inserts runs once it is in the document: at once, or when its file arrives.
  // One call may insert any number, and each costs entries into script even without text: a
  // turn of the main loop runs at most kInsertedScriptsPerTurn of them, and the rest wait, in
  // order, for later turns (behind them, so do scripts inserted meanwhile).
  if (item->code) {
    queueInsertedTurn();
    if (waitingScripts_.empty() && insertedThisTurn_ < kInsertedScriptsPerTurn) {
      ++insertedThisTurn_;
      runScriptText(*item->code, item->sourceUrl, item->handle);
    } else {
      waitingScripts_.push_back(std::move(item));
    }
    return;
  }
  scripts_.push_back(item);
  startSubresource(node, *node.attribute("src"), true);
}

void WebPage::queueInsertedTurn() {
  if (insertedTurnQueued_) {
    return;
  }
  insertedTurnQueued_ = true;
  RunLoop::main().async([weak = weak_from_this()] {
    if (auto page = weak.lock()) {
      page->insertedTurnQueued_ = false;
      page->insertedThisTurn_ = 0;
      page->runWaitingScripts();
    }
  });
}

void WebPage::runWaitingScripts() {
  // Each runs as an entry of the page's own, counted toward its share of time: a page past it
  // has its timers stopped, and the scripts still waiting are dropped with them.
  const uint64_t documentId = documentId_;
  while (!waitingScripts_.empty() && insertedThisTurn_ < kInsertedScriptsPerTurn) {
    const auto item = std::move(waitingScripts_.front());
    waitingScripts_.pop_front();
    ++insertedThisTurn_;
    runScriptText(*item->code, item->sourceUrl, item->handle);
    if (documentId != documentId_ || !script_ || script_->isHalted()) {
      return;
    }
  }
  if (!waitingScripts_.empty()) {
    queueInsertedTurn();
  }
}

void WebPage::runReadyScripts() {
  const uint64_t documentId = documentId_;
  while (nextScript_ < scripts_.size() && scripts_[nextScript_]->code) {
    const auto item = scripts_[nextScript_++];
    if (!item->failed) {
      const std::string code = std::exchange(*item->code, std::string());
      item->held.reset();  // its text is the script engine's now
      item->failed = !runScriptText(code, item->sourceUrl, item->handle);
    } else {
      fireEvent(item->handle, "error", false);
    }
    if (documentId != documentId_) {
      return;
    }
    if (const WebNode* node = document_->node(item->handle); node != nullptr && node->attribute("src") != nullptr && !item->failed) {
      fireEvent(item->handle, "load", false);
    }
  }
  finishIfDone();
}

bool WebPage::runScriptText(const std::string& code, const std::string& sourceUrl, uint32_t handle) {
  if (!script_) {
    return true;
  }
  // A text whose compiling could cost more than one entry may take fails as a script whose
  // file failed, before the engine sees it: a script error, its error event, and the page
  // goes on.
  if (!script_->scriptTextFits(code)) {
    if (onConsoleMessage) {
      onConsoleMessage("RangeError: the script is too large to compile (" + std::to_string(code.size()) +
                       " bytes) (" + sourceUrl + ")");
    }
    fireEvent(handle, "error", false);
    return false;
  }
  script_->evaluate("__qmxCurrentScript(" + std::to_string(handle) + ")");
  script_->evaluate(code, sourceUrl);
  script_->evaluate("__qmxCurrentScript(-1)");
  return true;
}

void WebPage::finishIfDone() {
  if (loadEventFired_ || nextScript_ < scripts_.size() || pendingResources_ > 0) {
    return;
  }
  if (script_ && script_->isHalted()) {
    return;  // its unloading reports the failure
  }
  auto self = shared_from_this();
  setDocumentLoading(false);
  const uint64_t documentId = documentId_;
  const bool wasLoading = loading_;
  fireEvent(1, "DOMContentLoaded", true);
  fireEvent(0, "load", false);
  if (documentId != documentId_ || !wasLoading || !loading_) {
    return;
  }
  loading_ = false;
  if (onLoadFinish) {
    onLoadFinish();
  }
}

void WebPage::fireEvent(uint32_t handle, const std::string& type, bool bubbles) {
  if (script_) {
    script_->evaluate("__qmxFire(" + std::to_string(handle) + ",\"" + type + "\"," + (bubbles ? "true" : "false") + ")");
  }
}

bool WebPage::clickElement(const std::string& id) {
  WebNode* node = document_->elementById(id);
  if (node == nullptr || !script_) {
    return false;
  }
  userActed();
  script_->evaluate("(function(){var e=document.getElementById(" + answerJson(id) + ");if(e)e.click();})()");
  return true;
}

std::shared_ptr<const Image> WebPage::imageFor(const std::string& id) const {
  const WebNode* node = document_->elementById(id);
  const auto it = node != nullptr ? images_.find(node->handle) : images_.end();
  return it == images_.end() ? nullptr : it->second;
}

}  // namespace platform

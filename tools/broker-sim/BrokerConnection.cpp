/*
 * Moves bytes between one client socket and the shared server state. Each read goes to onBytes,
 * which settles the transport on the first byte and feeds the frame reader or the HTTP parser; a
 * finished request goes to state_->take, and the plan that comes back becomes a Job. writeNext
 * sends the front job piece by piece, one write at a time, and is entered again after a write, a
 * gap, a paced wait or a new job. Pending handlers hold a shared_ptr to the connection, so one
 * must own it before start().
 */
#include "tools/broker-sim/BrokerConnection.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <string>

#include "tools/broker-sim/BrokerFormat.h"

namespace brokersim {

namespace http = boost::beast::http;
using boost::asio::ip::tcp;

// Members initialise in declaration order, so reader_ must use the member state_; the parameter
// has been moved from by then.
BrokerConnection::BrokerConnection(tcp::socket socket, uint64_t id, std::shared_ptr<BrokerState> state,
                                   std::function<void(uint64_t)> onClosed)
    : socket_(std::move(socket)),
      id_(id),
      state_(std::move(state)),
      onClosed_(std::move(onClosed)),
      reader_(state_->makeReader()),
      gapTimer_(socket_.get_executor()) {}

void BrokerConnection::start() {
  boost::system::error_code ignored;
  // Split writes are meant to reach the client as separate segments.
  socket_.set_option(tcp::no_delay(true), ignored);
  readMore();
}

void BrokerConnection::readMore() {
  socket_.async_read_some(boost::asio::buffer(readBuffer_),
                          [self = shared_from_this()](const boost::system::error_code& ec, size_t n) {
                            if (self->closed_) return;
                            if (ec) {
                              self->close();
                              return;
                            }
                            self->state_->noteTraffic();
                            self->onBytes(std::span<const uint8_t>(self->readBuffer_.data(), n));
                            if (!self->closed_) self->readMore();
                          });
}

void BrokerConnection::onBytes(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  // Settled once per connection: the 'P' of POST selects Http, while the 0xDD of a 2013 marker
  // lies above 'Z' (0x5A) and selects Frames.
  if (mode_ == Mode::Unknown) mode_ = (bytes[0] >= 'A' && bytes[0] <= 'Z') ? Mode::Http : Mode::Frames;
  if (mode_ == Mode::Frames) {
    onFrames(bytes);
    return;
  }
  if (httpIn_.size() + bytes.size() > kMaxHttpHead + kMaxFrameBody) {
    close();
    return;
  }
  httpIn_.insert(httpIn_.end(), bytes.begin(), bytes.end());
  onHttp();
}

void BrokerConnection::onFrames(std::span<const uint8_t> bytes) {
  // The reader's count is a running total, so only the growth is reported: 10 before and 14 after
  // adds 4.
  const size_t before = reader_.discardedBytes();
  std::vector<ReceivedRequest> requests = reader_.feed(bytes);
  state_->noteDiscarded(reader_.discardedBytes() - before);
  for (ReceivedRequest& request : requests) {
    request.connection = id_;
    request.transport = Transport::Tcp;
    schedule(state_->take(std::move(request)));
    if (closed_) return;
  }
  // Tested after the loop, so that requests completed ahead of the broken bytes still reach the
  // state.
  if (reader_.error() != RequestReader::Error::None) close();
}

// Parses one request at a time. httpBusy_ ends the loop once a response is pending, and finishJob
// calls back in here for requests already buffered.
void BrokerConnection::onHttp() {
  while (!httpBusy_ && !closed_ && !httpIn_.empty()) {
    if (!parser_) {
      parser_.emplace();
      parser_->header_limit(kMaxHttpHead);
      parser_->body_limit(kMaxFrameBody);
      // Lets one put() run on from the head into the body instead of stopping between them.
      parser_->eager(true);
    }
    boost::system::error_code ec;
    const size_t used = parser_->put(boost::asio::buffer(httpIn_), ec);
    httpIn_.erase(httpIn_.begin(), httpIn_.begin() + static_cast<ptrdiff_t>(used));
    if (ec == http::error::need_more) {
      // Nothing consumed means the rest of an element is still to arrive: the bytes stay for the
      // next read, and looping on them would never end.
      if (used == 0) return;
      continue;
    }
    if (ec) {
      // After a parse error nothing tells where the next request begins, so the buffer goes and
      // the 400 closes the connection.
      parser_.reset();
      httpIn_.clear();
      writeHttp(400, "Bad Request", AnswerPlan{}, false);
      return;
    }
    if (!parser_->is_done()) {
      if (used == 0) return;
      continue;
    }
    const HttpParser::value_type message = parser_->release();
    parser_.reset();
    answerHttp(message);
  }
}

void BrokerConnection::answerHttp(const HttpParser::value_type& message) {
  if (message.method() != http::verb::post) {
    writeHttp(405, "Method Not Allowed", AnswerPlan{}, message.keep_alive());
    return;
  }
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& field : message) headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  const std::string& body = message.body();
  // A POST carries whole packets, so its body is read on its own.
  RequestReader reader = state_->makeReader();
  std::vector<ReceivedRequest> requests =
      reader.feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  state_->noteDiscarded(reader.discardedBytes());

  // The answers of all packets go in one response; the first answer's faults and the longest
  // delay apply (a client posts one packet at a time).
  AnswerPlan merged;
  for (ReceivedRequest& request : requests) {
    request.connection = id_;
    request.transport = Transport::HttpPost;
    request.httpTarget = std::string(message.target());
    request.httpHeaders = headers;
    AnswerPlan plan = state_->take(std::move(request));
    // Hold outranks the rest and Nothing adds nothing; the first Write is taken whole and later
    // ones only append. Writes of 30 and 20 bytes with delays of 50 and 200 ms become 50 bytes
    // after 200 ms.
    if (merged.kind == AnswerPlan::Kind::Hold || plan.kind == AnswerPlan::Kind::Nothing) continue;
    if (plan.kind == AnswerPlan::Kind::Hold || merged.kind == AnswerPlan::Kind::Nothing) {
      merged = std::move(plan);
      continue;
    }
    merged.bytes.insert(merged.bytes.end(), plan.bytes.begin(), plan.bytes.end());
    merged.delay = std::max(merged.delay, plan.delay);
    if (plan.handsOut) merged.handsOut = plan.handsOut;
  }
  if (merged.kind == AnswerPlan::Kind::Hold) {
    httpBusy_ = true;  // no response, ever; the connection stays open until either side ends it
    return;
  }
  writeHttp(200, "OK", merged, message.keep_alive());
}

void BrokerConnection::writeHttp(int status, std::string_view reason, const AnswerPlan& plan, bool keepAlive) {
  const bool hasBody = plan.kind == AnswerPlan::Kind::Write;
  // Counts all of plan.bytes, not the pieces, so an answer cut short still announces its full
  // size.
  const size_t length = hasBody ? plan.bytes.size() : 0;
  const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                           "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
                           "\r\nConnection: " + (keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
  Job job;
  // The head is a piece of its own, so plan.writeGap also falls between it and the body.
  job.pieces.emplace_back(head.begin(), head.end());
  if (hasBody) {
    for (auto& piece : plan.pieces()) job.pieces.push_back(std::move(piece));
    job.gap = plan.writeGap;
    job.complete = !plan.closes();
    job.handsOut = plan.handsOut;
  }
  job.closeAfter = plan.closes() || !keepAlive;
  job.endsHttpExchange = true;
  // Set before queueing: a delayed job is not in jobs_ yet, and onHttp would otherwise go on to
  // the next request.
  httpBusy_ = true;
  enqueueAfter(std::move(job), plan.delay);
}

bool BrokerConnection::push(AnswerPlan plan) {
  if (closed_ || mode_ == Mode::Http) return false;
  schedule(plan);
  return true;
}

void BrokerConnection::schedule(const AnswerPlan& plan) {
  if (plan.kind != AnswerPlan::Kind::Write) return;
  Job job;
  job.pieces = plan.pieces();
  job.gap = plan.writeGap;
  job.complete = !plan.closes();
  job.closeAfter = plan.closes();
  job.handsOut = plan.handsOut;
  job.paced = plan.paced();
  enqueueAfter(std::move(job), plan.delay);
}

void BrokerConnection::resumePaced() {
  if (!awaitingPiece_ || closed_) return;
  awaitingPiece_ = false;
  writeNext();
}

// A delayed job joins the queue only when its timer fires, so an undelayed one can overtake it: A
// with 100 ms and then B with 0 goes out as B, A.
void BrokerConnection::enqueueAfter(Job job, std::chrono::milliseconds delay) {
  if (delay.count() <= 0) {
    enqueue(std::move(job));
    return;
  }
  auto timer = std::make_shared<boost::asio::steady_timer>(socket_.get_executor(), delay);
  delays_.push_back(timer);
  timer->async_wait(
      [self = shared_from_this(), timer, job = std::move(job)](const boost::system::error_code& ec) mutable {
        self->delays_.remove(timer);
        if (ec || self->closed_) return;
        self->enqueue(std::move(job));
      });
}

void BrokerConnection::enqueue(Job job) {
  jobs_.push_back(std::move(job));
  writeNext();
}

void BrokerConnection::writeNext() {
  // writing_ also stays set through the gap between pieces, so a job queued meanwhile cannot start
  // the next piece early.
  if (writing_ || closed_ || jobs_.empty()) return;
  Job& job = jobs_.front();
  if (piece_ >= job.pieces.size()) {
    finishJob();
    return;
  }
  // A job refused here stays at the front, so the jobs behind it wait too until resumePaced.
  if (job.paced && !state_->takePacedPiece()) {
    awaitingPiece_ = true;
    return;
  }
  writing_ = true;
  // The block counts as handed out as the frame's last byte goes out, so a client that has
  // read the whole answer never finds the record behind.
  if (piece_ + 1 == job.pieces.size() && job.complete && job.handsOut) state_->handedOut(*job.handsOut);
  // A deque keeps its elements in place while others are added, so the piece stays valid.
  boost::asio::async_write(socket_, boost::asio::buffer(job.pieces[piece_]),
                           [self = shared_from_this()](const boost::system::error_code& ec, size_t) {
                             self->writing_ = false;
                             if (self->closed_) return;
                             if (ec) {
                               self->close();
                               return;
                             }
                             self->state_->noteTraffic();
                             const Job& current = self->jobs_.front();
                             // With 3 pieces the pause follows the first and the second; after the
                             // third, piece_ is 3 and writeNext finishes the job.
                             if (++self->piece_ < current.pieces.size() && current.gap.count() > 0) {
                               self->writing_ = true;
                               self->gapTimer_.expires_after(current.gap);
                               self->gapTimer_.async_wait([self](const boost::system::error_code& waitError) {
                                 self->writing_ = false;
                                 if (waitError || self->closed_) return;
                                 self->writeNext();
                               });
                               return;
                             }
                             self->writeNext();
                           });
}

void BrokerConnection::finishJob() {
  Job job = std::move(jobs_.front());
  jobs_.pop_front();
  piece_ = 0;
  if (job.closeAfter) {
    close();
    return;
  }
  if (job.endsHttpExchange) {
    httpBusy_ = false;
    onHttp();
  }
  writeNext();
}

void BrokerConnection::close() {
  if (closed_) return;
  // Set first, so that handlers completing after the cancellations see it and return.
  closed_ = true;
  boost::system::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  gapTimer_.cancel();
  for (auto& timer : delays_) timer->cancel();
  delays_.clear();
  // Runs last, as the server drops its reference to this connection in it; moving it out keeps the
  // callable alive on the stack meanwhile.
  if (auto onClosed = std::move(onClosed_)) onClosed(id_);
}

}  // namespace brokersim

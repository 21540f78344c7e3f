#pragma once
// BrokerConnection: one accepted connection of a simulated server, on the server's network
// thread. It tells the two transports apart by the first byte (an upper-case letter begins an
// HTTP request line, a frame begins with its binary marker), hands the requests to the
// server's state and writes the planned answers, piece by piece when a fault splits them.
// Internal to the sim: only BrokerServer.cpp includes it, so Asio stays out of the public
// headers.

#include <utility>  // Boost 1.74's Asio under C++20 needs it first

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tools/broker-sim/AnswerPlan.h"
#include "tools/broker-sim/BrokerState.h"
#include "tools/broker-sim/RequestReader.h"

namespace brokersim {

class BrokerConnection : public std::enable_shared_from_this<BrokerConnection> {
 public:
  // Largest HTTP request head; the body is capped like a frame.
  static constexpr size_t kMaxHttpHead = 64 * 1024;

  // `state` outlives nothing in particular: the connection keeps it alive. `onClosed` runs on
  // the network thread once, when the connection closes.
  BrokerConnection(boost::asio::ip::tcp::socket socket, uint64_t id, std::shared_ptr<BrokerState> state,
                   std::function<void(uint64_t)> onClosed);
  BrokerConnection(const BrokerConnection&) = delete;
  BrokerConnection& operator=(const BrokerConnection&) = delete;

  void start();
  // Writes an unsolicited frame; false on a connection that speaks HTTP (it has no channel
  // for frames nobody asked for) or is closed.
  bool push(AnswerPlan plan);
  void close();
  // A paced piece may be allowed now: writing goes on if it waited for one.
  void resumePaced();

 private:
  enum class Mode { Unknown, Frames, Http };
  struct Job {
    std::vector<std::vector<uint8_t>> pieces;
    std::chrono::milliseconds gap{0};  // pause between pieces
    bool complete = true;              // the pieces are the whole answer (not cut short)
    bool closeAfter = false;
    bool endsHttpExchange = false;  // the next HTTP request may be read after it
    bool paced = false;             // each piece waits for BrokerState::takePacedPiece
    std::optional<std::vector<uint8_t>> handsOut;
  };
  using HttpParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

  void readMore();
  void onBytes(std::span<const uint8_t> bytes);
  void onFrames(std::span<const uint8_t> bytes);
  void onHttp();
  void answerHttp(const HttpParser::value_type& message);
  void writeHttp(int status, std::string_view reason, const AnswerPlan& plan, bool keepAlive);
  void schedule(const AnswerPlan& plan);
  void enqueueAfter(Job job, std::chrono::milliseconds delay);
  void enqueue(Job job);
  void writeNext();
  void finishJob();

  boost::asio::ip::tcp::socket socket_;
  const uint64_t id_;
  std::shared_ptr<BrokerState> state_;
  std::function<void(uint64_t)> onClosed_;
  RequestReader reader_;
  Mode mode_ = Mode::Unknown;
  bool closed_ = false;
  std::array<uint8_t, 64 * 1024> readBuffer_{};

  std::vector<uint8_t> httpIn_;       // HTTP bytes not yet parsed
  std::optional<HttpParser> parser_;  // the request being parsed
  bool httpBusy_ = false;             // a response is pending; later requests wait their turn

  std::deque<Job> jobs_;
  size_t piece_ = 0;  // next piece of jobs_.front()
  bool writing_ = false;
  bool awaitingPiece_ = false;  // a paced job waits for the test's go-ahead
  boost::asio::steady_timer gapTimer_;
  std::list<std::shared_ptr<boost::asio::steady_timer>> delays_;  // delayed answers in flight
};

}  // namespace brokersim

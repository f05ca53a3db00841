// LoopbackCore: the socket work of a small TCP server on 127.0.0.1, shared
// by the sample service (sample_service.cpp) and the tests' scripted HTTP
// server (tests/web/loopback_server.h).
//
// It listens on the port asked for (0: a free one), accepts on a thread of
// its own and hands every connection to the owner's handler on a thread of
// the connection's own; the handler reads and answers as it likes, with the
// waits and sends below, and says how the connection ends. The core closes
// the socket afterwards. Every wait is bounded by the stop: `Stop` (also run
// by the destructor) wakes the waits within a tick, shuts the open
// connections down (which ends a blocked send or receive), and joins every
// thread. Threads of connections that ended are joined as new ones come.
//
// Header-only, so that a benchmark program (one .cpp) can use it too.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "base/slim_sync.h"

namespace vb {

class LoopbackCore {
 public:
  // How a served connection ends.
  enum class Ending {
    Close,     // closed at once
    Graceful,  // the sending side shut first, so the peer reads everything
    Reset,     // reset (RST): the peer sees no orderly end, and no answer
  };
  // Serves one connection: `number` counts the connections from 1.
  using Handler = std::function<Ending(SOCKET socket, int number)>;

  static constexpr int kTickMs = 20;  // how often waiting threads look at the stop

  explicit LoopbackCore(Handler handler) : handler_(std::move(handler)) {}
  ~LoopbackCore() { Stop(); }
  LoopbackCore(const LoopbackCore&) = delete;
  LoopbackCore& operator=(const LoopbackCore&) = delete;

  // Listens on 127.0.0.1:`port` and starts accepting. False when the port
  // cannot be bound, or the server runs already.
  bool Start(uint16_t port = 0) {
    if (listener_ != INVALID_SOCKET || winsock_) return false;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    winsock_ = true;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    int length = sizeof address;
    if (listener_ == INVALID_SOCKET ||
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, SOMAXCONN) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Stop();
      return false;
    }
    port_ = ntohs(address.sin_port);
    stopping_ = false;
    acceptor_ = std::jthread([this] { AcceptLoop(); });
    return true;
  }

  // Stops accepting, ends every connection and joins every thread. Safe to
  // call more than once.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.WakeAll();
    if (acceptor_.joinable()) acceptor_.join();
    if (listener_ != INVALID_SOCKET) {
      closesocket(listener_);
      listener_ = INVALID_SOCKET;
    }
    std::list<std::unique_ptr<Connection>> connections;
    {
      std::lock_guard lock(mutex_);
      for (auto& c : connections_) {
        if (c->socket != INVALID_SOCKET) shutdown(c->socket, SD_BOTH);  // wakes a blocked send or receive
      }
      connections.swap(connections_);
    }
    for (auto& c : connections) c->thread.join();
    if (winsock_) {
      WSACleanup();
      winsock_ = false;
    }
  }

  uint16_t Port() const { return port_; }
  int ConnectionCount() const { return connectionCount_.load(); }
  bool Stopping() const { return stopping_.load(); }

  // Waits until `s` has something to read (data, or the end of the
  // connection); false once the server stops or the socket fails.
  bool WaitReadable(SOCKET s) const {
    while (!stopping_) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(s, &readable);
      timeval tick{0, kTickMs * 1000};
      const int ready = select(0, &readable, nullptr, nullptr, &tick);
      if (ready != 0) return ready > 0;
    }
    return false;
  }

  // Waits `ms` milliseconds, or until the server stops; false when it stops.
  bool Wait(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::lock_guard lock(mutex_);
    while (!stopping_) {
      const unsigned long left = MillisecondsUntil(deadline);
      if (left == 0) return true;
      wake_.Wait(mutex_, left);
    }
    return false;
  }

  // Sends all of `bytes`; false when the connection fails first.
  static bool SendAll(SOCKET s, std::string_view bytes) {
    while (!bytes.empty()) {
      const int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
      const int sent = send(s, bytes.data(), chunk, 0);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

 private:
  struct Connection {
    std::jthread thread;
    SOCKET socket = INVALID_SOCKET;  // owned; closed by the connection's thread, under `mutex_`
    bool done = false;               // under `mutex_`
  };

  void AcceptLoop() {
    while (WaitReadable(listener_)) {
      JoinEnded();
      const SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) continue;
      const BOOL noDelay = TRUE;  // small answers and trickled pieces leave at once
      setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
      const int number = ++connectionCount_;
      std::lock_guard lock(mutex_);
      if (stopping_) {
        closesocket(client);
        return;
      }
      auto connection = std::make_unique<Connection>();
      connection->socket = client;
      Connection* c = connection.get();
      connections_.push_back(std::move(connection));
      c->thread = std::jthread([this, c, client, number] { Serve(*c, client, number); });
    }
  }

  void Serve(Connection& connection, SOCKET s, int number) {
    const Ending ending = handler_(s, number);
    std::lock_guard lock(mutex_);
    if (ending == Ending::Reset) {
      linger hard{1, 0};
      setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    } else if (ending == Ending::Graceful) {
      shutdown(s, SD_SEND);
    }
    closesocket(s);
    connection.socket = INVALID_SOCKET;
    connection.done = true;
  }

  // Joins the threads of the connections that have ended.
  void JoinEnded() {
    std::list<std::unique_ptr<Connection>> ended;
    {
      std::lock_guard lock(mutex_);
      for (auto it = connections_.begin(); it != connections_.end();) {
        auto next = std::next(it);
        if ((*it)->done) ended.splice(ended.end(), connections_, it);
        it = next;
      }
    }
    for (auto& c : ended) c->thread.join();
  }

  Handler handler_;
  SOCKET listener_ = INVALID_SOCKET;  // owned
  bool winsock_ = false;              // WSAStartup done, WSACleanup owed
  uint16_t port_ = 0;
  std::jthread acceptor_;
  std::atomic<int> connectionCount_{0};
  std::atomic<bool> stopping_{false};  // set under `mutex_`, so that `Wait` sees it

  SlimLock mutex_;  // guards the connections and their sockets
  SlimCondition wake_;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace vb

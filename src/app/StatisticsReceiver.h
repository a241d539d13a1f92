#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace tc {

class CommandLine;

// A loopback web script for the level statistics stream: every GET it receives is decoded
// into its records and handed on, one JSON object per request. It listens on 127.0.0.1 only.
class StatisticsReceiver {
 public:
  using Handler = std::function<void(const nlohmann::json& request)>;

  StatisticsReceiver();
  ~StatisticsReceiver();
  StatisticsReceiver(const StatisticsReceiver&) = delete;
  StatisticsReceiver& operator=(const StatisticsReceiver&) = delete;

  // Port 0 picks a free one. False when the port cannot be bound. The handler runs on the
  // receiver's own thread.
  bool Start(int port, Handler handler);
  int Port() const { return port_; }
  void Stop();
  // Serves until the process is stopped (the command's own loop).
  bool Listen(int port, Handler handler);

  // `tilecase stats-receiver --port P`.
  static void Register(CommandLine& cli);

 private:
  void Route(Handler handler);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace tc

/*
 * Runs a small HTTP server on the loopback address that turns each GET's query into JSON and
 * passes it to a handler. Start and Listen both install the route before they bind the port; Start
 * then serves from a thread of its own, while Listen blocks its caller. The command uses the
 * blocking form.
 */
#include "app/StatisticsReceiver.h"

#include <httplib.h>

#include <CLI/CLI.hpp>
#include <mutex>

#include "runtime/CommandLine.h"
#include "services/RemoteStatistics.h"

namespace tc {

StatisticsReceiver::StatisticsReceiver() : server_(std::make_unique<httplib::Server>()) {}

// Destroying a std::thread that is still joinable would end the program, so it is stopped and
// joined first.
StatisticsReceiver::~StatisticsReceiver() { Stop(); }

void StatisticsReceiver::Route(Handler handler) {
  // One request per connection, so stopping never waits on an idle keep-alive.
  server_->set_keep_alive_max_count(1);
  server_->Get(R"(/.*)", [handler = std::move(handler)](const httplib::Request& req,
                                                        httplib::Response& res) {
    // The parameters arrive decoded; the records are read back from the same form the
    // game sends.
    std::string query;
    for (const auto& [key, value] : req.params) {
      // Encoding the value again keeps an & inside it from being read as a separator: a=x&y would
      // otherwise split after x.
      query += (query.empty() ? "" : "&") + key + "=" + RemoteStatistics::UrlEncode(value);
    }
    nlohmann::json decoded = RemoteStatistics::DecodeQuery(query);
    decoded["path"] = req.path;
    handler(decoded);
    res.set_content("ok", "text/plain");
  });
}

bool StatisticsReceiver::Start(int port, Handler handler) {
  Route(std::move(handler));
  // Both ways of binding give a port or -1, so one test covers them.
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                    : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) return false;
  // The socket listens from the bind on, so a request made before the loop starts waits.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

bool StatisticsReceiver::Listen(int port, Handler handler) {
  Route(std::move(handler));
  if (!server_->bind_to_port("127.0.0.1", port)) return false;
  port_ = port;
  return server_->listen_after_bind();
}

void StatisticsReceiver::Stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

void StatisticsReceiver::Register(CommandLine& cli) {
  // Shared because the callback reads the port after this method has returned.
  auto port = std::make_shared<int>(8765);
  CLI::App& command = cli.AddCommand(
      "stats-receiver",
      "listen on 127.0.0.1 for the level statistics stream and print each request's records "
      "as one JSON line",
      [&cli, port] {
        StatisticsReceiver receiver;
        // The server answers requests on several threads; the lock keeps two JSON lines from
        // mixing.
        std::mutex lines;
        cli.Err() << "tilecase: statistics receiver on http://127.0.0.1:" << *port << "/\n";
        if (!receiver.Listen(*port, [&](const nlohmann::json& request) {
              const std::lock_guard lock(lines);
              cli.Out() << request.dump() << std::endl;
            })) {
          cli.Err() << "tilecase: port " << *port << " cannot be listened on\n";
          return 1;
        }
        return 0;
      });
  command.add_option("--port", *port, "the port to listen on")
      ->check(CLI::Range(1, 65535));
}

}  // namespace tc

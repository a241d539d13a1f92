#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tc::testing {

// A small HTTP server on 127.0.0.1 with an ephemeral port, on cpp-httplib: one answer per path
// (the query is ignored for routing but recorded). Unknown paths get 404.
class LoopbackServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };

  LoopbackServer() {
    // One answer per connection: a stop never waits for an idle client's keep-alive.
    server_.set_keep_alive_max_count(1);
    server_.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string& target = req.target;
      Answer answer{404, "not found"};
      {
        std::lock_guard<std::mutex> lock(mutex_);
        hits_.push_back(target);
        if (const auto it = answers_.find(target.substr(0, target.find('?'))); it != answers_.end()) answer = it->second;
      }
      res.status = answer.status;
      res.set_content(answer.body, "application/octet-stream");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LoopbackServer() {
    // A stop before the loop has started would be missed.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!server_.is_running() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void Set(const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = std::move(answer);
  }
  // Every request target served so far, with its query.
  std::vector<std::string> Hits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
  }
  int HitsOf(const std::string& path) const {
    int n = 0;
    for (const std::string& h : Hits()) {
      if (h.substr(0, h.find('?')) == path) ++n;
    }
    return n;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> hits_;
  std::thread thread_;
};

}  // namespace tc::testing

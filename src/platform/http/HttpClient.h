#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tc::platform {

class HttpClient;
struct CurlApi;

// Limits of one request; zero means none beyond the client's own stall guards.
struct HttpOptions {
  std::chrono::milliseconds timeout{0};  // the whole transfer, connection included
  size_t maxBodyBytes = 0;               // a longer body fails the request
};

// One GET. Its readings change only in HttpClient::Pump, on the main thread, so they hold
// still for the rest of a frame.
class HttpRequest {
 public:
  const std::string& Url() const { return url_; }
  bool IsDone() const { return done_; }
  // 0 to 1 of the body; stays 0 while the size is unknown.
  float Progress() const { return progress_; }
  // No answer from the server (or the request was refused or aborted).
  bool IsNetworkError() const { return done_ && networkError_; }
  // The server answered with a status of 400 or above.
  bool IsHttpError() const { return done_ && !networkError_ && responseCode_ >= 400; }
  long ResponseCode() const { return responseCode_; }
  const std::string& Text() const { return body_; }
  // Why it failed; empty on success.
  const std::string& Error() const { return error_; }

  // Stops the transfer; it then ends as a network error.
  void Abort() { abort_ = true; }

 private:
  friend class HttpClient;
  struct Transfer;

  std::string url_;
  HttpOptions options_;
  std::function<void(const HttpRequest&)> onDone_;
  // The main thread's view.
  bool done_ = false;
  bool networkError_ = false;
  long responseCode_ = 0;
  float progress_ = 0.f;
  std::string body_;
  std::string error_;
  // Written by the worker.
  std::atomic<float> liveProgress_{0.f};
  std::atomic<bool> abort_{false};
};

// HTTP GET on libcurl. Transfers run on a worker thread; answers are handed over on the main
// thread by Pump, which the application calls once per frame. libcurl is loaded by the first
// client; without it every request fails as a network error.
class HttpClient {
 public:
  HttpClient();
  // libcurl from another soname (tests).
  explicit HttpClient(const std::string& curlSoname);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET; `onDone` runs inside a later Pump. Redirects are followed to https only.
  std::shared_ptr<HttpRequest> Get(std::string url,
                                   std::function<void(const HttpRequest&)> onDone = {});
  std::shared_ptr<HttpRequest> Get(std::string url, HttpOptions options,
                                   std::function<void(const HttpRequest&)> onDone = {});
  // Delivers progress and finished answers to their requests.
  void Pump();
  // Blocks until an answer waits for Pump, or the time is up; false when it is up (tests).
  bool WaitForAnswer(std::chrono::milliseconds timeout);
  int InFlight() const;

  // The client the game uses, made on first use unless one is installed.
  static HttpClient& Current();
  // Pumps the current client if one exists yet.
  static void PumpCurrent();
  static HttpClient* SetCurrent(HttpClient* client);

 private:
  struct Finished {
    std::shared_ptr<HttpRequest> request;
    bool networkError;
    long responseCode;
    std::string body;
    std::string error;
  };

  void Run();

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::vector<std::shared_ptr<HttpRequest>> incoming_;
  std::vector<Finished> finished_;
  std::vector<std::shared_ptr<HttpRequest>> inFlight_;  // main thread's list
  const CurlApi* curl_ = nullptr;                        // null when libcurl cannot be loaded
  std::string unavailable_;                              // why, then
  void* multi_ = nullptr;                                // CURLM*
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace tc::platform

/*
 * Get queues a request under the mutex and wakes the worker, which turns it into a libcurl easy
 * handle, drives all handles through one multi handle and puts each result in finished_. Pump
 * later swaps that list out and copies the results into the requests before running callbacks.
 * Since the worker touches only the atomics of a request it has started, the plain fields need no
 * lock. Without libcurl there is no worker, and Get itself queues the failure for the next Pump.
 */
#include "platform/http/HttpClient.h"

#include <algorithm>
#include <map>

#include "platform/http/CurlApi.h"

namespace tc::platform {

namespace {

// One running transfer, owned by the worker's map. libcurl keeps raw pointers to this struct, its
// error buffer and the request, so it sits on the heap and holds a share of the request until the
// handle is cleaned up.
struct Easy {
  std::shared_ptr<HttpRequest> request;
  CURL* handle = nullptr;
  std::string body;
  size_t maxBody = 0;
  bool overCap = false;
  char error[CURL_ERROR_SIZE] = {};
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* easy = static_cast<Easy*>(user);
  const size_t n = size * count;
  // The check comes before the append, so the stored body never passes the cap: with a cap of 10
  // and 8 bytes held, a chunk of 4 gives 12 and is refused. A cap of 0 turns the check off.
  if (easy->maxBody > 0 && easy->body.size() + n > easy->maxBody) {
    // Answering less than was given stops the transfer.
    easy->overCap = true;
    return 0;
  }
  easy->body.append(data, n);
  return n;
}

// Not owned: whoever installs a client keeps it alive until it is replaced.
HttpClient* installed = nullptr;
std::unique_ptr<HttpClient>& DefaultClient() {
  static std::unique_ptr<HttpClient> client;
  return client;
}

}  // namespace

struct HttpRequest::Transfer {
  // Runs on the worker, inside libcurl. A nonzero return makes libcurl end the transfer with an
  // error, so an abort takes effect at the next progress call and not at once.
  static int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* request = static_cast<HttpRequest*>(user);
    // The total is 0 until a length is known, which would otherwise divide by zero.
    if (total > 0) {
      request->liveProgress_ = static_cast<float>(static_cast<double>(now) / static_cast<double>(total));
    }
    return request->abort_ ? 1 : 0;
  }
};

HttpClient::HttpClient() : HttpClient(kCurlSoname) {}

HttpClient::HttpClient(const std::string& curlSoname) {
  curl_ = LoadCurl(&unavailable_, curlSoname);
  if (!curl_) return;
  multi_ = curl_->multi_init();
  // Started last, because Run reads curl_ and multi_ without a lock.
  worker_ = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() {
  if (!curl_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  // The flag is set before the wakeup, so the woken worker sees it. The multi handle may be freed
  // only after the join, as Run uses it up to its last line.
  curl_->multi_wakeup(static_cast<CURLM*>(multi_));
  worker_.join();
  curl_->multi_cleanup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<HttpRequest> HttpClient::Get(std::string url,
                                             std::function<void(const HttpRequest&)> onDone) {
  return Get(std::move(url), HttpOptions{}, std::move(onDone));
}

std::shared_ptr<HttpRequest> HttpClient::Get(std::string url, HttpOptions options,
                                             std::function<void(const HttpRequest&)> onDone) {
  auto request = std::make_shared<HttpRequest>();
  request->url_ = std::move(url);
  request->options_ = options;
  request->onDone_ = std::move(onDone);
  // Listed before the libcurl check, so a request that cannot be sent also counts as in flight
  // until Pump delivers its failure.
  inFlight_.push_back(request);
  if (!curl_) {
    // Answered at once, as a request nobody could send.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(
          Finished{request, true, 0, {}, "HTTP is unavailable (" + unavailable_ + ")"});
    }
    answered_.notify_all();
    return request;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.push_back(request);
  }
  // Cuts the worker's poll short; without it a new request could wait up to 100 ms to start.
  curl_->multi_wakeup(static_cast<CURLM*>(multi_));
  return request;
}

void HttpClient::Run() {
  const CurlApi& curl = *curl_;
  auto* multi = static_cast<CURLM*>(multi_);
  std::map<CURL*, std::unique_ptr<Easy>> running;
  for (;;) {
    std::vector<std::shared_ptr<HttpRequest>> starting;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) break;
      // Taken in one swap so that the lock is not held during libcurl calls and Get on the main
      // thread hardly waits.
      starting.swap(incoming_);
    }
    for (auto& request : starting) {
      auto easy = std::make_unique<Easy>();
      easy->request = request;
      easy->handle = curl.easy_init();
      CURL* h = easy->handle;
      curl.easy_setopt(h, CURLOPT_URL, request->url_.c_str());
      curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
      curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
      curl.easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
      curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
      curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
      curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
      curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
      curl.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
      curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
      curl.easy_setopt(h, CURLOPT_WRITEDATA, easy.get());
      curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
      curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HttpRequest::Transfer::OnProgress);
      curl.easy_setopt(h, CURLOPT_XFERINFODATA, request.get());
      curl.easy_setopt(h, CURLOPT_ERRORBUFFER, easy->error);
      if (request->options_.timeout.count() > 0) {
        curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request->options_.timeout.count()));
      }
      // The cap is enforced twice: libcurl can refuse a transfer whose announced size is too
      // large, and OnBody stops one that grows past it as the bytes arrive.
      if (request->options_.maxBodyBytes > 0) {
        easy->maxBody = request->options_.maxBodyBytes;
        curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(request->options_.maxBodyBytes));
      }
      curl.multi_add_handle(multi, h);
      running.emplace(h, std::move(easy));
    }
    int active = 0;
    curl.multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* msg = curl.multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      const auto it = running.find(msg->easy_handle);
      if (it == running.end()) continue;
      Easy& easy = *it->second;
      Finished done;
      done.request = easy.request;
      long code = 0;
      curl.easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &code);
      done.responseCode = code;
      done.networkError = msg->data.result != CURLE_OK;
      // Tested first, because a transfer stopped by OnBody also reports a libcurl error, and its
      // general text would hide the real cause.
      if (easy.overCap || msg->data.result == CURLE_FILESIZE_EXCEEDED) {
        done.networkError = true;
        done.error = "body over " + std::to_string(easy.maxBody) + " bytes";
        easy.body.clear();
      } else if (done.networkError) {
        // The buffer starts zeroed and libcurl may leave it so; the general text for the code is
        // used then.
        done.error = easy.error[0] ? easy.error : curl.easy_strerror(msg->data.result);
      } else if (code >= 400) {
        done.error = "HTTP/" + std::to_string(code);
      }
      done.body = std::move(easy.body);
      // From here msg is no longer valid, and the erase below destroys easy, so everything needed
      // from both has been copied or moved into done by now.
      curl.multi_remove_handle(multi, easy.handle);
      curl.easy_cleanup(easy.handle);
      running.erase(it);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_.push_back(std::move(done));
      }
      answered_.notify_all();
    }
    curl.multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  // Transfers cut off by a stop get no Finished entry, so their callbacks do not run. Their
  // handles still have to leave the multi handle before the destructor frees it.
  for (auto& [handle, easy] : running) {
    curl.multi_remove_handle(multi, handle);
    curl.easy_cleanup(handle);
  }
}

void HttpClient::Pump() {
  std::vector<Finished> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished.swap(finished_);
  }
  // Copied before the results are applied, so that the 1 set below for a success is not
  // overwritten by an older live value.
  for (auto& request : inFlight_) request->progress_ = request->liveProgress_;
  for (Finished& f : finished) {
    HttpRequest& r = *f.request;
    r.done_ = true;
    r.networkError_ = f.networkError;
    r.responseCode_ = f.responseCode;
    r.body_ = std::move(f.body);
    r.error_ = std::move(f.error);
    if (!r.networkError_ && r.responseCode_ < 400) r.progress_ = 1.f;
    std::erase(inFlight_, f.request);
  }
  // Callbacks run in a second pass, with the lock released and every result of this batch applied.
  // A callback can therefore call Get: new entries go to the members, not to the local list being
  // walked.
  for (Finished& f : finished) {
    if (f.request->onDone_) f.request->onDone_(*f.request);
  }
}

bool HttpClient::WaitForAnswer(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate also covers an answer that arrived before the call, which returns true at once.
  // Nothing is taken from the list; that is left to Pump.
  return answered_.wait_for(lock, timeout, [this] { return !finished_.empty(); });
}

int HttpClient::InFlight() const { return static_cast<int>(inFlight_.size()); }

HttpClient& HttpClient::Current() {
  if (installed) return *installed;
  auto& client = DefaultClient();
  if (!client) client = std::make_unique<HttpClient>();
  return *client;
}

void HttpClient::PumpCurrent() {
  if (installed) {
    installed->Pump();
  } else if (auto& client = DefaultClient()) {
    client->Pump();
  }
}

HttpClient* HttpClient::SetCurrent(HttpClient* client) {
  HttpClient* previous = installed;
  installed = client;
  return previous;
}

}  // namespace tc::platform

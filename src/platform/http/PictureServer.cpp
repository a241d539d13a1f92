/*
 * Serves scripted pictures over loopback HTTP from a background thread. Start stores the script,
 * binds the port and launches the listening thread; the route handler records the hit, waits out
 * the delay and then answers with a failure, a fixed body or a generated BMP. Two locks are in
 * play: mutex_ guards the hit list, while the one in Wake guards the stopping flag that ends
 * delays early. Stop must raise that flag before it joins the thread, or it would wait for the
 * slowest answer.
 */
#include "platform/http/PictureServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <stdexcept>

namespace tc::platform {

// The flag is changed under the mutex, so a handler cannot miss the notification between testing
// it and going to sleep.
struct PictureServer::Wake {
  std::mutex mutex;
  std::condition_variable cv;
  bool stopping = false;
};

namespace {

// Writes the low byte first whatever the machine's byte order, as BMP fields require: 0x1234
// becomes 34 12.
void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

[[noreturn]] void Bad(std::string_view file, const std::string& what) {
  throw std::runtime_error(std::string(file) + ": " + what);
}

}  // namespace

std::string EncodeSolidBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  // BMP rows are padded to a multiple of 4 bytes. A width of 150 needs 450 bytes and gets (450 +
  // 3) & ~3 = 452; a width of 1 needs 3 and gets 4.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(height);
  std::string s;
  s.reserve(54 + dataBytes);
  s += "BM";
  // The file size counts the 54 header bytes too: for 150 by 150 that is 54 + 452 * 150 = 67854.
  Put32(s, 54 + dataBytes);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(width));
  Put32(s, static_cast<uint32_t>(height));
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, dataBytes);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  std::string row(rowBytes, '\0');
  for (int x = 0; x < width; ++x) {
    // BMP stores a pixel as blue, green, red.
    row[static_cast<size_t>(x) * 3] = static_cast<char>(b);
    row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(g);
    row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(r);
  }
  for (int y = 0; y < height; ++y) s += row;
  return s;
}

PictureScript PictureScript::Parse(std::string_view text, std::string_view file) {
  // Exceptions are turned off here, so broken JSON yields a discarded value, which is not an
  // object and fails the next check with the file's name.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) Bad(file, "expected a JSON object");
  PictureScript script;
  if (j.contains("defaultDelayMs")) {
    if (!j["defaultDelayMs"].is_number_integer()) Bad(file, "defaultDelayMs: expected an integer");
    script.defaultDelayMs = j["defaultDelayMs"].get<int64_t>();
  }
  if (j.contains("pictures")) {
    if (!j["pictures"].is_object()) Bad(file, "pictures: expected an object");
    for (const auto& [id, e] : j["pictures"].items()) {
      const std::string where = "pictures." + id;
      if (!e.is_object()) Bad(file, where + ": expected an object");
      Entry entry;
      // Absent fields take the defaults given here. A wrong type makes the JSON library throw, and
      // the catch turns that into an error naming the file and the entry.
      try {
        entry.status = e.value("status", 200);
        entry.delayMs = e.value("delayMs", int64_t{-1});
        entry.width = e.value("width", 150);
        entry.height = e.value("height", 150);
        entry.color = e.value("color", std::string{});
        entry.body = e.value("body", std::string{});
      } catch (const nlohmann::json::exception&) {
        Bad(file, where + ": a field has the wrong type");
      }
      if (entry.width <= 0 || entry.height <= 0 || entry.width > 4096 || entry.height > 4096) {
        Bad(file, where + ": width and height must be 1 to 4096");
      }
      // Checked in full here because the request handler later converts the digits without
      // handling a failure.
      if (!entry.color.empty() && (entry.color.size() != 7 || entry.color[0] != '#' ||
                                   entry.color.find_first_not_of("0123456789abcdefABCDEF", 1) !=
                                       std::string::npos)) {
        Bad(file, where + ".color: expected #rrggbb");
      }
      script.pictures[id] = std::move(entry);
    }
  }
  return script;
}

PictureServer::PictureServer() : wake_(std::make_shared<Wake>()) {}

PictureServer::~PictureServer() { Stop(); }

bool PictureServer::Start(PictureScript script, int port) {
  // Ends an earlier run first: the handler reads script_ without a lock, so the script may be
  // replaced only while no server is running.
  Stop();
  script_ = std::move(script);
  {
    std::lock_guard<std::mutex> lock(wake_->mutex);
    // An earlier Stop leaves the flag raised, which would make every delay of the new run end at
    // once.
    wake_->stopping = false;
  }
  server_ = std::make_unique<httplib::Server>();
  // One answer per connection: a stop never waits for an idle client's keep-alive.
  server_->set_keep_alive_max_count(1);
  server_->Get(R"(/([^/]+)/picture)", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the delay, so a request still waiting for its answer already counts. The
      // list is not emptied by Start or Stop and so spans restarts.
      hits_.push_back(req.target);
    }
    PictureScript::Entry entry;
    if (const auto it = script_.pictures.find(id); it != script_.pictures.end()) entry = it->second;
    // An explicit 0 means no delay even when the default is positive; only a negative value falls
    // back.
    const int64_t delay = entry.delayMs >= 0 ? entry.delayMs : script_.defaultDelayMs;
    if (delay > 0) {
      // Woken early when the server stops, so a slow answer never holds up shutdown.
      std::unique_lock<std::mutex> lock(wake_->mutex);
      wake_->cv.wait_for(lock, std::chrono::milliseconds(delay), [w = wake_] { return w->stopping; });
    }
    res.status = entry.status;
    // A failure status wins over a body set in the same entry.
    if (entry.status >= 400) {
      res.set_content("no picture", "text/plain");
    } else if (!entry.body.empty()) {
      res.set_content(entry.body, "application/octet-stream");
    } else {
      uint8_t r = 0, g = 0, b = 0;
      if (!entry.color.empty()) {
        // For "#ff8000" the value is 0xff8000, and the narrowing casts keep the low byte of each
        // shift: 255, 128, 0.
        const auto hex = static_cast<uint32_t>(std::stoul(entry.color.substr(1), nullptr, 16));
        r = static_cast<uint8_t>(hex >> 16), g = static_cast<uint8_t>(hex >> 8), b = static_cast<uint8_t>(hex);
      } else {
        const size_t h = std::hash<std::string>{}(id);
        // Each channel lands in 80 to 229. A hash of 1000 gives 80 + 100 = 180 for red, 80 + 3 =
        // 83 for green and 80 for blue.
        r = static_cast<uint8_t>(80 + h % 150), g = static_cast<uint8_t>(80 + (h >> 8) % 150),
        b = static_cast<uint8_t>(80 + (h >> 16) % 150);
      }
      res.set_content(EncodeSolidBmp(entry.width, entry.height, r, g, b), "image/bmp");
    }
  });
  // Bound here and not on the thread, so that a failure can be returned and BaseUrl is right as
  // soon as Start succeeds.
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) {
    server_.reset();
    port_ = 0;
    return false;
  }
  thread_ = std::thread([s = server_.get()] { s->listen_after_bind(); });
  return true;
}

void PictureServer::Stop() {
  if (!server_) return;
  {
    std::lock_guard<std::mutex> lock(wake_->mutex);
    wake_->stopping = true;
  }
  wake_->cv.notify_all();
  // A stop before the loop has started would be missed, and the loop would never end.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!server_->is_running() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  // The thread holds a raw pointer to the server, so the server is destroyed only after the join.
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  port_ = 0;
}

std::string PictureServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> PictureServer::Hits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hits_;
}

int PictureServer::HitsOf(std::string_view id) const {
  const std::string prefix = "/" + std::string(id) + "/picture";
  int n = 0;
  for (const std::string& h : Hits()) {
    // The query is cut off and the rest must match in full: id "4" matches "/4/picture?type=large"
    // but not "/42/picture". Without a '?', find gives npos and the whole target is compared.
    if (h.substr(0, h.find('?')) == prefix) ++n;
  }
  return n;
}

}  // namespace tc::platform

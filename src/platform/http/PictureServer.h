#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace tc::platform {

// How the picture server answers, from data/services/pictures.json: every account gets a
// plain square picture in a colour of its own unless its entry says otherwise.
struct PictureScript {
  struct Entry {
    int status = 200;
    int64_t delayMs = -1;  // -1: the default delay
    int width = 150;
    int height = 150;
    std::string color;  // "#rrggbb"; empty: from the id
    std::string body;   // served as it stands instead of a picture when set
  };
  int64_t defaultDelayMs = 0;
  std::map<std::string, Entry> pictures;  // by account id

  // Throws naming the file and the field when malformed.
  static PictureScript Parse(std::string_view text, std::string_view file);
};

// Stands in for the social network's profile-picture endpoint on 127.0.0.1:
// GET /{id}/picture answers the account's picture (a BMP) after the script's delay, or the
// script's failure. Answers directly, never with a redirect.
class PictureServer {
 public:
  PictureServer();
  ~PictureServer();
  PictureServer(const PictureServer&) = delete;
  PictureServer& operator=(const PictureServer&) = delete;

  // Port 0 picks a free one. False when it cannot be bound.
  bool Start(PictureScript script, int port = 0);
  void Stop();
  // "http://127.0.0.1:PORT": the base the picture paths go under.
  std::string BaseUrl() const;
  // Every request target served so far, with its query.
  std::vector<std::string> Hits() const;
  int HitsOf(std::string_view id) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  PictureScript script_;
  mutable std::mutex mutex_;
  std::vector<std::string> hits_;
  struct Wake;
  std::shared_ptr<Wake> wake_;
};

// A 24-bit uncompressed BMP of one colour.
std::string EncodeSolidBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b);

}  // namespace tc::platform

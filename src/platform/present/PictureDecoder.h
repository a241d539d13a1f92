#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/present/PictureSprites.h"

namespace tc::platform {

// Decodes pictures from outside (profile pictures) on a thread of its own, so that no picture
// holds up a frame however long it takes; each answer is handed over on the main thread by
// Pump, which the application calls once per frame. One picture at a time: the memory a
// decode may take is that of one picture within its limits.
class PictureDecoder {
 public:
  struct Result {
    std::optional<DecodedPicture> picture;
    std::string error;  // why there is no picture
    std::thread::id decodedOn;
  };
  using Done = std::function<void(Result&&)>;

  PictureDecoder();
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // `done` runs inside a later Pump, on the main thread.
  void Decode(std::string bytes, PictureLimits limits, Done done);
  void Pump();
  // Blocks until an answer waits for Pump, or the time is up; false when it is up (tests).
  bool WaitForAnswer(std::chrono::milliseconds timeout);
  // Pictures asked for whose answer Pump has not handed over yet.
  int InFlight() const;

  // The decoder the game uses, made on first use unless one is installed.
  static PictureDecoder& Current();
  // Pumps the current decoder if one exists yet.
  static void PumpCurrent();
  static PictureDecoder* SetCurrent(PictureDecoder* decoder);

 private:
  struct Job {
    std::string bytes;
    PictureLimits limits;
    Done done;
  };
  struct Answer {
    Result result;
    Done done;
  };
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable answered_;
  std::deque<Job> jobs_;
  std::vector<Answer> answers_;
  int inFlight_ = 0;  // main thread's count
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace tc::platform

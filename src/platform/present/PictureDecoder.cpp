/*
 * Moves picture decoding onto one worker thread and brings the results back to the main thread.
 * Decode queues a job, Run takes the jobs in order and stores an answer for each, and Pump hands
 * the answers to their callbacks. One mutex guards both queues and the stop flag. inFlight_ is
 * changed outside it, so Decode, Pump and InFlight belong on the main thread.
 */
#include "platform/present/PictureDecoder.h"

#include <SDL.h>
#include <memory>

#include "platform/present/ImageApi.h"

namespace tc::platform {

namespace {

PictureDecoder* installed = nullptr;

std::unique_ptr<PictureDecoder>& DefaultDecoder() {
  static std::unique_ptr<PictureDecoder> own;
  return own;
}

}  // namespace

PictureDecoder::PictureDecoder() {
  // The PNG and JPEG libraries are loaded here, on the main thread, and not by the worker's
  // first picture while the main thread may load one too.
  if (const ImageApi* image = LoadImageApi()) image->Init(IMG_INIT_PNG | IMG_INIT_JPG);
  worker_ = std::thread([this] { Run(); });
}

// Jobs not yet begun are dropped and their callbacks never run; join waits for a decode already
// under way. Quit comes after the join because that decode still uses the image library.
PictureDecoder::~PictureDecoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  worker_.join();
  if (const ImageApi* image = LoadImageApi()) image->Quit();
}

void PictureDecoder::Decode(std::string bytes, PictureLimits limits, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{std::move(bytes), limits, std::move(done)});
  }
  ++inFlight_;
  wake_.notify_one();
}

void PictureDecoder::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) {
        // SDL keeps this thread's error text in data of its own, which only this frees.
        SDL_TLSCleanup();
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Result result;
    result.decodedOn = std::this_thread::get_id();
    result.picture = DecodePicture(job.bytes, job.limits, &result.error);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answers_.push_back(Answer{std::move(result), std::move(job.done)});
    }
    answered_.notify_all();
  }
}

void PictureDecoder::Pump() {
  std::vector<Answer> ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped out so that the callbacks run unlocked: one of them may call Decode, which takes the
    // same mutex.
    ready.swap(answers_);
  }
  for (Answer& a : ready) {
    --inFlight_;
    if (a.done) a.done(std::move(a.result));
  }
}

bool PictureDecoder::WaitForAnswer(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return answered_.wait_for(lock, timeout, [this] { return !answers_.empty(); });
}

int PictureDecoder::InFlight() const { return inFlight_; }

PictureDecoder& PictureDecoder::Current() {
  if (installed) return *installed;
  auto& own = DefaultDecoder();
  if (!own) own = std::make_unique<PictureDecoder>();
  return *own;
}

void PictureDecoder::PumpCurrent() {
  // Makes no decoder of its own, so pumping each frame starts no thread before a picture is asked
  // for.
  if (installed) {
    installed->Pump();
  } else if (auto& own = DefaultDecoder()) {
    own->Pump();
  }
}

// The decoder is not owned: the caller keeps it alive while it is installed. Null brings back the
// default one.
PictureDecoder* PictureDecoder::SetCurrent(PictureDecoder* decoder) {
  PictureDecoder* previous = installed;
  installed = decoder;
  return previous;
}

}  // namespace tc::platform

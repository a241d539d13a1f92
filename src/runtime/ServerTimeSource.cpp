/*
 * Hands out the installed server-time source, or the device-clock one, and fans each answer out to
 * the registered listeners. A source reports through AnswerSuccess or AnswerFailure, and both go
 * through Deliver, which walks the listener list. The device source answers inside
 * RequestServerTime, so a listener has to be added before the request to hear that answer.
 */
#include "runtime/ServerTimeSource.h"

#include <algorithm>

#include "platform/engine/DeviceClock.h"

namespace tc {

namespace {
IServerTimeSource* gCurrent = nullptr;
}  // namespace

IServerTimeSource& IServerTimeSource::Current() {
  static DeviceServerTimeSource device;
  return gCurrent ? *gCurrent : device;
}

IServerTimeSource* IServerTimeSource::SetCurrent(IServerTimeSource* source) {
  IServerTimeSource* previous = gCurrent;
  gCurrent = source;
  return previous;
}

void ServerTimeSourceBase::AddListener(IServerTimeListener& listener) {
  listeners_.push_back(&listener);
}

void ServerTimeSourceBase::RemoveListener(IServerTimeListener& listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), &listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

// Listeners may be added or removed while an answer is delivered: it goes to those listed when
// it arrived and still listed when their turn comes.
template <class Fn>
void ServerTimeSourceBase::Deliver(Fn&& tell) {
  const auto listeners = listeners_;
  for (auto* listener : listeners) {
    // The copy keeps the loop valid when a callback edits the list; this lookup skips a listener
    // that an earlier callback removed and whose pointer may already dangle.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
      tell(*listener);
    }
  }
}

void ServerTimeSourceBase::AnswerSuccess(int64_t serverTimeMs) {
  Deliver([&](IServerTimeListener& l) { l.OnServerTimeRequestSuccess(serverTimeMs); });
}

void ServerTimeSourceBase::AnswerFailure(std::string_view message) {
  Deliver([&](IServerTimeListener& l) { l.OnServerTimeRequestFailed(message); });
}

void DeviceServerTimeSource::RequestServerTime() {
  const auto& clock = platform::IDeviceClock::Current();
  const int64_t local = clock.LocalNowMs();
  // Local time minus its offset gives UTC: 12:00 at an offset of two hours becomes 10:00.
  AnswerSuccess(local - clock.UtcOffsetMs(local));
}

}  // namespace tc

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tc {

// Told the answer of a server-time request.
class IServerTimeListener {
 public:
  // UTC milliseconds since 1970 by the server.
  virtual void OnServerTimeRequestSuccess(int64_t serverTimeMs) = 0;
  virtual void OnServerTimeRequestFailed(std::string_view message) = 0;

 protected:
  ~IServerTimeListener() = default;
};

// Where the game clocks get the server time from: the publishing service, once it is there.
// An answer reaches every listener, in the order added, on the main thread; a source may answer
// inside RequestServerTime or later, and never while no answer has arrived.
class IServerTimeSource {
 public:
  virtual ~IServerTimeSource() = default;
  virtual void AddListener(IServerTimeListener& listener) = 0;
  virtual void RemoveListener(IServerTimeListener& listener) = 0;
  virtual void RequestServerTime() = 0;

  // The source in use; the device-clock source until another is installed.
  static IServerTimeSource& Current();
  // Installs a source (null restores the device-clock one) and returns the previous.
  static IServerTimeSource* SetCurrent(IServerTimeSource* source);
};

// The listener list and the delivery of answers, shared by every source.
class ServerTimeSourceBase : public IServerTimeSource {
 public:
  void AddListener(IServerTimeListener& listener) override;
  void RemoveListener(IServerTimeListener& listener) override;

 protected:
  void AnswerSuccess(int64_t serverTimeMs);
  void AnswerFailure(std::string_view message);

 private:
  template <class Fn>
  void Deliver(Fn&& tell);

  std::vector<IServerTimeListener*> listeners_;
};

// Stands in for the server: answers at once with the device's clock that ignores user changes.
class DeviceServerTimeSource final : public ServerTimeSourceBase {
 public:
  void RequestServerTime() override;
};

}  // namespace tc

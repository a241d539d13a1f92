#pragma once

#include <string>

#include "app/AudioState.h"
#include "events/EventManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Log.h"

namespace tc {

// What the music and sound managers share: one channel's settings and lock applied to the
// audio source on the manager's own object, driven by the channel's payloads. `Channel` names
// them:
//   ChangeVolume, ToggleEnabled, Lock, MuteChanged, Params; kKeyVolume, kKeyEnabled, kName.
template <class Channel>
class AudioChannelManager : public platform::Component {
 public:
  const AudioState& State() const { return state_; }
  platform::AudioSource* Source() const { return source_; }

 protected:
  AudioChannelManager() : state_(Channel::kKeyVolume, Channel::kKeyEnabled, Channel::kName) {}

  void Awake() override {
    source_ = GetComponent<platform::AudioSource>();
    if (!source_) {
      platform::Log::Warning(std::string(Channel::kName) + ": no AudioSource on " +
                             GetGameObject().Name() + "; the channel stays silent");
    }
  }
  void Start() override {
    if (source_) state_.ApplyTo(*source_);
  }

  void SubscribeChannel() {
    EventManager::Subscribe<&AudioChannelManager::OnChangeVolume>(this);
    EventManager::Subscribe<&AudioChannelManager::OnToggleEnabled>(this);
    EventManager::Subscribe<&AudioChannelManager::OnLock>(this);
    EventManager::Subscribe<&AudioChannelManager::OnSyncParams>(this);
  }
  void UnsubscribeChannel() {
    EventManager::Unsubscribe<&AudioChannelManager::OnChangeVolume>(this);
    EventManager::Unsubscribe<&AudioChannelManager::OnToggleEnabled>(this);
    EventManager::Unsubscribe<&AudioChannelManager::OnLock>(this);
    EventManager::Unsubscribe<&AudioChannelManager::OnSyncParams>(this);
  }

  AudioState state_;
  platform::AudioSource* source_ = nullptr;

 private:
  // No mute-changed notification follows a volume change.
  void OnChangeVolume(const typename Channel::ChangeVolume& ev) {
    if (source_) state_.ChangeVolumeAndApplyTo(ev.volume, *source_);
  }
  void OnToggleEnabled(const typename Channel::ToggleEnabled&) {
    if (!source_) return;
    state_.ToggleSettingEnabledAndApplyTo(*source_);
    EventManager::Broadcast(typename Channel::MuteChanged{state_.MuteState()});
  }
  void OnLock(const typename Channel::Lock& ev) {
    if (!source_) return;
    state_.UpdateMuteLockAndApplyTo(ev.owner, ev.acquire, *source_);
    EventManager::Broadcast(typename Channel::MuteChanged{state_.MuteState()});
  }
  void OnSyncParams(typename Channel::Params& request) { state_.FillFrom(request); }
};

}  // namespace tc

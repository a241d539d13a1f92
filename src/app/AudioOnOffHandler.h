#pragma once

#include "events/EventManager.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"
#include "runtime/AudioEvents.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// Shows a channel's stored on/off setting through two callbacks (to switch button images):
// the on-callback gets the setting, the off-callback its negation. It asks once when it first
// starts and then follows the channel's mute changes; a mute lock changes nothing here.
// `Channel` names Params, MuteChanged, kOnName and kOffName.
template <class Channel>
class AudioOnOffHandler : public platform::Component {
 public:
  BoolEvent onOn;
  BoolEvent onOff;

  void Serialize(platform::Archive& a) override {
    a.Field(Channel::kOnName, onOn).Field(Channel::kOffName, onOff);
  }

 protected:
  void Start() override {
    typename Channel::Params request;
    Show(EventManager::SyncBroadcast(request).settingEnabled);
  }
  void OnEnable() override { EventManager::Subscribe<&AudioOnOffHandler::OnMuteChanged>(this); }
  void OnDisable() override { EventManager::Unsubscribe<&AudioOnOffHandler::OnMuteChanged>(this); }

 private:
  void OnMuteChanged(const typename Channel::MuteChanged& ev) { Show(ev.settingEnabled); }
  void Show(bool settingEnabled) {
    onOn.Invoke(settingEnabled);
    onOff.Invoke(!settingEnabled);
  }
};

struct SoundOnOffChannel {
  using Params = SyncSoundParams;
  using MuteChanged = EvSoundMuteChanged;
  static constexpr const char* kOnName = "onSoundOn";
  static constexpr const char* kOffName = "onSoundOff";
};
struct MusicOnOffChannel {
  using Params = SyncMusicParams;
  using MuteChanged = EvMusicMuteChanged;
  static constexpr const char* kOnName = "onMusicOn";
  static constexpr const char* kOffName = "onMusicOff";
};

class SoundOnOffHandler : public AudioOnOffHandler<SoundOnOffChannel> {};
class MusicOnOffHandler : public AudioOnOffHandler<MusicOnOffChannel> {};

}  // namespace tc

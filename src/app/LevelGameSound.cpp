/*
 * Holds four conditions, one set by the caller and three by the mute, pause and level events, and
 * folds them into the source's mute state after each change. That mute state alone then decides
 * whether the source is started or stopped. Awake finds the source, and enabling must read the
 * present conditions before the first decision.
 */
#include "app/LevelGameSound.h"

#include "platform/engine/Log.h"

namespace tc {

void LevelGameSound::Awake() {
  // A source set in code before this runs wins over the path.
  if (source_) return;
  if (platform::GameObject* holder = GetGameObject().FindRelative(sourcePath_)) {
    source_ = holder->GetComponent<platform::AudioSource>();
  }
  if (!source_) {
    platform::Log::Warning("LevelGameSound: no AudioSource at \"" + sourcePath_ + "\" from " +
                           GetGameObject().Name());
  }
}

void LevelGameSound::OnEnable() {
  EventManager::Subscribe<&LevelGameSound::OnSoundMuteChanged>(this);
  EventManager::Subscribe<&LevelGameSound::OnGamePauseStateChanged>(this);
  EventManager::Subscribe<&LevelGameSound::OnLevelStateChanged>(this);
  // Events tell only of changes, so whatever happened while disabled is asked for here.
  SyncSoundParams sound;
  mute_ = EventManager::SyncBroadcast(sound).effectivelyMute;
  SyncGamePaused paused;
  paused.timerType = TimerType::GameChoreographyGraphic;
  gamePaused_ = EventManager::SyncBroadcast(paused).paused;
  SyncLevelState level;
  levelActive_ = EventManager::SyncBroadcast(level).active;
  ValidateState();
}

void LevelGameSound::OnDisable() {
  EventManager::Unsubscribe<&LevelGameSound::OnSoundMuteChanged>(this);
  EventManager::Unsubscribe<&LevelGameSound::OnGamePauseStateChanged>(this);
  EventManager::Unsubscribe<&LevelGameSound::OnLevelStateChanged>(this);
}

void LevelGameSound::PlaySound(bool playSound) {
  playSound_ = playSound;
  ValidateState();
}

void LevelGameSound::OnSoundMuteChanged(const EvSoundMuteChanged& ev) {
  mute_ = ev.effectivelyMute;
  ValidateState();
}

void LevelGameSound::OnGamePauseStateChanged(const EvGamePauseStateChanged& ev) {
  const auto it = ev.paused.find(TimerType::GameChoreographyGraphic);
  // An event without this clock leaves the last known pause state standing.
  if (it == ev.paused.end()) return;
  gamePaused_ = it->second;
  ValidateState();
}

void LevelGameSound::OnLevelStateChanged(const EvLevelStateChanged& ev) {
  levelActive_ = ev.active;
  ValidateState();
}

void LevelGameSound::ValidateState() {
  if (!source_) return;
  source_->SetMute(mute_ || !playSound_ || gamePaused_ || !levelActive_);
  // Acts only on a mismatch, so a repeated event does not restart a clip that is still playing.
  if (!source_->Mute() && !source_->IsPlaying()) {
    source_->Play();
  } else if (source_->Mute() && source_->IsPlaying()) {
    source_->Stop();
  }
}

}  // namespace tc

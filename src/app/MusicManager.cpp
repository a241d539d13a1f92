/*
 * Turns theme switches into playback on one audio source. A switch records the new theme at once,
 * then either fades the old clip out or lets it end; both ways lead to PlayClip, which starts the
 * new theme. From there the per-frame update watches for silence and puts on the next clip of a
 * looping theme.
 */
#include "app/MusicManager.h"

#include "app/AudioFadeOut.h"
#include "platform/engine/Random.h"

namespace tc {

void MusicManager::Serialize(platform::Archive& a) {
  a.Field("fadePeriodInSeconds", fadePeriodInSeconds).Field("themes", themes);
}

void MusicManager::OnEnable() {
  SubscribeChannel();
  EventManager::Subscribe<&MusicManager::OnSwitchTheme>(this);
  EventManager::Subscribe<&MusicManager::OnUpdate>(this);
}

void MusicManager::OnDisable() {
  // Disabling ends a running fade before its completion: without this the next switch would
  // wait for it for ever.
  fadeOutActivated_ = false;
  UnsubscribeChannel();
  EventManager::Unsubscribe<&MusicManager::OnSwitchTheme>(this);
  EventManager::Unsubscribe<&MusicManager::OnUpdate>(this);
}

const MusicThemeDesc* MusicManager::FindTheme(MusicTheme id, bool loopingOnly) const {
  for (const MusicThemeDesc& theme : themes) {
    if (theme.id == id && (!loopingOnly || theme.loop)) return &theme;
  }
  return nullptr;
}

void MusicManager::OnSwitchTheme(const EvSwitchMusicTheme& ev) {
  if (ev.id == currentThemeId_) return;
  currentThemeId_ = ev.id;
  // A running fade picks up the newest theme when it ends.
  if (fadeOutActivated_ || !source_) return;
  if (ev.waitCurrentThemeCompleteon) {
    switchWhenSilent_ = true;
    // A clip that repeats by itself would never fall silent: let it finish this pass.
    source_->SetLoop(false);
    return;
  }
  fadeOutActivated_ = true;
  StartRoutine(AudioFadeOut::FadeOut(*source_, fadePeriodInSeconds, [this] { PlayClip(); }));
}

void MusicManager::Put(const MusicThemeDesc& theme, int index, bool repeatSingleClip) {
  currentClipIndex_ = index;
  source_->SetClip(theme.clips[static_cast<size_t>(index)]);
  // Only a lone clip repeats inside the source. With two or more, each must end so that OnUpdate
  // sees the silence and moves on.
  source_->SetLoop(repeatSingleClip && theme.clips.size() < 2);
}

void MusicManager::PlayClip() {
  // Cleared before the early return, so a theme with no entry or no clips leaves silence without
  // blocking later switches.
  fadeOutActivated_ = false;
  switchWhenSilent_ = false;
  const MusicThemeDesc* theme = FindTheme(currentThemeId_, false);
  if (!theme || theme->clips.empty() || !source_) return;
  const int count = static_cast<int>(theme->clips.size());
  Put(*theme, theme->shuffle ? platform::Random::Presentation().Range(0, count) : 0, theme->loop);
  source_->PlayDelayed(theme->delayInSec);
}

void MusicManager::OnUpdate(const EvUpdate&) {
  if (!source_ || source_->IsPlaying()) return;
  // Comes before the looping step, which would otherwise skip a new theme that does not loop.
  if (switchWhenSilent_) {
    PlayClip();
    return;
  }
  if (currentThemeId_ == MusicTheme::None) return;
  const MusicThemeDesc* theme = FindTheme(currentThemeId_, true);
  if (!theme || theme->clips.empty()) return;
  const int count = static_cast<int>(theme->clips.size());
  // In order, three clips go 0, 1, 2, 0; shuffle may draw the same clip again.
  const int next = theme->shuffle ? platform::Random::Presentation().Range(0, count)
                                  : (currentClipIndex_ + 1) % count;
  Put(*theme, next, true);
  source_->Play();
}

}  // namespace tc

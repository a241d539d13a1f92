/*
 * Checks the music and sound managers through the event bus, with simulated frames and an audio
 * output that records what was started instead of playing it. Tests broadcast switches, volume
 * changes and locks, step time in tenths of a second against silent one-second clips, and compare
 * source volumes, stored preferences and the order of started clips. Expected results therefore
 * depend on clip length, fade period and frame count together; changing one shifts the others. The
 * final test leaves the fixture and loads the real application scene to check its audio data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "app/AppComponents.h"
#include "app/AudioActions.h"
#include "app/AudioOnOffHandler.h"
#include "app/GameSound.h"
#include "app/LevelGameSound.h"
#include "app/MusicManager.h"
#include "app/PlaySoundBase.h"
#include "app/SoundManager.h"
#include "events/EventManager.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/TestWav.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"

namespace tc {
namespace {

using platform::AudioClip;
using platform::AudioSource;
using platform::GameObject;

// Keeps every notification of one type.
template <class T>
struct Heard {
  // The bus keeps this object's address, so the subscription must end with the object. Tests hold
  // it as a local and count just what is broadcast during its lifetime.
  Heard() { EventManager::Subscribe<&Heard::On>(this); }
  ~Heard() { EventManager::Unsubscribe<&Heard::On>(this); }
  void On(const T& ev) { values.push_back(ev); }
  std::vector<T> values;
};

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    // Turns each engine update into an EvUpdate on the bus, so listeners there advance with the
    // frames a test runs.
    engine.AddHook(platform::LoopHook::Update, [] { EventManager::Broadcast(EvUpdate{}); });
    // Each clip lasts exactly one second, ten default frames. The timings in the tests below rest
    // on that.
    for (const char* name : {"a0", "a1", "b0", "c0", "p0", "p1", "p2", "tap", "win"}) {
      engine.PutData(std::string("audio/") + name + ".wav", testing::SilentWav(1.0));
    }
    GameObject* musicObject = GameObject::Create("Music");
    musicSource = musicObject->AddComponent<AudioSource>();
    music = musicObject->AddComponent<MusicManager>();
    // Half a second, or five default frames, for a full fade-out.
    music->fadePeriodInSeconds = 0.5f;
    music->themes = {Theme(MusicTheme::Location, {"a0"}, true),
                     Theme(MusicTheme::DialogNormal, {"b0"}, false),
                     Theme(MusicTheme::DialogSad, {"c0"}, true),
                     Theme(MusicTheme::LevelPlayfulMystery, {"p0", "p1", "p2"}, true)};
    GameObject* soundObject = GameObject::Create("Sound");
    soundSource = soundObject->AddComponent<AudioSource>();
    sound = soundObject->AddComponent<SoundManager>();
    Frames(1);  // both start
  }
  void TearDown() override {
    EventManager::CleanUp();
    // The current generator is a member of this fixture and time is global state; both are put
    // back so that later tests do not inherit them.
    platform::Random::SetCurrent(previousRandom);
    platform::Time::Reset();
  }

  // Builds the same path that SetUp registered with the engine, so a name has to be registered
  // before it is used here.
  static AudioClip Clip(const std::string& name) { return AudioClip::Load("audio/" + name + ".wav"); }
  static MusicThemeDesc Theme(MusicTheme id, std::vector<std::string> clips, bool loop,
                              float delay = 0.f) {
    MusicThemeDesc theme;
    theme.id = id;
    for (const auto& c : clips) theme.clips.push_back(Clip(c));
    theme.loop = loop;
    theme.delayInSec = delay;
    return theme;
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }
  static void Switch(MusicTheme id, bool wait = false) {
    EventManager::Broadcast(EvSwitchMusicTheme{id, wait});
  }
  // The clips started so far, by name ("a0"), in order.
  std::vector<std::string> Started() {
    std::vector<std::string> names;
    for (const auto& played : output->History()) {
      // Cuts the 6 characters of "audio/" and the 4 of ".wav": "audio/a0.wav" has 12 characters,
      // so 12 - 10 = 2 are taken from position 6, giving "a0".
      names.push_back(played.clip.substr(6, played.clip.size() - 10));
    }
    return names;
  }
  // Asks a question over the bus: the subscriber fills in the request and the broadcast hands it
  // back.
  static SyncMusicParams MusicParams() {
    SyncMusicParams request;
    return EventManager::SyncBroadcast(request);
  }

  platform::ScopedMemoryPreferences prefs;
  platform::ScopedNullAudioOutput output;
  platform::Random random{7};
  // Must follow `random`, whose address it installs while the members are being initialised. The
  // fixed seed makes random picks repeatable.
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  platform::Engine engine;
  AudioSource* musicSource = nullptr;
  MusicManager* music = nullptr;
  AudioSource* soundSource = nullptr;
  SoundManager* sound = nullptr;
};

TEST_F(AudioTest, ToggleStoresOneForOffBroadcastsAndKeepsTheVolume) {
  // With nothing stored yet, music counts as enabled at full volume.
  const SyncMusicParams fresh = MusicParams();
  EXPECT_TRUE(fresh.settingEnabled);
  EXPECT_FALSE(fresh.effectivelyMute);
  EXPECT_FLOAT_EQ(fresh.volume, 1.f);

  Heard<EvMusicMuteChanged> heard;
  AudioActions actions;
  actions.ToggleMusic();
  // The stored flag is inverted relative to its key. The default of -1 tells a value that was
  // never written apart from a stored 0.
  EXPECT_EQ(prefs->GetInt("MusicEnabled", -1), 1) << "1 means off";
  EXPECT_FLOAT_EQ(musicSource->Volume(), 0.f);
  actions.ToggleMusic();
  EXPECT_EQ(prefs->GetInt("MusicEnabled", -1), 0);
  EXPECT_FLOAT_EQ(musicSource->Volume(), 1.f);
  ASSERT_EQ(heard.values.size(), 2u);
  EXPECT_FALSE(heard.values[0].settingEnabled);
  EXPECT_TRUE(heard.values[0].effectivelyMute);
  EXPECT_TRUE(heard.values[1].settingEnabled);
  EXPECT_FALSE(heard.values[1].effectivelyMute);
}

TEST_F(AudioTest, VolumeZeroSwitchesOffAndKeepsThePreviousVolumeForLater) {
  struct Step {
    float volume;
    int enabledFlag;
    float storedVolume;
    float sourceVolume;
  };
  Heard<EvSoundMuteChanged> heard;
  // Follows one channel through four changes: 0.5 is stored; 0 and -3 set the off flag and silence
  // the source but leave 0.5 stored; 0.7 clears the flag and becomes the new stored volume.
  for (const Step& s : {Step{0.5f, 0, 0.5f, 0.5f}, Step{0.f, 1, 0.5f, 0.f},
                        Step{-3.f, 1, 0.5f, 0.f}, Step{0.7f, 0, 0.7f, 0.7f}}) {
    EventManager::Broadcast(EvChangeSoundVolume{s.volume});
    EXPECT_EQ(prefs->GetInt("SoundEnabled", -1), s.enabledFlag) << s.volume;
    EXPECT_FLOAT_EQ(prefs->GetFloat("SoundVolume", -1.f), s.storedVolume) << s.volume;
    EXPECT_FLOAT_EQ(soundSource->Volume(), s.sourceVolume) << s.volume;
  }
  EXPECT_TRUE(heard.values.empty()) << "a volume change is not a mute change";

  EventManager::Broadcast(EvChangeSoundVolume{0.f});
  AudioEvent{Clip("tap")}.Play();
  EXPECT_TRUE(output->History().empty()) << "no effects while off";
}

TEST_F(AudioTest, AMuteLockHeldByTwoOwnersNeedsBothReleases) {
  Heard<EvMusicMuteChanged> heard;
  EventManager::Broadcast(EvLockMusic::Acquire("NIMBREL_AD"));
  EventManager::Broadcast(EvLockMusic::Acquire("TUTORIAL"));
  EXPECT_FLOAT_EQ(musicSource->Volume(), 0.f);
  EventManager::Broadcast(EvLockMusic::Release("NIMBREL_AD"));
  EXPECT_FLOAT_EQ(musicSource->Volume(), 0.f) << "still held";
  EXPECT_TRUE(MusicParams().effectivelyMute);
  EventManager::Broadcast(EvLockMusic::Release("TUTORIAL"));
  EXPECT_FLOAT_EQ(musicSource->Volume(), 1.f);
  ASSERT_EQ(heard.values.size(), 4u);
  // The third notification comes from the first release. The setting is on, yet the channel is
  // still mute because the other owner holds its lock, which is why the event carries both values.
  EXPECT_TRUE(heard.values[2].settingEnabled && heard.values[2].effectivelyMute);
  EXPECT_FALSE(heard.values[3].effectivelyMute);

  platform::LogCapture log;
  // This owner has already released its lock, so there is nothing left to free.
  EventManager::Broadcast(EvLockMusic::Release("NIMBREL_AD"));
  EXPECT_TRUE(log.Contains("MusicManager.Mute")) << "a release of nothing names the lock";
  EXPECT_EQ(heard.values.size(), 5u) << "and is still announced";
}

TEST_F(AudioTest, EffectsPlayOverEachOtherUnlessSoundIsLocked) {
  AudioEvent{Clip("tap")}.Play();
  AudioEvent{Clip("win")}.Play();
  // Two effects sound at once: the second does not cut off the first. The third, sent under the
  // lock, leaves no entry in the history at all.
  EXPECT_EQ(output->PlayingCount(), 2);
  EventManager::Broadcast(EvLockSound::Acquire("NIMBREL_AD"));
  AudioEvent{Clip("tap")}.Play();
  EXPECT_EQ(Started(), (std::vector<std::string>{"tap", "win"}));
}

TEST_F(AudioTest, ASwitchWhileSilentStartsTheFirstClipAfterTheThemesDelay) {
  // Three frames of delay: two frames later nothing has started, and after four the clip has.
  music->themes[0].delayInSec = 0.3f;
  Switch(MusicTheme::Location);
  EXPECT_FALSE(music->FadeOutActivated()) << "nothing to fade";
  Frames(2);
  EXPECT_TRUE(Started().empty());
  Frames(2);
  EXPECT_EQ(Started(), (std::vector<std::string>{"a0"}));
  EXPECT_TRUE(musicSource->Loop()) << "a looping one-clip theme repeats by itself";

  // A waiting switch to the theme already playing must leave the loop flag alone, or its single
  // clip would stop at the end of the pass.
  Switch(MusicTheme::Location, true);
  EXPECT_EQ(music->CurrentThemeId(), MusicTheme::Location) << "the current theme: nothing";
  EXPECT_TRUE(musicSource->Loop());
}

TEST_F(AudioTest, TwoSwitchesDuringOneFadeMakeOneFadeAndTheLastThemePlays) {
  Switch(MusicTheme::Location);
  Frames(2);
  Switch(MusicTheme::DialogNormal);
  EXPECT_TRUE(music->FadeOutActivated());
  Frames(2);
  EXPECT_LT(musicSource->Volume(), 1.f);
  EXPECT_GT(musicSource->Volume(), 0.f);
  // Arrives two frames into a five-frame fade and only replaces the theme that comes next. The
  // five frames that follow are enough to end the fade, and b0 never starts.
  Switch(MusicTheme::DialogSad);
  Frames(5);
  EXPECT_FALSE(music->FadeOutActivated());
  EXPECT_EQ(Started(), (std::vector<std::string>{"a0", "c0"}));
  EXPECT_FLOAT_EQ(musicSource->Volume(), 1.f) << "the volume comes back for the new theme";

  // Switching to None fades out as usual but has no clip to start afterwards, so the history stays
  // at two entries.
  Switch(MusicTheme::None);
  Frames(7);
  EXPECT_FALSE(musicSource->IsPlaying()) << "faded out to silence";
  Frames(20);
  EXPECT_EQ(Started().size(), 2u);
}

TEST_F(AudioTest, DisablingTheManagerMidFadeLeavesLaterSwitchesWorking) {
  Switch(MusicTheme::Location);
  Frames(2);
  Switch(MusicTheme::DialogNormal);
  ASSERT_TRUE(music->FadeOutActivated());
  // Deactivation interrupts the fade halfway. If the manager still believed it was fading, the
  // next switch would wait for a fade that no longer runs.
  music->GetGameObject().SetActive(false);
  music->GetGameObject().SetActive(true);
  Switch(MusicTheme::DialogSad);
  EXPECT_EQ(Started().back(), "c0") << "silent after the reactivation: no fade, at once";
}

TEST_F(AudioTest, ALoopingPlaylistGoesRoundInOrder) {
  Switch(MusicTheme::LevelPlayfulMystery);
  // 4.5 seconds of one-second clips: starts at 0, 1, 2, 3 and 4 seconds, so the list wraps after
  // the third.
  Frames(45);
  EXPECT_EQ(Started(), (std::vector<std::string>{"p0", "p1", "p2", "p0", "p1"}));
  EXPECT_FALSE(musicSource->Loop()) << "a clip of a playlist plays once";
}

TEST_F(AudioTest, AMutedChannelPlaysOnSilentlyAndItsSwitchNeedsNoFade) {
  Switch(MusicTheme::LevelPlayfulMystery);
  AudioActions().ToggleMusic();
  // Muting takes the volume to zero but does not stop playback, so the playlist still moves to p1
  // after one second.
  Frames(15);
  EXPECT_EQ(Started(), (std::vector<std::string>{"p0", "p1"}));
  EXPECT_FLOAT_EQ(musicSource->Volume(), 0.f);
  Switch(MusicTheme::Location);
  EXPECT_FALSE(music->FadeOutActivated()) << "nothing audible to fade";
  EXPECT_EQ(Started().back(), "a0");
}

TEST_F(AudioTest, AWaitingSwitchStartsTheNewThemeAtItsFirstClipWhenTheOldOneEnds) {
  // From a clip that repeats by itself to a theme that does not loop.
  Switch(MusicTheme::Location);
  Frames(15);  // 1.5 s into a 1 s clip: its second pass
  Switch(MusicTheme::DialogNormal, true);
  // Playback stands at 1.9 seconds, just before the second pass ends at 2.0. The next two frames
  // cross that point and b0 starts.
  Frames(4);
  EXPECT_EQ(Started(), (std::vector<std::string>{"a0"})) << "the pass plays to its end";
  Frames(2);
  EXPECT_EQ(Started(), (std::vector<std::string>{"a0", "b0"}));
  Frames(20);
  EXPECT_EQ(Started().size(), 2u) << "a theme without loop plays its clip once";

  // From the middle of a playlist to another playlist: its first clip, not the next index.
  music->themes.push_back(Theme(MusicTheme::LevelTenseDanger, {"a0", "a1", "c0"}, true));
  Switch(MusicTheme::LevelPlayfulMystery);
  Frames(15);
  ASSERT_EQ(music->CurrentClipIndex(), 1);
  // The playlist is at index 1, so carrying the index over would start c0 at index 2. The new
  // theme has to begin with a0 at index 0.
  Switch(MusicTheme::LevelTenseDanger, true);
  Frames(10);
  EXPECT_EQ(Started().back(), "a0");
  EXPECT_EQ(music->CurrentClipIndex(), 0);
}

TEST_F(AudioTest, OnOffHandlersShowTheStoredSettingButNotALock) {
  // Stored before the handlers exist, so their first display has to come from the preference and
  // not from an event.
  prefs->SetInt("MusicEnabled", 1);
  GameObject* buttons = GameObject::Create("Buttons");
  auto* musicButton = buttons->AddComponent<MusicOnOffHandler>();
  auto* soundButton = buttons->AddComponent<SoundOnOffHandler>();
  std::vector<std::string> shown;
  // Each refresh calls both events, one with true and the other with false, and so adds two
  // entries: "-", "off" means that the off state is shown.
  musicButton->onOn.AddListener([&](const bool& v) { shown.push_back(v ? "on" : "-"); });
  musicButton->onOff.AddListener([&](const bool& v) { shown.push_back(v ? "off" : "-"); });
  int soundShows = 0;
  soundButton->onOn.AddListener([&](const bool&) { ++soundShows; });
  GameObject* effect = GameObject::Create("Effect");
  auto* effectSource = effect->AddComponent<AudioSource>();
  effect->AddComponent<GameSound>();
  Frames(1);
  EXPECT_EQ(shown, (std::vector<std::string>{"-", "off"}));
  AudioActions().ToggleMusic();
  EXPECT_EQ(shown, (std::vector<std::string>{"-", "off", "on", "-"}));

  EXPECT_EQ(soundShows, 1);
  EXPECT_FALSE(effectSource->Mute());
  EventManager::Broadcast(EvLockSound::Acquire("NIMBREL_AD"));
  EXPECT_TRUE(effectSource->Mute()) << "game sounds follow the lock";
  // Counts calls, not values: the lock makes the button refresh once more.
  EXPECT_EQ(soundShows, 2);
}

// Plays the level's part on the bus by answering, through the request reference, whether a level
// is active.
struct LevelState {
  bool active = false;
  void OnAsk(SyncLevelState& request) { request.active = active; }
};

TEST_F(AudioTest, ALevelSoundPlaysOnlyInAnActiveUnpausedLevel) {
  LevelState level{true};
  EventManager::Subscribe<&LevelState::OnAsk>(&level);
  // Ten seconds long, so that the clip cannot end by itself during the test; each stop below must
  // come from an event.
  engine.PutData("audio/ticking.wav", testing::SilentWav(10.0));
  GameObject* ticking = GameObject::Create("Ticking");
  auto* tickingSource = ticking->AddComponent<AudioSource>();
  tickingSource->SetClip(Clip("ticking"));
  auto* levelSound = ticking->AddComponent<LevelGameSound>();
  EXPECT_FALSE(tickingSource->IsPlaying()) << "not told to play yet";
  levelSound->PlaySound(true);
  EXPECT_TRUE(tickingSource->IsPlaying());

  EventManager::Broadcast(EvGamePauseStateChanged{{{TimerType::GameGraphic, true}}});
  EXPECT_TRUE(tickingSource->IsPlaying()) << "another clock's pause changes nothing";
  EventManager::Broadcast(EvGamePauseStateChanged{{{TimerType::GameChoreographyGraphic, true}}});
  EXPECT_FALSE(tickingSource->IsPlaying());
  // Lifting the pause starts the clip anew rather than resuming it, which shows as a second entry
  // in the history.
  EventManager::Broadcast(EvGamePauseStateChanged{{{TimerType::GameChoreographyGraphic, false}}});
  EXPECT_TRUE(tickingSource->IsPlaying());
  EXPECT_EQ(Started(), (std::vector<std::string>{"ticking", "ticking"})) << "from the beginning";
  // The object answering SyncLevelState still says active; the event's own value is what stops the
  // sound.
  EventManager::Broadcast(EvLevelStateChanged{false});
  EXPECT_FALSE(tickingSource->IsPlaying());
  // `level` is a local variable, so the bus must let go of its address before the test returns.
  EventManager::Unsubscribe<&LevelState::OnAsk>(&level);
}

TEST_F(AudioTest, PlaySoundOnEnablePlaysARandomPickEachTimeAndNothingFromAnEmptyList) {
  GameObject* popup = GameObject::Create("Popup");
  // Inactive before the component is added, so the first enable comes only after the sounds have
  // been filled in.
  popup->SetActive(false);
  auto* player = popup->AddComponent<PlaySoundOnEnable>();
  player->sounds = {AudioEvent{Clip("tap")}, AudioEvent{Clip("win")}};
  for (int i = 0; i < 3; ++i) {
    popup->SetActive(true);
    popup->SetActive(false);
  }
  // Only the number of starts is compared, since the pick is random.
  EXPECT_EQ(Started().size(), 3u);
  player->sounds.clear();
  popup->SetActive(true);
  EXPECT_EQ(Started().size(), 3u);
  AudioActions silent;
  silent.PlayAudioEvent();
  EXPECT_EQ(Started().size(), 3u) << "no sound asset, nothing";
}

// Runs on the shipped data without the fixture, so it has to register components and clear the bus
// on its own, before and after.
TEST(AudioDataTest, TheApplicationSceneHasBothChannelsAndEveryThemeHasClips) {
  EventManager::CleanUp();
  RegisterAppComponents();
  platform::ScopedNullAudioOutput output;
  platform::Engine engine(TC_DATA_DIR);
  ASSERT_TRUE(platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single));
  engine.Frame(0.02f);
  auto* music = platform::FindObjectOfType<MusicManager>();
  ASSERT_NE(music, nullptr);
  ASSERT_NE(music->Source(), nullptr);
  ASSERT_NE(platform::FindObjectOfType<SoundManager>(), nullptr);
  // Walks the enumeration rather than a fixed list, so a newly added theme without clips fails
  // here. None is skipped because it means silence.
  for (MusicTheme theme : EnumUtils::GetValues<MusicTheme>()) {
    if (theme == MusicTheme::None) continue;
    const auto it = std::find_if(music->themes.begin(), music->themes.end(),
                                 [&](const MusicThemeDesc& d) { return d.id == theme; });
    ASSERT_NE(it, music->themes.end()) << ToString(theme);
    ASSERT_FALSE(it->clips.empty()) << ToString(theme);
    for (const auto& clip : it->clips) EXPECT_GT(clip.Length(), 1.f) << clip.Name();
  }
  for (const char* effect : {"tap", "select", "match", "shake", "powerup_hint", "powerup_shuffle",
                             "powerup_lightning", "powerup_gavel", "powerup_time",
                             "powerup_boost", "win", "fail"}) {
    std::string error;
    // A clip that could not be loaded shows up as zero length, and the message then prints the
    // loader's error text.
    const AudioClip clip = AudioClip::Load(std::string("audio/sfx/") + effect + ".wav", &error);
    EXPECT_GT(clip.Length(), 0.f) << error;
  }
  EventManager::CleanUp();
}

}  // namespace
}  // namespace tc

/*
 * Checks sound playback by stepping engine frames, with WAV bytes made in memory in place of sound
 * files. The fixture stores those bytes in the engine under paths and clips are loaded from the
 * paths, so the data has to be in place before a load. Playing a source starts voices in a null
 * output, whose history, playing count and volumes the tests read between frames. The last test
 * leaves the fixture aside and opens the SDL output itself, steering it through an environment
 * variable and a library name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SdlAudioOutput.h"
#include "platform/audio/TestWav.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace tc {
namespace {

using platform::AudioClip;
using platform::AudioSource;
using platform::Engine;
using platform::GameObject;
using platform::Time;

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.PutData("audio/one.wav", testing::SilentWav(1.0));
    engine.PutData("audio/half.wav", testing::SilentWav(0.5));
    engine.PutData("audio/bad.wav", "not a sound");
    source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
  }
  // Time's readings are static and outlive the fixture, so they are put back before another test
  // runs.
  void TearDown() override { Time::Reset(); }

  // Frames of 0.1 s until `seconds` of unscaled time have passed.
  void Run(float seconds) {
    // Adding a half before the cast rounds to the nearest frame count: 1.2 s gives 12 frames even
    // if the float product lands just under 12.
    for (int i = static_cast<int>(seconds * 10.f + 0.5f); i > 0; --i) engine.Frame(0.1f);
  }
  // A failed load comes back as an empty clip with the reason in `error`. The expectation records
  // that reason but does not stop the test, which goes on with the empty clip.
  AudioClip Clip(const char* path) {
    std::string error;
    AudioClip clip = AudioClip::Load(path, &error);
    EXPECT_FALSE(clip.Empty()) << error;
    return clip;
  }

  // Members are built in order and destroyed in reverse, so the output is in place before the
  // engine exists and is removed only after the engine is gone.
  platform::ScopedNullAudioOutput output;
  Engine engine;
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, ClipsKnowTheirLengthAndAreSharedOnceLoaded) {
  const AudioClip one = Clip("audio/one.wav");
  EXPECT_NEAR(one.Length(), 1.f, 1e-4f);
  EXPECT_EQ(one.Name(), "audio/one.wav");
  // Equality here depends on `one` still being held; the second load has to give back the same
  // sound.
  EXPECT_EQ(Clip("audio/one.wav"), one) << "loaded once while held";

  std::string error;
  EXPECT_TRUE(AudioClip::Load("audio/bad.wav", &error).Empty());
  EXPECT_NE(error.find("audio/bad.wav: not a WAV file"), std::string::npos) << error;
  // `error` still holds the text about bad.wav at this point. Looking for the other path below
  // shows that this load wrote its own message.
  EXPECT_TRUE(AudioClip::Load("audio/missing.wav", &error).Empty());
  EXPECT_NE(error.find("audio/missing.wav"), std::string::npos) << error;
}

TEST_F(AudioSourceTest, ASettingNamingABrokenClipIsADataErrorNamingTheField) {
  AudioSource read;
  const auto settings = platform::Json::parse(R"({"clip": "audio/bad.wav", "volume": 0.5})");
  try {
    platform::FromJson(settings, read, "scenes/Audio.json");
    // FAIL records the failure and returns from the test, so the second read below is not reached
    // if the broken clip was accepted.
    FAIL() << "a broken clip was accepted";
  } catch (const platform::DataError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("scenes/Audio.json"), std::string::npos) << what;
    EXPECT_NE(what.find("clip"), std::string::npos) << what;
  }
  // The same object is read again after the failed attempt, so an earlier data error must not keep
  // good settings from being applied.
  platform::FromJson(platform::Json::parse(R"({"clip": "audio/half.wav", "loop": true})"), read,
                     "scenes/Audio.json");
  EXPECT_EQ(read.Clip(), Clip("audio/half.wav"));
  EXPECT_TRUE(read.Loop());
}

TEST_F(AudioSourceTest, AClipPlaysForItsLengthAndADelayedOneCountsAsPlayingWhileItWaits) {
  source->SetClip(Clip("audio/half.wav"));
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  Run(0.4f);
  EXPECT_TRUE(source->IsPlaying());
  // This makes 0.6 s in all, one frame past the 0.5 s clip; the check at 0.4 s was one frame
  // before its end.
  Run(0.2f);
  EXPECT_FALSE(source->IsPlaying());

  // The delay starts at 0.6 s, so the sound is due at 0.9 s. At 0.8 s the history still holds only
  // the first start, and at 1.0 s it holds both.
  source->PlayDelayed(0.3f);
  EXPECT_TRUE(source->IsPlaying()) << "waiting counts as playing";
  Run(0.2f);
  EXPECT_EQ(output->History().size(), 1u) << "not started yet";
  Run(0.2f);
  ASSERT_EQ(output->History().size(), 2u);
  // The wanted gap is 0.6 + 0.3 = 0.9 s. A start can only be noticed on a frame, so the tolerance
  // is a little over one 0.1 s frame.
  EXPECT_NEAR(output->History()[1].time - output->History()[0].time, 0.9f, 0.11f);
  EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSourceTest, TurningRepeatOffLetsTheCurrentPassFinish) {
  source->SetClip(Clip("audio/half.wav"));
  source->SetLoop(true);
  source->Play();
  // Passes of 0.5 s end at 0.5, 1.0 and 1.5 s, so 1.2 s is inside the third. With repeat off, the
  // sound is still heard at 1.4 s and has ended at 1.6 s.
  Run(1.2f);
  EXPECT_TRUE(source->IsPlaying()) << "a repeating clip never falls silent";
  source->SetLoop(false);
  Run(0.2f);
  EXPECT_TRUE(source->IsPlaying()) << "the third pass ends at 1.5 s";
  Run(0.2f);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(output->History().size(), 1u) << "one voice repeated, never restarted";
}

TEST_F(AudioSourceTest, MutingKeepsPlayingSilentlyAndVolumeReachesLiveVoices) {
  source->SetClip(Clip("audio/one.wav"));
  source->SetVolume(0.8f);
  source->Play();
  source->PlayOneShot(Clip("audio/half.wav"), 0.5f);
  // Voice ids count from 1 in a fresh output: 1 is the clip, 2 the one-shot over it.
  EXPECT_EQ(output->PlayingCount(), 2);
  // A voice's volume is the source's volume times the one-shot's own scale: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(output->VolumeOf(2), 0.4f) << "a one-shot plays at the source's volume";

  source->SetMute(true);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(output->PlayingCount(), 2);
  EXPECT_FLOAT_EQ(output->VolumeOf(1), 0.f);
  EXPECT_FLOAT_EQ(output->VolumeOf(2), 0.f);
  // The one-shot's scale has to survive muting: with the source at 0.5 it returns at 0.5 * 0.5 =
  // 0.25, not at the source's plain volume.
  source->SetMute(false);
  source->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(output->VolumeOf(1), 0.5f);
  EXPECT_FLOAT_EQ(output->VolumeOf(2), 0.25f);
  // 0.6 s outlasts the 0.5 s one-shot but not the 1 s clip, which leaves one voice for the
  // deactivation below to silence.
  Run(0.6f);
  EXPECT_EQ(output->PlayingCount(), 1) << "the one-shot ended";

  source->GetGameObject().SetActive(false);
  EXPECT_EQ(output->PlayingCount(), 0) << "a disabled source plays nothing";
}

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may no longer be valid after setenv.
    // An empty optional means the variable was not set, which differs from set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the string literals used below
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SdlAudioOutputTest, PlaysThroughTheMixerAndGoesSilentWithoutADevice) {
  Engine engine;
  engine.PutData("audio/one.wav", testing::SilentWav(1.0));
  const AudioClip clip = AudioClip::Load("audio/one.wav");
  {
    // SDL picks its driver when audio is initialised, so the variable must be set before Open. The
    // dummy driver is part of SDL and needs no sound hardware.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::string error;
    auto sdl = platform::SdlAudioOutput::Open(&error);
    ASSERT_TRUE(sdl) << error;
    const auto voice = sdl->Play(clip, 0.5f, false);
    // Voice 0 stands for nothing played, as the empty clip below shows, so a real voice must have
    // another id.
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(sdl->IsPlaying(voice));
    sdl->Stop(voice);
    EXPECT_FALSE(sdl->IsPlaying(voice));
    EXPECT_EQ(sdl->Play(AudioClip(), 1.f, false), 0u) << "an empty clip plays nothing";
  }
  {
    // With a driver name SDL does not know, opening fails, and the caller must still receive a
    // usable output: the null one.
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    platform::LogCapture log;
    auto output = platform::OpenAudioOutputOrSilence();
    ASSERT_TRUE(output);
    EXPECT_TRUE(dynamic_cast<platform::NullAudioOutput*>(output.get()));
    EXPECT_TRUE(log.Contains("the game runs silent"));
  }
  {
    // SDL_mixer missing: one error, and the game runs on silent.
    const std::string absent = "libSDL2_mixer-absent.so.0";
    platform::LogCapture log;
    std::string error;
    EXPECT_FALSE(platform::SdlAudioOutput::Open(&error, absent));
    EXPECT_NE(error.find(absent), std::string::npos) << error;
    // Falling back twice with the same absent library must log a single line. The direct Open
    // above gives its reason through `error`, and the count of one leaves no room for a log line
    // from it.
    for (int i = 0; i < 2; ++i) {
      auto output = platform::OpenAudioOutputOrSilence(absent);
      ASSERT_TRUE(output);
      EXPECT_TRUE(dynamic_cast<platform::NullAudioOutput*>(output.get()));
    }
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("the game runs silent"));
  }
}

}  // namespace
}  // namespace tc

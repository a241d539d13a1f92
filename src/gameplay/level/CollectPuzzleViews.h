#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/TileOption.h"
#include "gameplay/level/ObjectiveEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/present/ActionEvent.h"
#include "platform/present/ObjectRef.h"
#include "runtime/AudioEvent.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

namespace platform {
class Image;
class Text;
class SpriteRenderer;
class Animator;
class GridLayoutGroup;
}  // namespace platform

// One element of a collect panel.
class IPuzzleElement {
 public:
  virtual ~IPuzzleElement() = default;
  virtual bool Collected() const = 0;
  virtual void SetCollected(bool collected) = 0;
  // The element's picture; null for a letter.
  virtual const Sprite* GetTileOption() const = 0;
  virtual char16_t TileLetter() const = 0;
};

// A picture piece: shown once collected (or, in reverse mode, until then).
class PuzzleElement : public platform::Component, public IPuzzleElement {
 public:
  Sprite tileOption;
  bool reverseMode = false;
  platform::ActionEvent onCollected;
  bool collected = false;

  bool Collected() const override { return collected; }
  void SetCollected(bool value) override;
  const Sprite* GetTileOption() const override { return &tileOption; }
  char16_t TileLetter() const override { return u' '; }
  bool Shown() const { return collected != reverseMode; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void Start() override { Display(); }

 private:
  void Display();
  platform::Image* image_ = nullptr;
  platform::SpriteRenderer* renderer_ = nullptr;
};

// A picture piece whose animator counts what is collected.
class PuzzleElementAnimator : public platform::Component, public IPuzzleElement {
 public:
  platform::ObjectRef animator;
  Sprite tileOption;
  std::string incAnimatorParameterOnCollect;
  std::string boolAnimatorParameterOnCollect;
  bool collected = false;

  bool Collected() const override { return collected; }
  void SetCollected(bool value) override;
  const Sprite* GetTileOption() const override { return &tileOption; }
  char16_t TileLetter() const override { return u' '; }

  void Serialize(platform::Archive& a) override;
};

// One character cell of a letters or code panel: hidden until collected, or a filler.
class CollectLettersSlot : public platform::Component, public IPuzzleElement {
 public:
  std::string normalSprite = "panel";
  std::string hiddenSprite = "panel";
  std::string disabledSprite = "panel";
  bool collected = false;
  char16_t letter = u' ';

  // A disabled slot is a filler: it shows its disabled look and keeps no letter.
  void Init(char16_t c, bool enabled, bool isCollected);
  bool Collected() const override { return collected; }
  void SetCollected(bool value) override;
  const Sprite* GetTileOption() const override { return nullptr; }
  char16_t TileLetter() const override { return letter; }
  bool Enabled() const { return enabled_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;

 private:
  void Display();
  platform::Image* image_ = nullptr;
  platform::Text* text_ = nullptr;
  bool enabled_ = true;
};

// Whether a prepared object holds a collect panel anywhere in its tree.
bool HoldsCollectPanel(const platform::Template& prepared);

// A collect panel: it supplies its elements to the objective, shows them as they are
// collected and hides with the level's features.
class CollectPuzzleBase : public platform::Component {
 public:
  std::vector<IPuzzleElement*> elements;
  AudioEvent soundOnMatching;

  virtual int32_t PuzzleElementsCount() const = 0;
  // How many elements the objective will have to collect, worked out from the settings alone
  // (the level loader asks a panel that was never woken).
  virtual int32_t ElementsToCollect(const std::filesystem::path& dataDir) const = 0;
  virtual std::vector<IPuzzleElement*> GenerateContent() = 0;
  virtual void OnSyncPuzzleContent(SyncPuzzleContent& request) = 0;
  virtual void OnDeactivateLevelFeatures(const EvDeactivateLevelFeatures& ev);
  virtual void OnPuzzleElementsMatched(const EvPuzzleElementsMatched& ev);
  void OnSyncPuzzleSoundForMatching(SyncPuzzleSoundForMatching& request);

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override { elements = GenerateContent(); }
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
};

// Pieces of a picture: every element among its children.
class CollectPuzzle : public CollectPuzzleBase {
 public:
  int32_t PuzzleElementsCount() const override { return static_cast<int32_t>(elements.size()); }
  int32_t ElementsToCollect(const std::filesystem::path& dataDir) const override;
  std::vector<IPuzzleElement*> GenerateContent() override;
  void OnSyncPuzzleContent(SyncPuzzleContent& request) override;
};

// A phrase with hidden letters, laid out word by word on the panel's grid.
class CollectLetters : public CollectPuzzleBase {
 public:
  std::string textId;
  int32_t lettersCount = 0;
  platform::TemplateRef slotTemplate;

  struct Slot {
    char16_t c = u' ';
    bool enabled = true;
    bool collected = true;
  };
  // The hidden letters of a phrase: its most frequent characters, spaces left out.
  static std::u16string HiddenLetters(const std::u16string& phrase, int32_t lettersCount);
  // Every slot of the phrase in grid order, fillers included.
  static std::vector<Slot> Layout(const std::u16string& phrase, int32_t lettersCount,
                                  int32_t columns);
  // The hidden letters in panel order, as the objective gets them.
  static std::vector<Letter> Content(const std::u16string& phrase, int32_t lettersCount);

  int32_t PuzzleElementsCount() const override { return lettersCount; }
  int32_t ElementsToCollect(const std::filesystem::path& dataDir) const override;
  std::vector<IPuzzleElement*> GenerateContent() override;
  void OnSyncPuzzleContent(SyncPuzzleContent& request) override;
  void Serialize(platform::Archive& a) override;
};

// A code: one slot per symbol, some shown from the start.
class CollectNumbers : public CollectPuzzleBase {
 public:
  std::string code;
  std::string collectedSymbolsOnStart;
  platform::TemplateRef slotTemplate;

  static std::vector<Letter> Content(const std::u16string& code, const std::u16string& shown);

  int32_t PuzzleElementsCount() const override;
  int32_t ElementsToCollect(const std::filesystem::path& dataDir) const override;
  std::vector<IPuzzleElement*> GenerateContent() override;
  void OnSyncPuzzleContent(SyncPuzzleContent& request) override;
  void Serialize(platform::Archive& a) override;
};

// A boss's words: each collected element shows the next word and fills the bar.
class CollectBossLetters : public CollectPuzzleBase {
 public:
  std::vector<std::string> words;
  StringEvent updateWord;
  FloatEvent updateCharacter;
  FloatEvent updateProgressBar;
  bool inverseProgress = false;

  std::vector<std::string> translatedWords;
  int32_t wordsShown = 0;
  std::string currentWord;

  float Progress() const;
  int32_t PuzzleElementsCount() const override { return static_cast<int32_t>(words.size()); }
  int32_t ElementsToCollect(const std::filesystem::path&) const override {
    return PuzzleElementsCount();
  }
  std::vector<IPuzzleElement*> GenerateContent() override;
  void OnSyncPuzzleContent(SyncPuzzleContent& request) override;
  void OnPuzzleElementsMatched(const EvPuzzleElementsMatched& ev) override;
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void Redisplay();
};

// A boss's pictures, cycled over the elements; the bar fills as they are collected.
class CollectBossPuzzles : public CollectPuzzleBase {
 public:
  FloatEvent updateProgressBar;
  FloatEvent updateCharacter;
  std::vector<platform::ObjectRef> animators;
  std::vector<Sprite> sprites;
  int32_t elementsCount = 0;
  bool inverseProgress = false;
  int32_t elementsCollected = 0;

  // Element i's picture: sprites[i mod count]; no picture without sprites.
  static std::vector<Sprite> Pictures(const std::vector<Sprite>& sprites, int32_t count);
  float Progress() const;
  int32_t PuzzleElementsCount() const override { return elementsCount; }
  int32_t ElementsToCollect(const std::filesystem::path&) const override {
    return elementsCount;
  }
  std::vector<IPuzzleElement*> GenerateContent() override { return {}; }
  void OnSyncPuzzleContent(SyncPuzzleContent& request) override;
  void OnPuzzleElementsMatched(const EvPuzzleElementsMatched& ev) override;
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  void Redisplay();
};

}  // namespace tc

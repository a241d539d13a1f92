/*
 * Shows a level's collecting goal as a panel and updates it as elements are matched on the field.
 * GenerateContent yields the panel's elements, OnSyncPuzzleContent answers with a picture or
 * letter for each thing to match, and OnPuzzleElementsMatched gets indexes back. Those indexes are
 * plain positions, so the answer and the element list must keep the same order. Boss panels keep a
 * running count instead of marking elements, and pass it on through their update events. Panels
 * listen for events between OnEnable and OnDisable.
 */
#include "gameplay/level/CollectPuzzleViews.h"

#include <algorithm>

#include "gameplay/level/ObjectiveTexts.h"
#include "platform/engine/Archive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/Renderers.h"
#include "platform/present/Widgets.h"
#include "runtime/CommandReaper.h"
#include "runtime/LogUtils.h"

namespace tc {

// --- Element widgets ---

void PuzzleElement::Awake() {
  // An element can sit on a UI image or on a sprite renderer, so either pointer may be null and
  // Display tests both.
  image_ = GetComponent<platform::Image>();
  renderer_ = GetComponent<platform::SpriteRenderer>();
  if (image_ && !tileOption.empty()) image_->SetSprite(tileOption);
}

void PuzzleElement::Display() {
  const bool shown = Shown();
  if (image_) image_->SetEnabled(shown);
  if (renderer_) renderer_->SetEnabled(shown);
}

// Setting the value it already has does nothing, so onCollected fires once per change to true. It
// is invoked last, when the flag and the display are already up to date for its listeners.
void PuzzleElement::SetCollected(bool value) {
  if (collected == value) return;
  collected = value;
  Display();
  if (value) onCollected.Invoke();
}

void PuzzleElement::Serialize(platform::Archive& a) {
  a.Field("tileOption", tileOption)
      .Field("reverseMode", reverseMode)
      .Field("onCollected", onCollected)
      .Field("collected", collected);
}

// There is no test for a repeated value here: each call with true raises the integer parameter
// again. The panel asks Collected() before calling, which keeps it to one step per element.
// Passing false clears the flag but leaves the animator's parameters as they are.
void PuzzleElementAnimator::SetCollected(bool value) {
  collected = value;
  if (!value) return;
  // The flag is set before this lookup, so the element counts as collected even when no animator
  // is found.
  auto* target = animator.Get<platform::Animator>(*this);
  if (!target) return;
  if (!incAnimatorParameterOnCollect.empty()) {
    target->SetInteger(incAnimatorParameterOnCollect,
                       target->GetInteger(incAnimatorParameterOnCollect) + 1);
  }
  if (!boolAnimatorParameterOnCollect.empty()) target->SetBool(boolAnimatorParameterOnCollect, true);
}

void PuzzleElementAnimator::Serialize(platform::Archive& a) {
  a.Field("animator", animator)
      .Field("tileOption", tileOption)
      .Field("incAnimatorParameterOnCollect", incAnimatorParameterOnCollect)
      .Field("boolAnimatorParameterOnCollect", boolAnimatorParameterOnCollect)
      .Field("collected", collected);
}

void CollectLettersSlot::Awake() {
  image_ = GetComponent<platform::Image>();
  text_ = GetComponentInChildren<platform::Text>(true);
}

// A disabled slot is a filler cell: it gets the disabled sprite and returns before its letter or
// collected state is touched. An enabled slot stores both and lets Display choose between the open
// and the hidden look.
void CollectLettersSlot::Init(char16_t c, bool enabled, bool isCollected) {
  // A slot made under a panel that is still being built has not woken yet.
  if (!image_ || !text_) Awake();
  if (!text_ || !image_) return;
  enabled_ = enabled;
  if (!enabled) {
    text_->SetEnabled(false);
    image_->SetSprite(disabledSprite);
    return;
  }
  letter = c;
  collected = isCollected;
  text_->SetText(ToUtf8(std::u16string(1, c)));
  Display();
}

void CollectLettersSlot::SetCollected(bool value) {
  collected = value;
  Display();
}

// The text is set even for an uncollected slot but stays switched off, so collecting it later
// needs no new text.
void CollectLettersSlot::Display() {
  if (!text_ || !image_) return;
  text_->SetEnabled(collected);
  image_->SetSprite(collected ? normalSprite : hiddenSprite);
}

void CollectLettersSlot::Serialize(platform::Archive& a) {
  a.Field("normalSprite", normalSprite)
      .Field("hiddenSprite", hiddenSprite)
      .Field("disabledSprite", disabledSprite)
      .Field("collected", collected);
}

// --- Panels ---

void CollectPuzzleBase::Serialize(platform::Archive& a) { a.Field("soundOnMatching", soundOnMatching); }

void CollectPuzzleBase::Start() {
  RetireScope scope;
  EventManager::Broadcast(EvFeatureUIInstantiated{});
}

// Each subscription here needs its counterpart in OnDisable; a handler left subscribed would keep
// the event manager calling a disabled or destroyed panel.
void CollectPuzzleBase::OnEnable() {
  EventManager::Subscribe<&CollectPuzzleBase::OnSyncPuzzleContent>(this);
  EventManager::Subscribe<&CollectPuzzleBase::OnPuzzleElementsMatched>(this);
  EventManager::Subscribe<&CollectPuzzleBase::OnSyncPuzzleSoundForMatching>(this);
  EventManager::Subscribe<&CollectPuzzleBase::OnDeactivateLevelFeatures>(this);
}

void CollectPuzzleBase::OnDisable() {
  EventManager::Unsubscribe<&CollectPuzzleBase::OnSyncPuzzleContent>(this);
  EventManager::Unsubscribe<&CollectPuzzleBase::OnPuzzleElementsMatched>(this);
  EventManager::Unsubscribe<&CollectPuzzleBase::OnSyncPuzzleSoundForMatching>(this);
  EventManager::Unsubscribe<&CollectPuzzleBase::OnDeactivateLevelFeatures>(this);
}

void CollectPuzzleBase::OnSyncPuzzleSoundForMatching(SyncPuzzleSoundForMatching& request) {
  // The request gets a pointer to the panel's own field, valid only while the panel lives. Null
  // means no clip is set.
  request.sound = soundOnMatching.clip.Empty() ? nullptr : &soundOnMatching;
}

void CollectPuzzleBase::OnDeactivateLevelFeatures(const EvDeactivateLevelFeatures&) {
  GetGameObject().SetActive(false);
}

// Each index is a position in `elements`. One out of range is logged and skipped while the rest
// still count: with three elements, {1, 7} collects the second and warns about 7.
void CollectPuzzleBase::OnPuzzleElementsMatched(const EvPuzzleElementsMatched& ev) {
  for (const int32_t index : ev.elementIndexes) {
    if (index < 0 || static_cast<size_t>(index) >= elements.size()) {
      LogTemplate::Warning("Puzzle element not found");
      continue;
    }
    IPuzzleElement* element = elements[static_cast<size_t>(index)];
    if (!element->Collected()) element->SetCollected(true);
  }
}

namespace {

// Searches the description tree, so a prepared template can be tested without instantiating it.
// Panels are recognised by registered type name, so a new panel class must be added to this list
// to be found.
bool HoldsPanel(const platform::ObjectDesc& d) {
  for (const platform::ComponentDesc& c : d.components) {
    if (!c.type) continue;
    const std::string& name = c.type->Name();
    if (name == "CollectPuzzle" || name == "CollectLetters" || name == "CollectNumbers" ||
        name == "CollectBossLetters" || name == "CollectBossPuzzles") {
      return true;
    }
  }
  return std::any_of(d.children.begin(), d.children.end(), HoldsPanel);
}

}  // namespace

bool HoldsCollectPanel(const platform::Template& prepared) {
  return std::any_of(prepared.Roots().begin(), prepared.Roots().end(), HoldsPanel);
}

// Uses the same walk as GenerateContent, so the count equals the number of elements that one
// returns. Change both together. The data directory is not needed, since the elements are already
// objects under the panel.
int32_t CollectPuzzle::ElementsToCollect(const std::filesystem::path&) const {
  int32_t count = 0;
  for (platform::Component* c : GetGameObject().GetComponentsInChildren<platform::Component>(true)) {
    if (dynamic_cast<IPuzzleElement*>(c)) ++count;
  }
  return count;
}

std::vector<IPuzzleElement*> CollectPuzzle::GenerateContent() {
  std::vector<IPuzzleElement*> found;
  // IPuzzleElement is an interface of several component classes, so the walk takes all components
  // and filters by cast. The order found here becomes the element index.
  for (platform::Component* c : GetGameObject().GetComponentsInChildren<platform::Component>(true)) {
    if (auto* element = dynamic_cast<IPuzzleElement*>(c)) found.push_back(element);
  }
  return found;
}

void CollectPuzzle::OnSyncPuzzleContent(SyncPuzzleContent& request) {
  std::vector<Sprite> pictures;
  for (const IPuzzleElement* e : elements) {
    const Sprite* picture = e->GetTileOption();
    // An element without a picture still adds an empty sprite, which keeps later pictures at their
    // element's index.
    pictures.push_back(picture ? *picture : Sprite());
  }
  request.puzzleSprites = std::move(pictures);
}

namespace {

// The object the slots go under, with its fixed column count: the panel's grid layout.
platform::Transform& SlotParent(platform::Component& panel, int32_t& columns) {
  // Without a grid the slots go straight under the panel. That case, and a grid with another
  // constraint, gives 0 columns, which CollectLetters::Layout reports and replaces by 1;
  // CollectNumbers does not use the count.
  auto* grid = panel.GetComponentInChildren<platform::GridLayoutGroup>(true);
  columns = grid && grid->constraint == platform::GridConstraint::FixedColumnCount
                ? grid->constraintCount
                : 0;
  return grid ? grid->GetTransform() : panel.GetTransform();
}

// Returns null when nothing was instantiated or the template lacks the slot component; callers
// skip that slot and go on.
CollectLettersSlot* MakeSlot(const platform::TemplateRef& slotTemplate, platform::Transform& parent) {
  platform::GameObject* made = platform::Instantiate(slotTemplate.Get(), &parent);
  auto* slot = made ? made->GetComponent<CollectLettersSlot>() : nullptr;
  if (made && !slot) {
    LogUtils::LogErrorFormat("The slot template {0} has no CollectLettersSlot", slotTemplate.Path());
  }
  return slot;
}

}  // namespace

// Picks the distinct letters to hide, most frequent first. In "BANANA BOAT" the counts are B2, A4,
// N2, O1, T1, so a lettersCount of 2 hides "AB". Spaces are left out, and upper and lower case
// count as different letters.
std::u16string CollectLetters::HiddenLetters(const std::u16string& phrase, int32_t lettersCount) {
  struct Group {
    char16_t c;
    int32_t count;
  };
  std::vector<Group> groups;
  for (char16_t c : phrase) {
    if (c == u' ') continue;
    auto it = std::find_if(groups.begin(), groups.end(), [c](const Group& g) { return g.c == c; });
    if (it == groups.end()) {
      groups.push_back({c, 1});
    } else {
      ++it->count;
    }
  }
  // The stable sort settles ties by first appearance (B before N above), so Layout and Content,
  // which each call this, get the same letters.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.count > b.count; });
  std::u16string hidden;
  // The signed comparison makes a zero or negative lettersCount hide nothing; an unsigned one
  // would turn a negative count into a huge limit.
  for (size_t i = 0; i < groups.size() && static_cast<int64_t>(i) < lettersCount; ++i) {
    hidden.push_back(groups[i].c);
  }
  return hidden;
}

// Lays the phrase out in rows, keeping words whole where they fit and padding with fillers. With 6
// columns "AB CDE FG" becomes AB, one filler, CDE (row full), then FG and four fillers: 12 slots,
// two rows.
std::vector<CollectLetters::Slot> CollectLetters::Layout(const std::u16string& phrase,
                                                         int32_t lettersCount, int32_t columns) {
  if (columns <= 0) {
    LogUtils::LogError("CollectLetters: the panel's grid has no columns; one column is used");
    columns = 1;
  }
  const std::u16string hidden = HiddenLetters(phrase, lettersCount);
  std::vector<std::u16string> words;
  size_t start = 0;
  // Running one past the end closes the last word without a trailing space. An empty phrase gives
  // one empty word and so no slots.
  for (size_t i = 0; i <= phrase.size(); ++i) {
    if (i == phrase.size() || phrase[i] == u' ') {
      words.push_back(phrase.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<Slot> slots;
  const auto filler = [&] { slots.push_back({u' ', false, true}); };
  int64_t carry = 0;
  for (size_t w = 0; w < words.size(); ++w) {
    // Letters that are not hidden start out collected, so they are readable from the beginning.
    for (char16_t c : words[w]) slots.push_back({c, true, hidden.find(c) == std::u16string::npos});
    const int64_t pos = carry + static_cast<int64_t>(words[w].size());
    carry = 0;
    // A word ending exactly at the row's edge needs no filler; the next one starts a new row with
    // carry 0.
    if (pos <= 0 || pos == columns) continue;
    const int64_t n = columns - pos % columns;
    // The comparison is strict because the separating filler takes a cell too: with 4 cells free a
    // three-letter word still fits, a four-letter word does not.
    if (w + 1 < words.size() && static_cast<int64_t>(words[w + 1].size()) < n) {
      filler();
      // Carries the cells already used in this row, filler included, over to the next word.
      carry = pos + 1;
    } else {
      for (int64_t i = 0; i < n; ++i) filler();
    }
  }
  return slots;
}

// Lists each occurrence of a hidden letter in phrase order, the same order in which Layout places
// them. "BANANA BOAT" with 2 letters gives six entries, four A and two B.
std::vector<Letter> CollectLetters::Content(const std::u16string& phrase, int32_t lettersCount) {
  const std::u16string hidden = HiddenLetters(phrase, lettersCount);
  std::vector<Letter> letters;
  for (char16_t c : phrase) {
    if (c != u' ' && hidden.find(c) != std::u16string::npos) letters.push_back({c, false});
  }
  return letters;
}

int32_t CollectLetters::ElementsToCollect(const std::filesystem::path& dataDir) const {
  // Reads the text from the given directory, so the goal can be counted without building slots. It
  // agrees with GenerateContent as long as both lookups return the same text.
  return static_cast<int32_t>(
      Content(ToU16(ObjectiveTexts::GetLocalization(dataDir, textId)), lettersCount).size());
}

std::vector<IPuzzleElement*> CollectLetters::GenerateContent() {
  int32_t columns = 0;
  platform::Transform& parent = SlotParent(*this, columns);
  const std::u16string phrase = ToU16(ObjectiveTexts::GetLocalization(textId));
  std::vector<IPuzzleElement*> made;
  for (const Slot& s : Layout(phrase, lettersCount, columns)) {
    CollectLettersSlot* slot = MakeSlot(slotTemplate, parent);
    if (!slot) continue;
    slot->Init(s.c, s.enabled, s.collected);
    // Fillers and letters already open get a slot but are not elements, so indexes count hidden
    // letters alone.
    if (s.enabled && !s.collected) made.push_back(slot);
  }
  return made;
}

void CollectLetters::OnSyncPuzzleContent(SyncPuzzleContent& request) {
  std::vector<Letter> letters;
  for (const IPuzzleElement* e : elements) letters.push_back({e->TileLetter(), false});
  request.puzzleLetters = std::move(letters);
}

void CollectLetters::Serialize(platform::Archive& a) {
  CollectPuzzleBase::Serialize(a);
  a.Field("textId", textId).Field("lettersCount", lettersCount).Field("slotTemplate", slotTemplate);
}

// A symbol in `shown` opens all its occurrences: code "1223" with "2" shown gives 1 and 3 still to
// collect and both 2s collected.
std::vector<Letter> CollectNumbers::Content(const std::u16string& code, const std::u16string& shown) {
  std::vector<Letter> letters;
  for (char16_t c : code) letters.push_back({c, shown.find(c) != std::u16string::npos});
  return letters;
}

int32_t CollectNumbers::PuzzleElementsCount() const {
  return static_cast<int32_t>(ToU16(code).size()) -
         static_cast<int32_t>(ToU16(collectedSymbolsOnStart).size());
}

int32_t CollectNumbers::ElementsToCollect(const std::filesystem::path&) const {
  const auto letters = Content(ToU16(code), ToU16(collectedSymbolsOnStart));
  return static_cast<int32_t>(
      std::count_if(letters.begin(), letters.end(), [](const Letter& l) { return !l.collected; }));
}

std::vector<IPuzzleElement*> CollectNumbers::GenerateContent() {
  int32_t columns = 0;
  platform::Transform& parent = SlotParent(*this, columns);
  std::vector<IPuzzleElement*> made;
  for (const Letter& l : Content(ToU16(code), ToU16(collectedSymbolsOnStart))) {
    CollectLettersSlot* slot = MakeSlot(slotTemplate, parent);
    if (!slot) continue;
    slot->Init(l.c, true, l.collected);
    // Symbols open from the start are elements too, unlike in CollectLetters, so an index is the
    // symbol's position in the code. OnSyncPuzzleContent sends the full code for the same reason.
    made.push_back(slot);
  }
  return made;
}

void CollectNumbers::OnSyncPuzzleContent(SyncPuzzleContent& request) {
  request.puzzleLetters = Content(ToU16(code), ToU16(collectedSymbolsOnStart));
}

void CollectNumbers::Serialize(platform::Archive& a) {
  CollectPuzzleBase::Serialize(a);
  a.Field("code", code)
      .Field("collectedSymbolsOnStart", collectedSymbolsOnStart)
      .Field("slotTemplate", slotTemplate);
}

// --- Boss panels ---

namespace {

// Guards the division and reports the panel by name when there is no total. The result is not
// clamped: 3 of 12 gives 0.25, and more done than total gives a value above 1.
float Ratio(int32_t done, int32_t total, const char* panel) {
  if (total <= 0) {
    LogUtils::LogErrorFormat("{0}: no elements to count; the progress stays 0", panel);
    return 0.f;
  }
  return static_cast<float>(done) / static_cast<float>(total);
}

}  // namespace

void CollectBossLetters::Awake() {
  // Clearing first keeps a repeated Awake from doubling the list. It stays aligned with `words`,
  // one translation per key.
  translatedWords.clear();
  for (const std::string& key : words) translatedWords.push_back(ObjectiveTexts::GetLocalization(key));
  CollectPuzzleBase::Awake();
}

// This panel builds no slots; its state is the current word and the number of words shown.
std::vector<IPuzzleElement*> CollectBossLetters::GenerateContent() { return {}; }

// Redisplay after the base Start gives the listeners their initial state before any match has
// happened.
void CollectBossLetters::Start() {
  CollectPuzzleBase::Start();
  Redisplay();
}

float CollectBossLetters::Progress() const {
  return words.empty() ? 0.f
                       : static_cast<float>(wordsShown) / static_cast<float>(words.size());
}

// The word is sent even when the list is empty, the progress is not. inverseProgress affects the
// bar alone: at 0.25 the bar gets 0.75 and the character still 0.25.
void CollectBossLetters::Redisplay() {
  updateWord.Invoke(currentWord);
  if (words.empty()) return;
  const float x = Progress();
  updateProgressBar.Invoke(inverseProgress ? 1.f - x : x);
  updateCharacter.Invoke(x);
}

void CollectBossLetters::OnSyncPuzzleContent(SyncPuzzleContent& request) {
  std::vector<Letter> letters;
  for (const std::string& word : translatedWords) {
    const std::u16string w = ToU16(word);
    // Each word is stood for by its first letter. An empty translation gives a question mark, so
    // later words keep their index.
    letters.push_back({w.empty() ? u'?' : w.front(), false});
  }
  request.puzzleLetters = std::move(letters);
}

void CollectBossLetters::OnPuzzleElementsMatched(const EvPuzzleElementsMatched& ev) {
  for (const int32_t index : ev.elementIndexes) {
    if (index < 0 || static_cast<size_t>(index) >= translatedWords.size()) continue;
    ++wordsShown;
    currentWord = translatedWords[static_cast<size_t>(index)];
    // Redisplaying inside the loop sends each matched word in turn; when one event brings several,
    // the last stays as the current word. Indexes out of range are skipped and do not count.
    Redisplay();
  }
}

void CollectBossLetters::Serialize(platform::Archive& a) {
  CollectPuzzleBase::Serialize(a);
  a.Field("words", words)
      .Field("updateWord", updateWord)
      .Field("updateCharacter", updateCharacter)
      .Field("updateProgressBar", updateProgressBar)
      .Field("inverseProgress", inverseProgress);
}

// Repeats the sprites in order until `count` is reached: three sprites and a count of 7 give 0, 1,
// 2, 0, 1, 2, 0. Without sprites the list still has `count` entries, all empty.
std::vector<Sprite> CollectBossPuzzles::Pictures(const std::vector<Sprite>& sprites, int32_t count) {
  std::vector<Sprite> pictures;
  if (count > 0 && sprites.empty()) {
    LogUtils::LogError("CollectBossPuzzles: no sprites; the elements have no picture");
  }
  for (int32_t i = 0; i < count; ++i) {
    pictures.push_back(sprites.empty() ? Sprite() : sprites[static_cast<size_t>(i) % sprites.size()]);
  }
  return pictures;
}

void CollectBossPuzzles::Start() {
  CollectPuzzleBase::Start();
  Redisplay();
}

float CollectBossPuzzles::Progress() const {
  return Ratio(elementsCollected, elementsCount, "CollectBossPuzzles");
}

void CollectBossPuzzles::Redisplay() {
  const float x = Progress();
  updateProgressBar.Invoke(inverseProgress ? 1.f - x : x);
  updateCharacter.Invoke(x);
}

void CollectBossPuzzles::OnSyncPuzzleContent(SyncPuzzleContent& request) {
  request.puzzleSprites = Pictures(sprites, elementsCount);
}

void CollectBossPuzzles::OnPuzzleElementsMatched(const EvPuzzleElementsMatched& ev) {
  // Only the number of indexes matters here, not their values: an event with two indexes adds 2.
  elementsCollected += static_cast<int32_t>(ev.elementIndexes.size());
  for (const platform::ObjectRef& ref : animators) {
    if (auto* animator = ref.Get<platform::Animator>(*this)) {
      // Animators get the running total, not a step, so one that missed an earlier event is right
      // again after the next. References that do not resolve are skipped.
      animator->SetInteger("MatchedPairsCount", elementsCollected);
    }
  }
  Redisplay();
}

void CollectBossPuzzles::Serialize(platform::Archive& a) {
  CollectPuzzleBase::Serialize(a);
  a.Field("updateProgressBar", updateProgressBar)
      .Field("updateCharacter", updateCharacter)
      .Field("animators", animators)
      .Field("sprites", sprites)
      .Field("elementsCount", elementsCount)
      .Field("inverseProgress", inverseProgress);
}

}  // namespace tc

/*
 * Checks the panels that show what a collect objective wants: phrases, codes, boss words and
 * pictures, and single pieces. Layout and content functions are called directly and compared as
 * short strings, while panels made from templates or by hand are driven by events:
 * SyncPuzzleContent asks for their content, and EvPuzzleElementsMatched collects elements by
 * index. Panels with localised text need a ScopedTexts in place before they are instantiated.
 * Panels made in a loop are destroyed, and a frame is run, before the next one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LevelWorld.h"
#include "gameplay/level/CollectPuzzleViews.h"
#include "gameplay/level/ObjectiveTexts.h"
#include "platform/engine/Template.h"
#include "platform/present/Canvas.h"
#include "runtime/TimerUtils.h"

namespace tc {
namespace {

using testing::Recorder;

// A slot as text: the letter, '_' for a filler, lower case while hidden.
std::string Row(const std::vector<CollectLetters::Slot>& slots) {
  std::string out;
  for (const auto& s : slots) {
    const char c = static_cast<char>(s.c);
    // The filler test comes first, so a filler's letter and collected flag play no part.
    out += !s.enabled ? '_' : s.collected ? c : static_cast<char>(std::tolower(c));
  }
  return out;
}

std::string Letters(const std::vector<Letter>& letters) {
  std::string out;
  // Collected letters stand in brackets, as in "1(0)24". The cast to char suits plain ASCII only;
  // Utf8Letters below serves the localised phrases.
  for (const Letter& l : letters) out += l.collected ? '(' + std::string(1, char(l.c)) + ')' : std::string(1, char(l.c));
  return out;
}

class CollectPanelsTest : public testing::LevelWorld {};

TEST_F(CollectPanelsTest, APhraseIsLaidOutWordByWordOnTheGrid) {
  struct Case {
    std::u16string phrase;
    // Counts different letters, not slots: 2 hides three slots of THE CAT, both Ts and the H.
    int32_t letters;
    // Slots in a row. The last row is padded as well: THE_CAT takes 7 slots and gets one more
    // filler to make 8.
    int32_t columns;
    std::string slots;
  };
  const std::vector<Case> cases = {
      // T(2) leads, H is the first of the singles: T and H are hidden.
      {u"THE CAT", 2, 8, "thE_CAt_"},
      // CDEFG does not fit behind AB: the row is padded and the word starts the next one.
      {u"AB CDEFG", 0, 5, "AB___CDEFG"},
      // A first line filling its row exactly needs no filler.
      {u"ABCD EF", 0, 4, "ABCDEF__"},
      // Two spaces make an empty word, which takes a filler of its own.
      {u"AB  C", 0, 6, "AB__C_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slots);
    EXPECT_EQ(Row(CollectLetters::Layout(c.phrase, c.letters, c.columns)), c.slots);
  }
  // The content holds just the hidden letters, in the phrase's order and with repeats.
  EXPECT_EQ(Letters(CollectLetters::Content(u"THE CAT", 2)), "THT");
}

TEST_F(CollectPanelsTest, AGridWithoutColumnsIsLaidOutInOne) {
  // Zero columns falls back to one and is logged. The two words still get a single filler between
  // them.
  EXPECT_EQ(Row(CollectLetters::Layout(u"AB C", 0, 0)), "AB_C");
  EXPECT_TRUE(log.Contains("one column is used"));
}

TEST_F(CollectPanelsTest, ACodePanelShowsItsStartSymbolsAndHandsOverEveryDigit) {
  CollectNumbers code;
  code.code = "1024";
  code.collectedSymbolsOnStart = "0";
  // Four digits less the 0 shown from the start leave three to collect. The content still lists
  // all four, so an entry's index is the digit's position in the code.
  EXPECT_EQ(code.PuzzleElementsCount(), 3);
  EXPECT_EQ(Letters(CollectNumbers::Content(u"1024", u"0")), "1(0)24");

  // From here on the component under test comes from the template, with its own code and start
  // symbols, not from the object filled in above.
  platform::GameObject* panel = platform::Instantiate(platform::Template::Load("features/code_badge"));
  ASSERT_NE(panel, nullptr);
  auto* numbers = panel->GetComponent<CollectNumbers>();
  ASSERT_NE(numbers, nullptr);
  ASSERT_EQ(numbers->elements.size(), 4u) << "one slot per symbol";
  EXPECT_FALSE(numbers->elements[0]->Collected());
  EXPECT_TRUE(numbers->elements[1]->Collected()) << "the 0 shows from the start";
  SyncPuzzleContent content;
  EventManager::SyncBroadcast(content);
  ASSERT_TRUE(content.puzzleLetters.has_value());
  EXPECT_EQ(Letters(*content.puzzleLetters), "1(0)24");
}

// The shipped texts of a locale as the game's text look-up, for as long as it lives.
class ScopedTexts {
 public:
  explicit ScopedTexts(const std::string& locale) {
    // If the file cannot be opened, the parse below throws and the test fails there.
    std::ifstream in(std::string(TC_DATA_DIR) + "/texts/" + locale + ".json");
    const nlohmann::json texts = nlohmann::json::parse(in);
    for (const auto& [key, value] : texts.items()) texts_[key] = value.get<std::string>();
    // The look-up captures this and reads texts_, so it must not outlive the object. A key without
    // a text gives the caller's fallback.
    TimerUtils::SetTextLookup([this](std::string_view key, std::string_view fallback) {
      const auto it = texts_.find(std::string(key));
      return it == texts_.end() ? std::string(fallback) : it->second;
    });
  }
  // Clears the look-up instead of restoring an earlier one, so two of these must not be alive at
  // once.
  ~ScopedTexts() { TimerUtils::SetTextLookup(nullptr); }

 private:
  std::map<std::string, std::string> texts_;
};

std::string Utf8Letters(const std::vector<IPuzzleElement*>& elements) {
  // Joined as UTF-16 and then converted, so a letter outside ASCII, such as É, is kept whole.
  std::u16string letters;
  for (const IPuzzleElement* e : elements) letters += e->TileLetter();
  return ToUtf8(letters);
}

TEST_F(CollectPanelsTest, ALettersPanelHidesTheMostFrequentLettersOfItsPhraseInThePlayersLanguage) {
  struct Case {
    const char* locale;
    const char* phrase;
    const char* hidden;  // in the phrase's order
  };
  // Three different letters are hidden in each phrase, with all their repeats. In the German one E
  // occurs three times and N twice; the third is D, the first of the letters that occur once,
  // which gives DEEENN.
  const Case cases[] = {
      // T, L and I twice each.
      {"en_US", "THE LAMP IS LIT", "TLILIT"},
      // L four times, then A and E three times, A first; É is a letter of its own.
      {"fr_FR", "LA LAMPE EST ALLUMÉE", "LALAEEALLE"},
      {"de_DE", "DIE LAMPE BRENNT", "DEEENN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Has to be in place before the panel is instantiated, since the panel's letters are checked
    // right after that with no frame in between.
    const ScopedTexts texts(c.locale);
    EXPECT_EQ(ObjectiveTexts::GetLocalization("RUV_PHRASE_LANTERN"), c.phrase);
    EXPECT_EQ(ObjectiveTexts::GetLocalization("NO_SUCH_KEY"), "NO TRANSLATION");
    platform::GameObject* panel =
        platform::Instantiate(platform::Template::Load("features/letters_lantern"));
    ASSERT_NE(panel, nullptr);
    auto* letters = panel->GetComponent<CollectLetters>();
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(Utf8Letters(letters->elements), c.hidden);
    // elements holds the hidden letters only, so index 0, here and in the event below, is the
    // first hidden letter.
    auto* slot = dynamic_cast<CollectLettersSlot*>(letters->elements[0]);
    ASSERT_NE(slot, nullptr);
    const auto* image = slot->GetComponent<platform::Image>();
    EXPECT_EQ(image->Sprite(), slot->hiddenSprite);
    EventManager::Broadcast(EvPuzzleElementsMatched{{0}});
    EXPECT_EQ(image->Sprite(), slot->normalSprite) << "a collected letter shows on the tile face";
    EXPECT_TRUE(slot->GetComponentInChildren<platform::Text>(true)->Enabled());
    // The panel has to be gone before the next locale's is made, or both would hear the same
    // events.
    platform::Destroy(panel);
    Frames(1);
  }
}

// The boss's words are the first letters the tiles carry: each language has its own.
TEST_F(CollectPanelsTest, TheBossWordsAreLookedUpInThePlayersLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US", "LTFS"}, {"fr_FR", "MVFC"}, {"de_DE", "LDFS"}};
  for (const auto& [locale, firsts] : cases) {
    SCOPED_TRACE(locale);
    const ScopedTexts texts(locale);
    platform::GameObject* panel = platform::Instantiate(platform::Template::Load("features/boss_words"));
    ASSERT_NE(panel, nullptr);
    SyncPuzzleContent content;
    EventManager::SyncBroadcast(content);
    ASSERT_TRUE(content.puzzleLetters.has_value());
    // One letter for each of the four words, and no brackets, as nothing is collected yet.
    EXPECT_EQ(Letters(*content.puzzleLetters), firsts);
    platform::Destroy(panel);
    Frames(1);
  }
}

TEST_F(CollectPanelsTest, BossPicturesCycleThroughTheirSprites) {
  // Entry i takes sprite i modulo 2, so the fifth entry is A again.
  EXPECT_EQ(CollectBossPuzzles::Pictures({"A", "B"}, 5),
            (std::vector<Sprite>{"A", "B", "A", "B", "A"}));
  // With nothing to cycle through, the list still has the length asked for, and the lack of
  // sprites is logged.
  EXPECT_EQ(CollectBossPuzzles::Pictures({}, 2), (std::vector<Sprite>{"", ""}));
  EXPECT_TRUE(log.Contains("no sprites"));
  CollectBossPuzzles empty;
  EXPECT_EQ(empty.Progress(), 0.f) << "no elements: no division by zero";
}

TEST_F(CollectPanelsTest, TheBossBarsFollowTheWordsShown) {
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "inverse" : "plain");
    CollectBossLetters boss;
    boss.words = {"a", "b", "c", "d"};
    boss.translatedWords = {"ONE", "TWO", "THREE", "FOUR"};
    boss.inverseProgress = inverse;
    std::vector<float> bar;
    std::vector<float> character;
    std::vector<std::string> shown;
    boss.updateProgressBar.AddListener([&](const float& x) { bar.push_back(x); });
    boss.updateCharacter.AddListener([&](const float& x) { character.push_back(x); });
    boss.updateWord.AddListener([&](const std::string& w) { shown.push_back(w); });
    boss.OnPuzzleElementsMatched({{0}});
    boss.OnPuzzleElementsMatched({{2}});
    // Two of four words give 0.5 in both modes, as 1 - 0.5 is the same; only the next match tells
    // them apart.
    EXPECT_FLOAT_EQ(bar.back(), 0.5f);
    boss.OnPuzzleElementsMatched({{1, 9}});  // 9 is no word
    // Three of four words give 0.75, or 1 - 0.75 = 0.25 in reverse. The character's value ignores
    // the flag, and index 9 is neither counted nor shown.
    EXPECT_FLOAT_EQ(bar.back(), inverse ? 0.25f : 0.75f);
    EXPECT_FLOAT_EQ(character.back(), 0.75f);
    // The translated words are shown, in the order they were collected and not in list order.
    EXPECT_EQ(shown, (std::vector<std::string>{"ONE", "THREE", "TWO"}));
  }
}

TEST_F(CollectPanelsTest, PiecesShowWhenCollectedOrUntilThenInReverse) {
  platform::GameObject* panel = platform::GameObject::Create("Panel");
  const auto piece = [&](bool reverse) {
    platform::GameObject* o = platform::GameObject::Create("Piece", &panel->GetTransform());
    o->AddComponent<platform::Image>();
    auto* element = o->AddComponent<PuzzleElement>();
    element->tileOption = "\U0001F511";
    element->reverseMode = reverse;
    return element;
  };
  // Both pieces hang under the panel before CollectPuzzle is added and a frame is run, so it finds
  // them both. The order made here sets their indexes: plain is 0 and reverse is 1.
  PuzzleElement* plain = piece(false);
  PuzzleElement* reverse = piece(true);
  auto* puzzle = panel->AddComponent<CollectPuzzle>();
  Frames(1);
  ASSERT_EQ(puzzle->elements.size(), 2u);
  const auto shown = [](PuzzleElement* e) { return e->GetComponent<platform::Image>()->Enabled(); };
  EXPECT_FALSE(shown(plain));
  EXPECT_TRUE(shown(reverse));
  int raised = 0;
  reverse->onCollected.AddListener([&] { ++raised; });
  // Index 1 collects the reverse piece; 5 is past the two elements and only leaves a log entry.
  EventManager::Broadcast(EvPuzzleElementsMatched{{1, 5}});
  EXPECT_FALSE(shown(reverse)) << "a reverse piece vanishes once collected";
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(log.Contains("Puzzle element not found"));
  reverse->SetCollected(true);
  EXPECT_EQ(raised, 1) << "setting the same value does nothing";
  SyncPuzzleContent content;
  EventManager::SyncBroadcast(content);
  ASSERT_TRUE(content.puzzleSprites.has_value());
  // The content still lists both pieces, though one has been collected.
  EXPECT_EQ(content.puzzleSprites->size(), 2u);
}

TEST_F(CollectPanelsTest, APanelAnnouncesItselfAndHidesWithTheLevelsFeatures) {
  // Listening starts before the panel exists, so an announcement made during Instantiate would be
  // caught by the check for no events.
  Recorder<EvFeatureUIInstantiated> instantiated;
  platform::GameObject* panel = platform::Instantiate(platform::Template::Load("features/boss_words"));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(instantiated.events.empty());
  Frames(1);
  EXPECT_EQ(instantiated.size(), 1u) << "at its first frame";
  EventManager::Broadcast(EvDeactivateLevelFeatures{});
  EXPECT_FALSE(panel->ActiveSelf());
}

}  // namespace
}  // namespace tc

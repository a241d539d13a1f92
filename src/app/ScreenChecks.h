#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/present/Canvas.h"

namespace tc {

namespace platform {
class Engine;
}

// Whether a text needs more room than its rectangle gives: wider than its line (or than the
// rectangle when it does not wrap), or taller.
bool TextOverflows(platform::Text& text);

// Where a text's lines are drawn on the screen: its needed size placed in its rectangle by its
// alignment (reaching past the rectangle when it overflows).
platform::ScreenRect InkRect(platform::Text& text);

// The texts of the text store as the checks read them: the English text of every key, the
// texts of one other locale, and English tables that have no translation yet.
class TextStore {
 public:
  // Reads texts/en_US.json, texts/<locale>.json and the other tables of texts/ through the
  // engine's data; `locale` "en_US" reads no second language.
  void Load(platform::Engine& engine, const std::vector<std::string>& tables,
            const std::string& locale);

  // For a locale other than English: the key whose English text the shown text is, while that
  // key's own text is another; empty when the text is not left in English. Texts with
  // arguments ("{0} coins") are matched around their arguments.
  std::string UntranslatedKey(const std::string& shown) const;
  // The English text of a key (of any table); empty when there is none.
  std::string English(const std::string& key) const;
  // Whether some table holds exactly this text, in English or in the locale.
  bool Holds(const std::string& text) const { return held_.contains(text); }

 private:
  struct Pattern {
    std::string key;
    std::vector<std::string> literals;  // around the arguments, in order
  };
  bool english_ = true;
  std::map<std::string, std::string> en_;
  std::map<std::string, std::string> own_;
  std::map<std::string, std::string> englishOnly_;  // tables without translations
  // Shown text -> a key with that English text; keys whose own text is the same do not count.
  std::map<std::string, std::string> leftInEnglish_;
  std::set<std::string> sameInBoth_;
  std::set<std::string> held_;
  std::vector<Pattern> patterns_;
};

// What a screen must not show: text outside its rectangle or the screen, texts or buttons of
// one window on top of each other, a template's field name or an animator state's name in
// place of a text, and (in another language) a text left in English.
class ScreenChecks {
 public:
  struct Problem {
    std::string kind;    // "layout" or "untranslated"
    std::string owner;   // the window (or canvas) the object belongs to
    std::string object;  // its path below the owner
    std::string text;    // what it shows, when it is a text
    std::string detail;  // what is wrong
  };

  // Reads the field names of the templates and scenes and the animator state names under the
  // data folders (the later ones laid over the earlier), and the texts for `locale`.
  void Load(platform::Engine& engine, const std::vector<std::string>& dataDirs,
            const std::string& locale);

  // The problems of what is on the screen now.
  std::vector<Problem> Check() const;

  const TextStore& Texts() const { return texts_; }

  // Canvases whose root name starts with one of these are a vendor's own page over the game,
  // which keeps its English whatever the player's language.
  std::vector<std::string> englishPages;

 private:
  std::set<std::string> names_;
  TextStore texts_;
};

}  // namespace tc

/*
 * Looks over the live screen for layout faults and for texts still shown in English. Load comes
 * first: it collects field and animator names from the data folders and fills a TextStore from the
 * text tables, and the checks for leaked names and missing translations depend on both. Check then
 * brings the layout up to date, cuts each text and button down to the part that can be seen, tests
 * the texts one by one, and last compares texts with texts and buttons with buttons inside a
 * window. The helpers for rectangles, formats and JSON hold no state.
 */
#include "app/ScreenChecks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/present/DrawList.h"
#include "platform/present/Screen.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "ui/Window.h"

namespace tc {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::ScreenRect;

// Layout rounding and line boxes: a pixel or two is not a fault.
constexpr float kSlack = 2.f;

ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
  return platform::IntersectRects(a, b);
}

// Both sides of the shared area must be larger than the slack. Boxes spanning 0 to 100 and 98 to
// 198 share 2 pixels and do not count; with the second starting at 97 they share 3 and do, if they
// share enough height too.
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  const ScreenRect i = Intersect(a, b);
  return i.w > kSlack && i.h > kSlack;
}

// The inner rectangle may stick out by up to kSlack at each edge and still count as inside.
bool Contains(const ScreenRect& outer, const ScreenRect& inner) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.w <= outer.x + outer.w + kSlack &&
         inner.y + inner.h <= outer.y + outer.h + kSlack;
}

// What an object lets show of the objects below it: its rectangle when it masks them or
// scrolls them (a list's rows past its edges are scrolled away, not out of place); `all`
// otherwise.
ScreenRect ViewOf(const platform::GameObject& o, const ScreenRect& all) {
  const auto* r = o.GetComponent<platform::RectTransform>();
  if (!r) return all;
  const auto* mask = o.GetComponent<platform::RectMask2D>();
  const auto* scroll = o.GetComponent<platform::ScrollRect>();
  if ((mask && mask->Enabled()) || (scroll && scroll->Enabled())) return r->WorldRect();
  return all;
}

// The part of an object's screen rectangle it can be seen in: drawn, not faded out, not
// scrolled out of its view. False when none.
bool ShownPart(const platform::Component& c, const ScreenRect& rect, ScreenRect& shown) {
  // `shown` is meaningful only when the result is true; the early returns can leave it unset or
  // half clipped.
  if (!c.IsActiveAndEnabled()) return false;
  float alpha = 1.f;
  shown = rect;
  bool onCanvas = false;
  // Walks from the object itself up to its root, gathering everything that can hide it. A disabled
  // canvas at any level hides it, and an object with no canvas above it is not drawn.
  for (const platform::GameObject* o = &c.GetGameObject(); o; o = o->Parent()) {
    if (const auto* canvas = o->GetComponent<platform::Canvas>()) {
      if (!canvas->Enabled()) return false;
      onCanvas = true;
    }
    const auto* group = o->GetComponent<platform::CanvasGroup>();
    // Fades multiply: a group at 0.5 inside one at 0.01 gives 0.005, which is below the limit and
    // counts as invisible.
    if (group && group->Enabled()) alpha *= group->alpha;
    // An object's own mask clips its children and not itself, so clipping starts at the parent.
    // Passing `shown` as the fallback makes an ancestor that does not clip leave the rectangle as
    // it is.
    if (o != &c.GetGameObject()) shown = Intersect(shown, ViewOf(*o, shown));
  }
  if (const auto* g = dynamic_cast<const platform::Graphic*>(&c)) alpha *= g->color.a;
  return onCanvas && alpha > 0.01f && shown.w >= 1.f && shown.h >= 1.f;
}

// The window an object belongs to, or its canvas's root object.
std::string OwnerOf(const platform::GameObject& object, const platform::GameObject** root) {
  // The window's own object becomes the root when there is one, otherwise the topmost parent.
  // Check uses the root to tell which objects belong together, and the returned name only for its
  // reports.
  if (const Window* w = object.GetComponentInParent<Window>()) {
    *root = &w->GetGameObject();
    return std::string(ToString(w->id));
  }
  const platform::GameObject* top = &object;
  while (top->Parent()) top = top->Parent();
  *root = top;
  return top->Name();
}

// The root's name is left out: a "Label" in a "Row" directly under the root gives "Row/Label". For
// the root itself the path would be empty, so its own name is returned.
std::string PathBelow(const platform::GameObject& object, const platform::GameObject* root) {
  std::string path;
  for (const platform::GameObject* o = &object; o && o != root; o = o->Parent()) {
    path = path.empty() ? o->Name() : o->Name() + "/" + path;
  }
  return path.empty() ? object.Name() : path;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The literal pieces around a composite format's arguments ("{0}", "{1:D3}"), with "{{" and
// "}}" read as braces; one piece for a text without arguments.
std::vector<std::string> Literals(const std::string& format) {
  // Starts with one empty piece, so front() and back() are valid even for an empty format. "Lives:
  // {0}/{1}" gives "Lives: ", "/" and an empty last piece; the count is the number of arguments
  // plus one.
  std::vector<std::string> out(1);
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out.back() += c;
      ++i;
    } else if (c == '{') {
      const size_t end = format.find('}', i);
      // A brace that is never closed, is closed at once or is not followed by a digit is ordinary
      // text, so "{name}" stays in the piece as written.
      if (end == std::string::npos || end == i + 1 ||
          !std::isdigit(static_cast<unsigned char>(format[i + 1]))) {
        out.back() += c;
        continue;
      }
      out.emplace_back();
      // Jumps to the closing brace, which drops the index and any format such as ":D3".
      i = end;
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Whether a text reads as the format with some text in each argument's place.
bool MatchesLiterals(const std::vector<std::string>& literals, const std::string& text) {
  // A single piece means no arguments, so only an exact match counts.
  if (literals.size() < 2) return text == literals.front();
  if (!text.starts_with(literals.front())) return false;
  size_t pos = literals.front().size();
  for (size_t i = 1; i + 1 < literals.size(); ++i) {
    // Searching from pos + 1 demands at least one character for each argument. For "Lives: 3/5"
    // the first piece ends at 7, "/" is found at 8 and pos becomes 9; the text's 10 characters
    // then leave one for the last argument. "Lives: 3/" has only 9 and fails.
    const size_t found = text.find(literals[i], pos + 1);
    if (found == std::string::npos) return false;
    pos = found + literals[i].size();
  }
  const std::string& last = literals.back();
  return text.size() >= pos + 1 + last.size() && text.ends_with(last);
}

// Tells how much wording a format has outside its arguments, which decides whether it is
// distinctive enough to search for.
size_t Letters(const std::vector<std::string>& literals) {
  size_t n = 0;
  for (const std::string& l : literals) {
    for (const char c : l) n += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
  }
  return n;
}

// A table that is missing, is not valid JSON or is not an object reads as empty, and values that
// are not strings are passed over. Callers therefore cannot tell an absent table from an empty
// one.
std::map<std::string, std::string> ReadTable(platform::Engine& engine, const std::string& path) {
  std::map<std::string, std::string> table;
  std::string error;
  const auto text = engine.ReadData(path, &error);
  if (!text) return table;
  const json j = json::parse(*text, nullptr, false);
  if (!j.is_object()) return table;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it->is_string()) table[it.key()] = it->get<std::string>();
  }
  return table;
}

// Accepts names shaped like "en_US": two small letters, an underscore, two capitals. The length is
// tested first, so the indexing stays in range.
bool IsLocaleName(const std::string& stem) {
  return stem.size() == 5 && std::islower(static_cast<unsigned char>(stem[0])) &&
         std::islower(static_cast<unsigned char>(stem[1])) && stem[2] == '_' &&
         std::isupper(static_cast<unsigned char>(stem[3])) &&
         std::isupper(static_cast<unsigned char>(stem[4]));
}

// A name worth looking for in place of a text: three characters or more, a letter among them.
bool Nameish(const std::string& name) {
  return name.size() >= 3 && std::any_of(name.begin(), name.end(), [](char c) {
           return std::isalpha(static_cast<unsigned char>(c));
         });
}

// The settings keys of every component in a scene or template file.
void CollectFieldNames(const json& j, std::set<std::string>& out) {
  if (j.is_array()) {
    for (const json& e : j) CollectFieldNames(e, out);
    return;
  }
  if (!j.is_object()) return;
  // Only an object that has a "type" beside its "settings" counts as a component.
  if (const auto s = j.find("settings"); s != j.end() && s->is_object() && j.contains("type")) {
    for (auto it = s->begin(); it != s->end(); ++it) {
      if (Nameish(it.key())) out.insert(it.key());
    }
  }
  // Goes on into every value, settings included, so components of nested children are found at any
  // depth.
  for (const json& v : j) CollectFieldNames(v, out);
}

// The state and parameter names of an animator controller file.
void CollectAnimatorNames(const json& j, std::set<std::string>& out) {
  // value() throws on anything but an object, so this test also keeps out files that failed to
  // parse.
  if (!j.is_object()) return;
  for (const json& p : j.value("parameters", json::array())) {
    if (p.is_object() && p.contains("name") && p["name"].is_string())
      out.insert(p["name"].get<std::string>());
  }
  for (const json& layer : j.value("layers", json::array())) {
    if (!layer.is_object()) continue;
    for (const json& state : layer.value("states", json::array())) {
      if (state.is_object() && state.contains("name") && state["name"].is_string()) {
        const std::string name = state["name"].get<std::string>();
        if (Nameish(name)) out.insert(name);
      }
    }
  }
}

// Parsing without exceptions gives a discarded value for an unreadable file. It is neither array
// nor object, so the collectors take nothing from it.
json ReadJsonFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return json::parse(in, nullptr, false);
}

}  // namespace

// Wrapped text is measured at the box's width, so it can only grow downwards; other text is
// measured with practically unlimited width, so a long line shows up as too wide. With a box of
// 100 by 20, an unwrapped text needing 130 by 18 overflows.
bool TextOverflows(platform::Text& text) {
  const auto* rect = text.GetRectTransform();
  if (!rect) return false;
  const platform::Vector2 box = rect->Size();
  const platform::Vector2 need = text.PreferredSize(text.wrap ? box.x : 1e6f);
  return need.y > box.y + 1.f || need.x > box.x + 1.f;
}

// The rectangle the words themselves take on screen, which may be smaller than the text's box or
// stick out of it. The measured size is in the box's own units, so the world scale is applied
// before placing it.
ScreenRect InkRect(platform::Text& text) {
  const auto* rect = text.GetRectTransform();
  if (!rect) return {};
  const platform::Vector2 box = rect->Size();
  const platform::Vector2 need = text.PreferredSize(text.wrap ? box.x : 1e6f);
  const platform::Vector2 scale = rect->WorldScale();
  const ScreenRect& world = rect->WorldRect();
  const float w = need.x * scale.x;
  const float h = need.y * scale.y;
  // The alignment's number is read as a cell of a three by three grid, left to right and top row
  // first, with y growing upwards. In a box at 100, 200 of 300 by 50, a text of 120 by 30 with
  // alignment 5 has column 2 and row 1: x = 100 + 300 - 120 = 280 and y = 200 + 10 = 210.
  const int anchor = static_cast<int>(text.alignment);
  const int column = anchor % 3;
  const int row = anchor / 3;
  const float x = column == 0   ? world.x
                  : column == 1 ? world.x + (world.w - w) * 0.5f
                                : world.x + world.w - w;
  const float y = row == 0   ? world.y + world.h - h
                  : row == 1 ? world.y + (world.h - h) * 0.5f
                             : world.y;
  return {x, y, w, h};
}

void TextStore::Load(platform::Engine& engine, const std::vector<std::string>& tables,
                     const std::string& locale) {
  *this = TextStore();
  en_ = ReadTable(engine, "texts/en_US.json");
  english_ = locale == "en_US";
  if (!english_) own_ = ReadTable(engine, "texts/" + locale + ".json");
  // held_ takes the texts of both languages and of the extra tables, trimmed, so that a real text
  // can be told from a leaked name.
  for (const auto* table : {&en_, &own_}) {
    for (const auto& [key, text] : *table) held_.insert(Trim(text));
  }
  for (const std::string& table : tables) {
    for (const auto& [key, text] : ReadTable(engine, "texts/" + table + ".json"))
      held_.insert(Trim(text));
  }
  // In English nothing can be left untranslated, so the search structures below stay empty.
  if (english_) return;
  const auto add = [&](const std::string& key, const std::string& english, const std::string* own) {
    const std::vector<std::string> literals = Literals(english);
    if (literals.size() > 1) {
      // Formats with fewer than three letters, such as "{0}/{1}", are dropped: they would match
      // nearly any score or counter.
      if (Letters(literals) >= 3) patterns_.push_back({key, literals});
      return;
    }
    const std::string text = Trim(english);
    if (text.empty()) return;
    // A translation identical to the English makes that text right on screen, whichever key it
    // came from. UntranslatedKey asks sameInBoth_ first, so this wins over another key with the
    // same English and no such translation.
    if (own && Trim(*own) == text) {
      sameInBoth_.insert(text);
    } else {
      // emplace keeps the first key when several share one English text, so reports name that one.
      leftInEnglish_.emplace(text, key);
    }
  };
  for (const auto& [key, english] : en_) {
    const auto own = own_.find(key);
    // A key without a translation passes null and so counts as left in English.
    add(key, english, own == own_.end() ? nullptr : &own->second);
  }
  // Tables read by key in English alone, until their translations arrive.
  for (const std::string& table : tables) {
    for (const auto& [key, english] : ReadTable(engine, "texts/" + table + ".json")) {
      // A key the main English table has was handled above, with its translation taken into
      // account.
      if (en_.contains(key)) continue;
      englishOnly_[key] = english;
      add(key, english, nullptr);
    }
  }
}

std::string TextStore::English(const std::string& key) const {
  if (const auto it = en_.find(key); it != en_.end()) return it->second;
  const auto it = englishOnly_.find(key);
  return it == englishOnly_.end() ? std::string() : it->second;
}

// Returns the key whose English the shown text reads as, or an empty string when there is nothing
// to report. Exact texts are looked up first; formats are tried one after another only when that
// finds nothing.
std::string TextStore::UntranslatedKey(const std::string& shown) const {
  if (english_) return {};
  const std::string text = Trim(shown);
  if (text.empty() || sameInBoth_.contains(text)) return {};
  if (const auto it = leftInEnglish_.find(text); it != leftInEnglish_.end()) return it->second;
  for (const Pattern& p : patterns_) {
    if (!MatchesLiterals(p.literals, text)) continue;
    const auto own = own_.find(p.key);
    // If the translated format fits the text as well, it cannot be called English. With "{0} min"
    // in both languages, "5 min" is passed over and the search goes on with the next format.
    if (own != own_.end() && MatchesLiterals(Literals(own->second), text)) continue;
    return p.key;
  }
  return {};
}

void ScreenChecks::Load(platform::Engine& engine, const std::vector<std::string>& dataDirs,
                        const std::string& locale) {
  names_.clear();
  std::set<std::string> tables;
  for (const std::string& dir : dataDirs) {
    std::error_code ec;
    for (const char* folder : {"templates", "scenes", "animators"}) {
      const fs::path root = fs::path(dir) / folder;
      if (!fs::is_directory(root, ec)) continue;
      // Folders are searched with all their subfolders, for .json files only. A data directory
      // without one of the folders is skipped.
      for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const json j = ReadJsonFile(entry.path());
        if (std::string_view(folder) == "animators") {
          CollectAnimatorNames(j, names_);
        } else {
          CollectFieldNames(j, names_);
        }
      }
    }
    const fs::path texts = fs::path(dir) / "texts";
    if (!fs::is_directory(texts, ec)) continue;
    for (const auto& entry : fs::directory_iterator(texts, ec)) {
      const std::string stem = entry.path().stem().string();
      // Locale tables are left out because TextStore reads the English one and the chosen one by
      // itself. The set keeps a table found in several data directories from being loaded twice.
      if (entry.path().extension() == ".json" && !IsLocaleName(stem)) tables.insert(stem);
    }
  }
  texts_.Load(engine, {tables.begin(), tables.end()}, locale);
}

std::vector<ScreenChecks::Problem> ScreenChecks::Check() const {
  // Rectangles are read straight from the transforms below, so pending layout changes have to be
  // applied first.
  platform::CanvasLayout::Update();
  std::vector<Problem> problems;
  const ScreenRect screen{0.f, 0.f, static_cast<float>(platform::Screen::width),
                          static_cast<float>(platform::Screen::height)};
  // One text or button as the collision test needs it. The root pointer says which window it is
  // in, since names could repeat.
  struct Placed {
    const platform::GameObject* root;
    std::string owner;
    std::string object;
    std::string text;
    ScreenRect rect;
  };
  std::vector<Placed> texts;
  std::vector<Placed> buttons;
  for (platform::Text* text : platform::FindObjectsOfType<platform::Text>()) {
    const auto* rect = text->GetRectTransform();
    if (text->GetText().empty() || !rect) continue;
    ScreenRect shown;
    if (!ShownPart(*text, rect->WorldRect(), shown)) continue;
    const platform::GameObject* root = nullptr;
    const std::string owner = OwnerOf(text->GetGameObject(), &root);
    const std::string object = PathBelow(text->GetGameObject(), root);
    const std::string value = text->GetText();
    const auto problem = [&](const char* kind, std::string detail) {
      problems.push_back({kind, owner, object, value, std::move(detail)});
    };
    // Judged by the text's own box, so it is reported even where the text is partly scrolled away.
    if (TextOverflows(*text)) problem("layout", "the text needs more room than its rectangle");
    // Only the part a scroll view lets show counts: a row half out of its list is scrolled.
    ScreenRect ink = InkRect(*text);
    for (const platform::GameObject* o = text->GetGameObject().Parent(); o; o = o->Parent()) {
      ink = Intersect(ink, ViewOf(*o, ink));
    }
    // Ink that is clipped away entirely is not on screen and cannot reach past it. On a screen
    // 1080 wide, ink ending at 1082 is within the slack and ink ending at 1083 is reported.
    if (ink.w > 0.f && ink.h > 0.f && !Contains(screen, ink))
      problem("layout", "the text reaches past the screen");
    const std::string trimmed = Trim(value);
    // "Play" may be a state's name and a text too; "open2" is no text of any table.
    if (names_.contains(trimmed) && !texts_.Holds(trimmed)) {
      problem("layout", "it shows a field or animator state name");
    }
    // Outside a window, an owner whose name starts with one of englishPages is expected to be in
    // English. Only the translation check is dropped for it; the layout checks still apply.
    const bool vendor = !root->GetComponent<Window>() &&
                        std::any_of(englishPages.begin(), englishPages.end(),
                                    [&](const std::string& p) { return owner.starts_with(p); });
    if (const std::string key = vendor ? "" : texts_.UntranslatedKey(value); !key.empty()) {
      problem("untranslated",
              "reads as the English text of " + key + " (\"" + texts_.English(key) + "\")");
    }
    // The ink is kept for the collision test and not the box, because wide boxes may cross while
    // their words stay apart.
    if (ink.w > 0.f && ink.h > 0.f) texts.push_back({root, owner, object, value, ink});
  }
  for (platform::Selectable* s : platform::FindObjectsOfType<platform::Selectable>()) {
    const auto* rect = s->GetComponent<platform::RectTransform>();
    ScreenRect shown;
    // Buttons are compared by the visible part of their whole rectangle, as they have no ink to
    // measure.
    if (!rect || !ShownPart(*s, rect->WorldRect(), shown)) continue;
    const platform::GameObject* root = nullptr;
    const std::string owner = OwnerOf(s->GetGameObject(), &root);
    buttons.push_back({root, owner, PathBelow(s->GetGameObject(), root), "", shown});
  }
  // Two texts, or two buttons, of one window on top of each other. A button inside another
  // (a row's button on a row that is one) is a layering, not a collision.
  const auto collisions = [&](const std::vector<Placed>& list, bool allowNesting,
                              const char* what) {
    // Each pair is looked at once. The problem is filed under the earlier object, and the later
    // one is named in the detail.
    for (size_t i = 0; i < list.size(); ++i) {
      for (size_t j = i + 1; j < list.size(); ++j) {
        const Placed& a = list[i];
        const Placed& b = list[j];
        // Objects of different roots are not compared, since one window may well cover another,
        // and neither are objects outside a window.
        if (a.root != b.root || !a.root->GetComponent<Window>() || !Overlap(a.rect, b.rect))
          continue;
        // A 60 by 60 button wholly inside a 300 by 80 row passes, but one that hangs 10 pixels
        // over the row's edge is contained by neither and is reported. Texts get no such
        // exception.
        if (allowNesting && (Contains(a.rect, b.rect) || Contains(b.rect, a.rect))) continue;
        problems.push_back(
            {"layout", a.owner, a.object, a.text, std::string(what) + " " + b.object});
      }
    }
  };
  collisions(texts, false, "the text lies over the text");
  collisions(buttons, true, "the button lies over the button");
  return problems;
}

}  // namespace tc

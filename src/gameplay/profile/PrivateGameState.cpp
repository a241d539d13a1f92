/*
 * Holds the player's saved progress in memory and turns it into JSON text and back. Writer appends
 * to one buffer, while Reader walks the text once and hands each key to a callback that must
 * consume its value; bad input ends in a RecordError. The record's lookups add a missing entry on
 * demand, and changes to the record raise isDirty_, so even a question about a level can mark it.
 * Loading uses some of the same setters, which is why the saved mark has to be read after the
 * other fields.
 */
#include "gameplay/profile/PrivateGameState.h"

#include <charconv>
#include <limits>
#include <cstring>
#include <type_traits>

namespace tc {

namespace {

// ---- writing: compact text, keys in declared order ----

class Writer {
 public:
  // The reserve is only a guess at the final length; a text that outgrows it still comes out
  // whole, at the price of a reallocation.
  explicit Writer(size_t reserve) { out_.reserve(reserve); }

  void Raw(char c) { out_ += c; }
  void Raw(std::string_view s) { out_ += s; }
  void Key(std::string_view k) {
    out_ += '"';
    out_ += k;
    out_ += "\":";
  }
  void Int(int64_t v) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion can't
    // run out of room and its error code needs no check. No terminator is written; r.ptr marks the
    // end.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void Bool(bool v) { out_ += v ? "true" : "false"; }
  // Escaped as the JSON library writes it.
  void Str(std::string_view s) {
    out_ += '"';
    for (const char ch : s) {
      // Compared as unsigned: where char is signed, the bytes of a UTF-8 character would be
      // negative, pass the test for control characters below and be escaped one by one. They go
      // out unchanged instead.
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            static const char* kHex = "0123456789abcdef";
            out_ += "\\u00";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 15];
          } else {
            out_ += ch;
          }
      }
    }
    out_ += '"';
  }
  // An unset text is written as null and an empty one as two quotes, so OptString can tell them
  // apart when reading.
  void OptStr(const std::optional<std::string>& s) {
    if (s) {
      Str(*s);
    } else {
      out_ += "null";
    }
  }
  // Enumerations are stored by number. Renumbering an enumerator therefore changes what existing
  // records mean.
  template <class E>
  void Enum(E e) {
    Int(static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(e)));
  }
  // The callback writes one whole item and no separator; the commas are placed here, so an empty
  // list gives [].
  template <class T, class F>
  void List(const std::vector<T>& items, F&& each) {
    out_ += '[';
    bool first = true;
    for (const T& item : items) {
      if (!first) out_ += ',';
      first = false;
      each(item);
    }
    out_ += ']';
  }
  // Moves the buffer out, so this is the last call on a writer.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

void WriteLevelId(Writer& w, const LevelId& id) {
  w.Raw("{\"caseId\":");
  w.Enum(id.caseId);
  w.Raw(",\"index\":");
  w.Int(id.index);
  w.Raw('}');
}

// Field order is fixed by these calls. levelFailed isn't written, so it doesn't survive a save,
// and the last field is a computed number that ReadCase passes over.
void WriteCase(Writer& w, const CaseStats& c) {
  w.Raw("{\"id\":");
  w.Enum(c.id);
  w.Raw(",\"levelStats\":");
  w.List(c.levelStats, [&](const LevelStats& s) {
    w.Raw("{\"score\":");
    w.Int(s.score);
    w.Raw(",\"stars\":");
    w.Int(s.stars);
    w.Raw(",\"winsCount\":");
    w.Int(s.winsCount);
    w.Raw(",\"attemptsCount\":");
    w.Int(s.attemptsCount);
    w.Raw(",\"rewardReceived\":");
    w.Int(s.rewardReceived);
    w.Raw('}');
  });
  const StoryLineState& s = c.storyLineState;
  w.Raw(",\"storyLineState\":{\"levelId\":");
  WriteLevelId(w, s.levelId);
  w.Raw(",\"type\":");
  w.Enum(s.type);
  w.Raw(",\"storyObjectIndex\":");
  w.Int(s.storyObjectIndex);
  w.Raw(",\"storyObjectStep\":");
  w.Int(s.storyObjectStep);
  w.Raw(",\"shown\":");
  w.Bool(s.shown);
  w.Raw("},\"lastStateViewedByUser\":");
  w.Enum(c.lastStateViewedByUser);
  w.Raw(",\"newCaseNotificationShown\":");
  w.Bool(c.newCaseNotificationShown);
  w.Raw(",\"MaxAvailableLevel\":");
  w.Int(c.MaxAvailableLevel());
  w.Raw('}');
}

// ---- reading: a pull reader over the text, strict about kinds; unknown keys are skipped and
// absent keys keep their values. No tree is built: a long record loads in one pass. ----

class Reader {
 public:
  // Only pointers into the text are kept, so the caller's buffer has to outlive the reader.
  explicit Reader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // For a well-formed value of the wrong kind or size, named by its key; Syntax is for text that
  // isn't JSON at all. Both report the place where reading stopped.
  [[noreturn]] void Fail(std::string_view key, std::string_view what) const {
    throw RecordError("\"" + std::string(key) + "\": " + std::string(what) + " (at character " +
                      std::to_string(offset()) + ")");
  }
  [[noreturn]] void Syntax(std::string_view what) const {
    throw RecordError("not JSON: " + std::string(what) + " at character " + std::to_string(offset()));
  }

  void Ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  // Skips white space but leaves the next character unread. '\0' stands for the end of the text,
  // which lets callers test one character without a separate end check.
  char Peek() {
    Ws();
    return p_ < end_ ? *p_ : '\0';
  }
  void Finish() {
    if (Peek() != '\0') Syntax("text after the record");
  }

  // Reads a whole number that must fit T. A value of another kind, such as a text or an object, is
  // reported against the key, while a character that starts no value at all is a syntax error.
  template <class T>
  T Int(std::string_view key) {
    const char c = Peek();
    if (c != '-' && (c < '0' || c > '9')) {
      if (c == '"' || c == '{' || c == '[' || c == 't' || c == 'f' || c == 'n') {
        Fail(key, "expected a whole number");
      }
      Syntax("a value expected");
    }
    const char* start = p_;
    if (*p_ == '-') ++p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    // Without this test 1.5 would be read as 1 and fail later at the dot with a less helpful
    // message.
    if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) Fail(key, "expected a whole number");
    // Parsed in 64 bits first and narrowed only after the range test, so 300 for an 8-bit type is
    // refused and doesn't wrap to 44. A lone minus sign has no digits to convert and ends in the
    // same error.
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(start, p_, v);
    if (ec != std::errc() || ptr != p_) Fail(key, "number out of range");
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
      Fail(key, "number out of range");
    }
    return static_cast<T>(v);
  }
  // The range test covers the underlying type, not the list of enumerators, so a number without a
  // matching enumerator is kept as it is.
  template <class E>
  E Enum(std::string_view key) {
    return static_cast<E>(Int<std::underlying_type_t<E>>(key));
  }
  bool Bool(std::string_view key) {
    if (Word("true")) return true;
    if (Word("false")) return false;
    Fail(key, "expected true or false");
  }
  std::optional<std::string> OptString(std::string_view key) {
    if (Word("null")) return std::nullopt;
    return String(key);
  }
  std::string String(std::string_view key) {
    if (Peek() != '"') Fail(key, "expected a text");
    ++p_;
    std::string out;
    for (;;) {
      // Plain bytes are copied in runs, not one at a time. A run ends at a quote, a backslash, a
      // control character or the end of the text, and the code below tells these four apart.
      const char* run = p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
      out.append(run, p_);
      if (p_ >= end_) Syntax("a text without its end");
      const char c = *p_++;
      if (c == '"') return out;
      if (c != '\\') Syntax("a control character in a text");
      if (p_ >= end_) Syntax("a text without its end");
      switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = Hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The second escape needs six characters: the backslash, the u and four digits. The
            // length is tested first, so p_[0] and p_[1] exist when they are read.
            if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') Syntax("half a surrogate pair");
            p_ += 2;
            const uint32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Syntax("half a surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            Syntax("half a surrogate pair");
          }
          Utf8(out, cp);
          break;
        }
        default: Syntax("an unknown escape");
      }
    }
  }
  // {"key": value, ...}; `field` reads (or skips) each value.
  template <class F>
  void Object(std::string_view key, F&& field) {
    // Keys may come in any order. The callback must consume exactly one value, by reading it or by
    // calling Skip; otherwise the test for a comma or brace fails on the leftover text. A comma
    // must be followed by another key, so a trailing comma is refused.
    if (Peek() != '{') Fail(key, "expected an object");
    ++p_;
    if (Peek() == '}') {
      ++p_;
      return;
    }
    for (;;) {
      if (Peek() != '"') Syntax("a key expected");
      const std::string k = String(key);
      if (Peek() != ':') Syntax("':' expected");
      ++p_;
      field(k);
      const char c = Peek();
      ++p_;
      if (c == '}') return;
      if (c != ',') Syntax("',' or '}' expected");
    }
  }
  // The callback gets no index and must consume one item per call. It isn't called for an empty
  // array.
  template <class F>
  void Array(std::string_view key, F&& item) {
    if (Peek() != '[') Fail(key, "expected an array");
    ++p_;
    if (Peek() == ']') {
      ++p_;
      return;
    }
    for (;;) {
      item();
      const char c = Peek();
      ++p_;
      if (c == ']') return;
      if (c != ',') Syntax("',' or ']' expected");
    }
  }
  // Each item starts from its type's defaults, so fields missing from the text keep those values.
  // The result is returned as a new list, and a failure halfway leaves the caller's old list
  // alone.
  template <class T, class F>
  std::vector<T> List(std::string_view key, F&& each) {
    std::vector<T> out;
    Array(key, [&] {
      T item{};
      each(item);
      out.push_back(std::move(item));
    });
    return out;
  }
  // A value of any kind that nobody reads.
  void Skip() {
    // Ignored values are still checked: the readers for known kinds are used and their results
    // dropped, and nested objects and arrays are walked by recursion.
    switch (Peek()) {
      case '{': Object("", [&](const std::string&) { Skip(); }); return;
      case '[': Array("", [&] { Skip(); }); return;
      case '"': String(""); return;
      case 't': case 'f': Bool(""); return;
      case 'n':
        if (!Word("null")) Syntax("a value expected");
        return;
      default: {
        // Collects all characters a number may contain and then lets from_chars judge them. The
        // whole run has to be used up, so 1-2 is refused, and so is 1e999, which doesn't fit a
        // double.
        const char* start = p_;
        while (p_ < end_ && (std::strchr("+-.eE", *p_) || (*p_ >= '0' && *p_ <= '9'))) ++p_;
        double d = 0;
        const auto [ptr, ec] = std::from_chars(start, p_, d);
        if (p_ == start || ec != std::errc() || ptr != p_) Syntax("a value expected");
      }
    }
  }

 private:
  // Characters from the start, as an editor counts them: UTF-8 continuation bytes are no new
  // character.
  size_t offset() const {
    // Counts from the start on each call. That is affordable because only the two error functions
    // ask for it, just before they throw.
    size_t n = 0;
    for (const char* c = begin_; c < p_; ++c) n += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
    return n;
  }
  // Moves forward only on a match, so callers can try one word after another. What follows the
  // word isn't looked at: with "truex" the reader stops at x, and the enclosing object or array
  // refuses it there.
  bool Word(std::string_view w) {
    Ws();
    if (static_cast<size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }
  // Reads exactly four hex digits in either case, each shifting the earlier ones up by four bits:
  // 00e9 gives 0xE9.
  uint32_t Hex4() {
    if (end_ - p_ < 4) Syntax("a short \\u escape");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *p_++;
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else Syntax("a bad \\u escape");
    }
    return v;
  }
  // Takes a full code point; String has already joined or refused surrogates. 0xE9 needs two
  // bytes, 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. The highest joined pair gives 0x10FFFF, which
  // still fits the four-byte form.
  static void Utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  const char* begin_;
  const char* p_;
  const char* end_;
};

// Missing keys leave the defaults of LevelId in place.
LevelId ReadLevelId(Reader& r, std::string_view key) {
  LevelId id;
  r.Object(key, [&](const std::string& k) {
    if (k == "caseId") id.caseId = r.Enum<CaseId>(k);
    else if (k == "index") id.index = r.Int<int32_t>(k);
    else r.Skip();
  });
  return id;
}

// Fills an item that List has just created. A key that occurs twice replaces a whole level list,
// but for the story state it only overwrites the fields named again.
void ReadCase(Reader& r, CaseStats& c) {
  r.Object("CaseStats", [&](const std::string& k) {
    if (k == "id") {
      c.id = r.Enum<CaseId>(k);
    } else if (k == "levelStats") {
      c.levelStats = r.List<LevelStats>(k, [&](LevelStats& s) {
        r.Object(k, [&](const std::string& lk) {
          if (lk == "score") s.score = r.Int<int32_t>(lk);
          else if (lk == "stars") s.stars = r.Int<int32_t>(lk);
          else if (lk == "winsCount") s.winsCount = r.Int<int32_t>(lk);
          else if (lk == "attemptsCount") s.attemptsCount = r.Int<int32_t>(lk);
          else if (lk == "rewardReceived") s.rewardReceived = r.Int<int32_t>(lk);
          else r.Skip();
        });
      });
    } else if (k == "storyLineState") {
      StoryLineState& s = c.storyLineState;
      r.Object(k, [&](const std::string& sk) {
        if (sk == "levelId") s.levelId = ReadLevelId(r, sk);
        else if (sk == "type") s.type = r.Enum<StoryPointType>(sk);
        else if (sk == "storyObjectIndex") s.storyObjectIndex = r.Int<int32_t>(sk);
        else if (sk == "storyObjectStep") s.storyObjectStep = r.Int<int32_t>(sk);
        else if (sk == "shown") s.shown = r.Bool(sk);
        else r.Skip();
      });
    } else if (k == "lastStateViewedByUser") {
      c.lastStateViewedByUser = r.Enum<ViewedCaseState>(k);
    } else if (k == "newCaseNotificationShown") {
      c.newCaseNotificationShown = r.Bool(k);
    } else {
      r.Skip();  // "MaxAvailableLevel" is worked out, never read
    }
  });
}

// All three parts have to match, including the order of the two lists. SetUserSkill uses this to
// avoid a needless mark.
bool SameSkill(const UserSkill& a, const UserSkill& b) {
  return a.skill == b.skill && a.levels == b.levels && a.levelsStars == b.levelsStars;
}

}  // namespace

// ---- CaseStats ----

LevelStats CaseStats::GetLevelStats(int32_t levelIndex) const {
  // An index outside the list gives the empty stats as a copy. The list isn't lengthened, so
  // reading a level that was never played leaves the case unchanged.
  if (levelIndex < 0 || static_cast<size_t>(levelIndex) >= levelStats.size()) return LevelStats::Empty();
  return levelStats[static_cast<size_t>(levelIndex)];
}

// Pads with empty stats until the index exists: with two entries, index 4 adds three. A negative
// index is ignored here, so callers have to refuse it before using it.
void CaseStats::ValidateLevelStats(int32_t levelIndex) {
  if (levelIndex < 0) return;
  while (levelStats.size() <= static_cast<size_t>(levelIndex)) levelStats.push_back(LevelStats::Empty());
}

// Keeps the best score and the best stars separately: 500 points with 2 stars followed by 700 with
// 1 star gives 700 and 2. A failed attempt changes neither. The win and attempt counts are
// replaced, not added up, so the caller must pass totals. The reward field keeps its old value.
bool CaseStats::UpdateLevelStats(int32_t levelIndex, const LevelStats& value, int32_t maxLevels) {
  // Tested before padding, so a refused index can't lengthen the list.
  if (levelIndex < 0 || levelIndex >= maxLevels) return false;
  ValidateLevelStats(levelIndex);
  LevelStats& old = levelStats[static_cast<size_t>(levelIndex)];
  LevelStats merged = old;
  if (!value.levelFailed) {
    merged.score = std::max(old.score, value.score);
    merged.stars = std::max(old.stars, value.stars);
  }
  merged.winsCount = value.winsCount;
  merged.attemptsCount = value.attemptsCount;
  old = merged;
  return true;
}

bool CaseStats::UpdateRewardReceived(int32_t levelIndex, LevelRewardType type, int32_t maxLevels) {
  if (levelIndex < 0 || levelIndex >= maxLevels) return false;
  ValidateLevelStats(levelIndex);
  levelStats[static_cast<size_t>(levelIndex)].SetRewardReceived(static_cast<int32_t>(type));
  return true;
}

int32_t CaseStats::GetEarnedStars() const {
  int32_t sum = 0;
  for (const auto& s : levelStats) sum += s.stars;
  return sum;
}

// Counts the levels with at least one star, wherever they are: stars of 3, 0 and 1 give 2, not the
// index of the last level won.
int32_t CaseStats::MaxAvailableLevel() const {
  int32_t n = 0;
  for (const auto& s : levelStats) n += s.stars > 0;
  return n;
}

// ---- scores ----

void ScoreDictionary::UpdateScore(const std::string& levelId, int32_t score) {
  // Only a higher score replaces the stored one. New levels go to the end, so the written order is
  // the order in which they were first added.
  for (auto& [k, v] : entries_) {
    if (k == levelId) {
      if (score > v) v = score;
      return;
    }
  }
  entries_.emplace_back(levelId, score);
}

// The result points into the dictionary's own entry, or is null for an unknown level. Don't keep
// it across an update.
const int32_t* ScoreDictionary::Find(std::string_view levelId) const {
  for (const auto& [k, v] : entries_) {
    if (k == levelId) return &v;
  }
  return nullptr;
}

std::string PublicGameState::ToJson() const {
  Writer w(64 + scoreDictionary_.size() * 24);
  w.Raw("{\"ScoreDictionary\":{");
  bool first = true;
  for (const auto& [k, v] : scoreDictionary_.Entries()) {
    if (!first) w.Raw(',');
    first = false;
    w.Str(k);
    w.Raw(':');
    w.Int(v);
  }
  w.Raw("}}");
  return w.Take();
}

PublicGameState PublicGameState::FromJson(std::string_view text) {
  Reader r(text);
  PublicGameState state;
  r.Object("PublicGameState", [&](const std::string& k) {
    if (k != "ScoreDictionary") {
      r.Skip();
      return;
    }
    r.Object(k, [&](const std::string& level) {
      // Goes through UpdateScore, so a level listed twice in the text ends up with its higher
      // score.
      state.scoreDictionary_.UpdateScore(level, r.Int<int32_t>(level));
    });
  });
  // Refuses anything but white space after the closing brace.
  r.Finish();
  return state;
}

// ---- the record ----

PrivateGameState::PrivateGameState() = default;

// Without a count function there is no upper limit, and the level checks then refuse only negative
// indexes and the largest 32-bit number itself.
int32_t PrivateGameState::LevelsCountOf(CaseId id) const {
  return levelsCountOf_ ? levelsCountOf_(id) : std::numeric_limits<int32_t>::max();
}

void PrivateGameState::SetCaseStatsList(std::vector<CaseStats> list) {
  if (list == caseStats_) return;
  caseStats_ = std::move(list);
  isDirty_ = true;
}

void PrivateGameState::SetSegmentName(const std::optional<std::string>& name) {
  if (segmentName_ && !segmentName_->empty()) return;  // a known segment stays
  segmentName_ = name;
  isDirty_ = true;
}

void PrivateGameState::SetLastCompletedMilestone(const std::optional<std::string>& name) {
  lastCompletedMilestone_ = name;
  isDirty_ = true;
}

void PrivateGameState::SetUserSkill(const tc::UserSkill& skill) {
  if (SameSkill(skill, userSkill_)) return;
  userSkill_ = skill;
  isDirty_ = true;
}

// The newest call wins even if its time stamp is earlier than the stored one. The record is marked
// in either case, and a known user keeps their place in the list.
void PrivateGameState::SetGift(const std::string& userid, int64_t timeStamp) {
  isDirty_ = true;
  for (auto& [k, v] : gifts_) {
    if (k == userid) {
      v = timeStamp;
      return;
    }
  }
  gifts_.emplace_back(userid, timeStamp);
}

namespace {

// Adding an entry raises the mark through the dirty reference; finding one doesn't, and later
// changes through the returned reference aren't noticed here. The reference points into a vector,
// so a further addition to the same list can leave it dangling.
template <class List, class Match, class Make>
auto& FindOrAdd(List& list, bool& dirty, Match&& match, Make&& make) {
  for (auto& e : list) {
    if (match(e)) return e;
  }
  list.push_back(make());
  dirty = true;
  return list.back();
}

}  // namespace

CaseStats& PrivateGameState::GetCaseStats(CaseId id) {
  return FindOrAdd(caseStats_, isDirty_, [&](const CaseStats& c) { return c.id == id; },
                   [&] { return CaseStats(id); });
}

TutorialStats& PrivateGameState::GetTutorialStats(TutorialId id) {
  return FindOrAdd(hintStats_, isDirty_, [&](const TutorialStats& t) { return t.id == id; },
                   [&] { return TutorialStats{id, 0}; });
}

AchievementStats& PrivateGameState::GetAchievementStats(AchievementId id) {
  return FindOrAdd(achievementStats_, isDirty_, [&](const AchievementStats& a) { return a.id == id; },
                   [&] { return AchievementStats{id, 0, false}; });
}

SpecialOfferStats& PrivateGameState::GetSpecialOfferStats(SpecialOfferId id) {
  return FindOrAdd(offers_, isDirty_, [&](const SpecialOfferStats& o) { return o.id == id; },
                   [&] { return SpecialOfferStats{id, false, false, 0, 0}; });
}

LocalPushNotificationStats& PrivateGameState::GetLocalPushNotificationStats(
    LocalPushNotificationType type) {
  return FindOrAdd(notifications_, isDirty_,
                   [&](const LocalPushNotificationStats& n) { return n.type == type; },
                   [&] { return LocalPushNotificationStats{type, 0}; });
}

// A positive start time needs an exact match. With 0, an entry whose start is 0 is preferred, and
// failing that the first entry of the case is taken; a negative time takes that first entry at
// once. If a case has one entry starting at 500, asking for 700 finds nothing but asking for 0
// finds it.
ChallengeTrailsEventStats* PrivateGameState::FindChallengeTrailsEventStats(CaseId id,
                                                                            int64_t startTime) {
  if (startTime > 0) {
    for (auto& t : trails_) {
      if (t.id == id && t.startTime == startTime) return &t;
    }
    return nullptr;
  }
  if (startTime == 0) {
    for (auto& t : trails_) {
      if (t.id == id && t.startTime == 0) return &t;
    }
  }
  for (auto& t : trails_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

ChallengeTrailsEventStats& PrivateGameState::GetChallengeTrailsEventStats(CaseId id,
                                                                           int64_t startTime) {
  // A new entry is made only when the search above fails, so a start of 0 or less can return an
  // entry that has a real start time. A negative start is stored as 0.
  if (ChallengeTrailsEventStats* found = FindChallengeTrailsEventStats(id, startTime)) return *found;
  ChallengeTrailsEventStats made;
  made.id = id;
  made.startTime = startTime > 0 ? startTime : 0;
  trails_.push_back(made);
  isDirty_ = true;
  return trails_.back();
}

// Gives 0 both when the case has no entry and when none of its entries has a positive start.
int64_t PrivateGameState::LatestChallengeTrailsStart(CaseId id) const {
  int64_t latest = 0;
  for (const auto& t : trails_) {
    if (t.id == id && t.startTime > latest) latest = t.startTime;
  }
  return latest;
}

// Not const: asking about an unknown case adds it to the list and marks the record.
LevelStats PrivateGameState::GetLevelStats(const LevelId& id) {
  return GetCaseStats(id.caseId).GetLevelStats(id.index);
}

bool PrivateGameState::UpdateLevelStats(const LevelId& id, const LevelStats& stats) {
  const int32_t limit = LevelsCountOf(id.caseId);
  // The case is looked up before the index is tested, so a refused index can still add the case
  // and mark the record through GetCaseStats.
  if (!GetCaseStats(id.caseId).UpdateLevelStats(id.index, stats, limit)) return false;
  isDirty_ = true;
  return true;
}

bool PrivateGameState::UpdateLevelRewarardReceived(const LevelId& id, LevelRewardType type) {
  const int32_t limit = LevelsCountOf(id.caseId);
  if (!GetCaseStats(id.caseId).UpdateRewardReceived(id.index, type, limit)) return false;
  isDirty_ = true;
  return true;
}

void PrivateGameState::UpdateUserSkill(int32_t skill, int32_t levelStars, const LevelId& levelId) {
  userSkill_.Update(skill, levelStars, levelId);
  isDirty_ = true;
}

// The stored state is the furthest point reached, and everything before it counts as shown. With
// level index 5 stored, all points of index 4 are shown and none of index 6. Within the same level
// the numeric order of StoryPointType decides, so that order matters; only the stored point itself
// depends on the shown flag.
bool PrivateGameState::IsStoryPointShown(const LevelId& levelId, StoryPointType type) {
  const StoryLineState& s = GetCaseStats(levelId.caseId).storyLineState;
  if (s.levelId.index > levelId.index) return true;
  if (s.levelId == levelId && static_cast<uint8_t>(s.type) > static_cast<uint8_t>(type)) return true;
  return s.levelId == levelId && s.type == type && s.shown;
}

bool PrivateGameState::ChangeStoryLineState(const StoryLineState& state,
                                            const std::function<bool()>& repeatAllowed) {
  // repeatAllowed is asked only when the point has already been shown, and an empty function means
  // no. With permission the story state can move backwards.
  if (IsStoryPointShown(state.levelId, state.type) && !(repeatAllowed && repeatAllowed())) {
    return false;
  }
  GetCaseStats(state.levelId.caseId).storyLineState = state;
  isDirty_ = true;
  return true;
}

ScoreDictionary PrivateGameState::GetFullLevelScores() const {
  ScoreDictionary scores;
  for (const auto& c : caseStats_) {
    for (size_t i = 0; i < c.levelStats.size(); ++i) {
      // Padded levels that were never played are listed too. Should a case occur twice in the
      // list, the higher score of each level wins.
      scores.UpdateScore(ToString(LevelId(c.id, static_cast<int32_t>(i))), c.levelStats[i].score);
    }
  }
  return scores;
}

// Compares the saved form, so fields that aren't written, such as levelFailed, make no difference,
// while a different order of entries does. It builds both texts in full, which is costly for long
// records.
bool operator==(const PrivateGameState& a, const PrivateGameState& b) {
  return a.ToJson() == b.ToJson() && a.isDirty_ == b.isDirty_;
}

// Writing doesn't clear the mark; it is saved as it stands. The key spellings must match those in
// FromJson exactly, odd ones included, because a key that isn't recognised there is skipped
// without an error.
std::string PrivateGameState::ToJson() const {
  size_t levels = 0;
  for (const auto& c : caseStats_) levels += c.levelStats.size();
  // Sizes the buffer by rough lengths per entry: 100 levels without trails or gifts reserve 512 +
  // 9000 = 9512 characters.
  Writer w(512 + levels * 90 + trails_.size() * 130 + gifts_.size() * 48);
  w.Raw("{\"CaseStats\":");
  w.List(caseStats_, [&](const CaseStats& c) { WriteCase(w, c); });
  w.Raw(",\"SegmentName\":");
  w.OptStr(segmentName_);
  w.Raw(",\"LastCompletedMilestone\":");
  w.OptStr(lastCompletedMilestone_);
  w.Raw(",\"UserSkill\":{\"skill\":");
  w.Int(userSkill_.skill);
  w.Raw(",\"levels\":");
  w.List(userSkill_.levels, [&](const LevelId& id) { WriteLevelId(w, id); });
  w.Raw(",\"levelsStars\":");
  w.List(userSkill_.levelsStars, [&](int32_t s) { w.Int(s); });
  w.Raw("},\"LifeTimerSavedTime\":");
  w.Int(lifeTimerSavedTime_);
  w.Raw(",\"TimeChallangeTrailSavedTime\":");
  w.Int(timeChallangeTrailSavedTime_);
  w.Raw(",\"FacebookRewardRecieved\":");
  w.Bool(facebookRewardRecieved_);
  w.Raw(",\"DatesOfFacebookHeartGifts\":{");
  bool first = true;
  // Written as one object with the user ids as keys. They are free text, so they go through Str
  // for escaping.
  for (const auto& [k, v] : gifts_) {
    if (!first) w.Raw(',');
    first = false;
    w.Str(k);
    w.Raw(':');
    w.Int(v);
  }
  w.Raw("},\"UnlimitedLives\":");
  w.Bool(unlimitedLives_);
  w.Raw(",\"LastPlayedCaseId\":");
  w.Enum(lastPlayedCaseId_);
  w.Raw(",\"LastPlayedChapterId\":");
  w.Int(lastPlayedChapterId_);
  w.Raw(",\"IsInLevel\":");
  w.Bool(isInLevel_);
  w.Raw(",\"IsPayingUser\":");
  w.Bool(isPayingUser_);
  w.Raw(",\"AppRating\":");
  w.Int(appRating_);
  w.Raw(",\"CurrentTileSetType\":");
  w.Enum(currentTileSetType_);
  w.Raw(",\"HintStats\":");
  w.List(hintStats_, [&](const TutorialStats& t) {
    w.Raw("{\"id\":");
    w.Enum(t.id);
    w.Raw(",\"showsCount\":");
    w.Int(t.showsCount);
    w.Raw('}');
  });
  w.Raw(",\"AchievementStats\":");
  w.List(achievementStats_, [&](const AchievementStats& a) {
    w.Raw("{\"id\":");
    w.Enum(a.id);
    w.Raw(",\"counter\":");
    w.Int(a.counter);
    w.Raw(",\"completed\":");
    w.Bool(a.completed);
    w.Raw('}');
  });
  w.Raw(",\"ChallengeTrailsEventStats\":");
  w.List(trails_, [&](const ChallengeTrailsEventStats& t) {
    w.Raw("{\"id\":");
    w.Enum(t.id);
    w.Raw(",\"rewardGrantedIndex\":");
    w.Int(t.rewardGrantedIndex);
    w.Raw(",\"introDialogWasShown\":");
    w.Bool(t.introDialogWasShown);
    w.Raw(",\"wasRead\":");
    w.Bool(t.wasRead);
    w.Raw(",\"startTime\":");
    w.Int(t.startTime);
    w.Raw(",\"gameplayTimeLeft\":");
    w.Int(t.gameplayTimeLeft);
    w.Raw('}');
  });
  w.Raw(",\"SpecialOfferStats\":");
  w.List(offers_, [&](const SpecialOfferStats& o) {
    w.Raw("{\"id\":");
    w.Enum(o.id);
    w.Raw(",\"wasShown\":");
    w.Bool(o.wasShown);
    w.Raw(",\"purchased\":");
    w.Bool(o.purchased);
    w.Raw(",\"activationTimeInMS\":");
    w.Int(o.activationTimeInMS);
    w.Raw(",\"triggerIndex\":");
    w.Int(o.triggerIndex);
    w.Raw('}');
  });
  w.Raw(",\"LocalPushNotificationStats\":");
  w.List(notifications_, [&](const LocalPushNotificationStats& n) {
    w.Raw("{\"type\":");
    w.Enum(n.type);
    w.Raw(",\"time\":");
    w.Int(n.time);
    w.Raw('}');
  });
  // Has to stay the last key: FromJson calls setters that raise the mark, and reading this value
  // afterwards puts the saved one back.
  w.Raw(",\"IsDirty\":");
  w.Bool(isDirty_);
  w.Raw('}');
  return w.Take();
}

// Fills a fresh record that is returned only after the whole text has been read, so a RecordError
// never leaves the caller with half a record. Keys may be missing; their fields keep the defaults.
PrivateGameState PrivateGameState::FromJson(std::string_view text) {
  Reader in(text);
  PrivateGameState r;
  in.Object("PrivateGameState", [&](const std::string& k) {
    if (k == "CaseStats") {
      // Lists, the map and the skill record are filled in place: no setter, no mark.
      r.caseStats_ = in.List<CaseStats>(k, [&](CaseStats& c) { ReadCase(in, c); });
    } else if (k == "SegmentName") {
      // This setter keeps a name that is already known, so if the key occurs twice the first
      // non-empty value stays. It also raises the mark, as the milestone setter below does.
      r.SetSegmentName(in.OptString(k));
    } else if (k == "LastCompletedMilestone") {
      r.SetLastCompletedMilestone(in.OptString(k));
    } else if (k == "UserSkill") {
      in.Object(k, [&](const std::string& sk) {
        if (sk == "skill") {
          r.userSkill_.skill = in.Int<int32_t>(sk);
        } else if (sk == "levels") {
          r.userSkill_.levels = in.List<LevelId>(sk, [&](LevelId& id) { id = ReadLevelId(in, sk); });
        } else if (sk == "levelsStars") {
          r.userSkill_.levelsStars = in.List<int32_t>(sk, [&](int32_t& v) { v = in.Int<int32_t>(sk); });
        } else {
          in.Skip();
        }
      });
    } else if (k == "LifeTimerSavedTime") {
      r.SetLifeTimerSavedTime(in.Int<int64_t>(k));
    } else if (k == "TimeChallangeTrailSavedTime") {
      r.SetTimeChallangeTrailSavedTime(in.Int<int64_t>(k));
    } else if (k == "FacebookRewardRecieved") {
      r.SetFacebookRewardRecieved(in.Bool(k));
    } else if (k == "DatesOfFacebookHeartGifts") {
      // Cleared so that a repeated key replaces the earlier map and isn't merged with it.
      r.gifts_.clear();
      in.Object(k, [&](const std::string& id) {
        const int64_t stamp = in.Int<int64_t>(id);
        // Does the same as SetGift for a user id that occurs twice, the last stamp winning, but
        // without marking the record.
        for (auto& [gk, gv] : r.gifts_) {
          if (gk == id) {
            gv = stamp;
            return;
          }
        }
        r.gifts_.emplace_back(id, stamp);
      });
    } else if (k == "UnlimitedLives") {
      r.SetUnlimitedLives(in.Bool(k));
    } else if (k == "LastPlayedCaseId") {
      r.SetLastPlayedCaseId(in.Enum<CaseId>(k));
    } else if (k == "LastPlayedChapterId") {
      r.SetLastPlayedChapterId(in.Int<int32_t>(k));
    } else if (k == "IsInLevel") {
      r.SetIsInLevel(in.Bool(k));
    } else if (k == "IsPayingUser") {
      r.SetIsPayingUser(in.Bool(k));
    } else if (k == "AppRating") {
      r.SetAppRating(in.Int<int32_t>(k));
    } else if (k == "CurrentTileSetType") {
      r.SetCurrentTileSetType(in.Enum<ConsumableType>(k));
    } else if (k == "HintStats") {
      r.hintStats_ = in.List<TutorialStats>(k, [&](TutorialStats& t) {
        in.Object(k, [&](const std::string& tk) {
          if (tk == "id") t.id = in.Enum<TutorialId>(tk);
          else if (tk == "showsCount") t.showsCount = in.Int<int32_t>(tk);
          else in.Skip();
        });
      });
    } else if (k == "AchievementStats") {
      r.achievementStats_ = in.List<AchievementStats>(k, [&](AchievementStats& a) {
        in.Object(k, [&](const std::string& ak) {
          if (ak == "id") a.id = in.Enum<AchievementId>(ak);
          else if (ak == "counter") a.counter = in.Int<int32_t>(ak);
          else if (ak == "completed") a.completed = in.Bool(ak);
          else in.Skip();
        });
      });
    } else if (k == "ChallengeTrailsEventStats") {
      // Entries are taken as they stand, without the search by case and start time, so duplicates
      // in the text stay duplicates in the list.
      r.trails_ = in.List<ChallengeTrailsEventStats>(k, [&](ChallengeTrailsEventStats& t) {
        in.Object(k, [&](const std::string& tk) {
          if (tk == "id") t.id = in.Enum<CaseId>(tk);
          else if (tk == "rewardGrantedIndex") t.rewardGrantedIndex = in.Int<int32_t>(tk);
          else if (tk == "introDialogWasShown") t.introDialogWasShown = in.Bool(tk);
          else if (tk == "wasRead") t.wasRead = in.Bool(tk);
          else if (tk == "startTime") t.startTime = in.Int<int64_t>(tk);
          else if (tk == "gameplayTimeLeft") t.gameplayTimeLeft = in.Int<int32_t>(tk);
          else in.Skip();
        });
      });
    } else if (k == "SpecialOfferStats") {
      r.offers_ = in.List<SpecialOfferStats>(k, [&](SpecialOfferStats& o) {
        in.Object(k, [&](const std::string& ok) {
          if (ok == "id") o.id = in.Enum<SpecialOfferId>(ok);
          else if (ok == "wasShown") o.wasShown = in.Bool(ok);
          else if (ok == "purchased") o.purchased = in.Bool(ok);
          else if (ok == "activationTimeInMS") o.activationTimeInMS = in.Int<int64_t>(ok);
          else if (ok == "triggerIndex") o.triggerIndex = in.Int<int32_t>(ok);
          else in.Skip();
        });
      });
    } else if (k == "LocalPushNotificationStats") {
      r.notifications_ = in.List<LocalPushNotificationStats>(k, [&](LocalPushNotificationStats& n) {
        in.Object(k, [&](const std::string& nk) {
          if (nk == "type") n.type = in.Enum<LocalPushNotificationType>(nk);
          else if (nk == "time") n.time = in.Int<int64_t>(nk);
          else in.Skip();
        });
      });
    } else if (k == "IsDirty") {
      // Overwrites the mark raised by the setters above. If the key is absent, or comes before
      // such a field, the loaded record stays marked.
      r.isDirty_ = in.Bool(k);
    } else {
      // An unknown key is dropped, so it will be missing from the text the next time the record is
      // written.
      in.Skip();
    }
  });
  in.Finish();
  return r;
}

}  // namespace tc

/*
 * Builds the colon-separated transaction ids of balance changes and reads level and trail ids back
 * into their parts. Ids of repeatable events are made only from facts about the event, so the same
 * event gives the same text again, while Once draws on a random process part and a counter. Base
 * ids come first and Item appends the index of a granted item. The builders and the two parsers
 * share one layout, so a change to the order of parts has to be made on both sides.
 */
#include "gameplay/profile/TransactionIds.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <random>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/sdk/Nimbrel.h"

namespace tc::TransactionIds {

namespace {

// The colon is left out only while the result is still empty. An empty part further on keeps its
// place: "level", "" and "3" give "level::3".
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    if (!out.empty()) out += ':';
    out += p;
  }
  return out;
}

std::string Num(int64_t v) { return std::to_string(v); }

// The parts of an id between its colons.
std::vector<std::string_view> Split(std::string_view id) {
  // The parts are views into the id, so its text must outlive them. Empty parts are kept, and an
  // id without a colon gives one part.
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t colon = id.find(':', start);
    parts.push_back(id.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) return parts;
    start = colon + 1;
  }
}

// Succeeds only if the whole text is a number that fits T: "12" passes, while "12x", "" and an
// overflowing value fail. A failed read may still have written to out, so callers drop the result.
template <class T>
bool ReadNumber(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The range is checked before the cast, but not whether the value is a named CaseId.
std::optional<CaseId> ReadCase(std::string_view text) {
  int v = 0;
  if (!ReadNumber(text, v) || v < 0 || v > 255) return std::nullopt;
  return static_cast<CaseId>(v);
}

std::string LevelBase(const LevelId& level, int32_t attempt) {
  return Join({"level", Account(), Num(static_cast<int>(level.caseId)), Num(level.index), Num(attempt)});
}

}  // namespace

std::string Account() { return platform::Nimbrel::Instance().GetNimbrelUserId(); }

std::string LevelKey(const LevelId& level, int32_t attempt) {
  return LevelBase(level, attempt) + ":key";
}

std::string LevelBox(const LevelId& level, int32_t attempt) {
  return LevelBase(level, attempt) + ":box";
}

// The answer comes back in the request itself; if nobody answers, the count is the one a fresh
// SyncLevelStats holds.
int32_t RecordedAttempt(const LevelId& level) {
  SyncLevelStats stats;
  stats.levelId = level;
  return EventManager::SyncBroadcast(stats).levelStats.attemptsCount;
}

std::string TrailTier(CaseId caseId, int64_t startTime, size_t tier) {
  return Join({"trail", Account(), Num(static_cast<int>(caseId)), Num(startTime),
               Num(static_cast<int64_t>(tier))});
}

std::string FacebookConnect() { return Join({"facebookConnect", Account()}); }

// The list is taken by value, so sorting leaves the caller's order alone. Both {"b", "a"} and
// {"a", "b"} give "gift:a,b"; duplicates stay in.
std::string Gift(std::vector<std::string> requestIds) {
  // The same requests make the same id, in whatever order they were listed.
  std::sort(requestIds.begin(), requestIds.end());
  std::string out = "gift:";
  for (size_t i = 0; i < requestIds.size(); ++i) out += (i ? "," : "") + requestIds[i];
  return out;
}

std::string Once() {
  // Not from the game's seeded random source: two runs of one seed on one profile must not
  // make the same id.
  static const std::string process = [] {
    std::random_device device;
    static const char* kHex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) s += kHex[device() % 16];
    return s;
  }();
  // The counter is atomic, so concurrent callers get different numbers; the first id of a process
  // ends in 1.
  static std::atomic<uint64_t> next{0};
  return Join({"once", process, Num(static_cast<int64_t>(++next))});
}

std::string Item(std::string_view base, size_t index) {
  return std::string(base) + ":" + Num(static_cast<int64_t>(index));
}

// The closing colon keeps account "12" from also matching the ids of account "123".
std::string LevelPrefix(std::string_view account) { return Join({"level", account}) + ":"; }
std::string TrailPrefix(std::string_view account) { return Join({"trail", account}) + ":"; }
std::string FacebookConnectPrefix(std::string_view account) {
  return Join({"facebookConnect", account});
}

std::optional<LevelGrant> ParseLevel(std::string_view id) {
  const auto p = Split(id);
  // level, account, case, index, attempt, then "key" or "box" and an item number.
  if (p.size() < 6 || p[0] != "level") return std::nullopt;
  LevelGrant g;
  const auto caseId = ReadCase(p[2]);
  if (!caseId || !ReadNumber(p[3], g.level.index) || !ReadNumber(p[4], g.attempt)) return std::nullopt;
  g.level.caseId = *caseId;
  // A key id ends here with six parts, while a box id needs a seventh for its item. So
  // "level:u:3:12:2:key" and "level:u:3:12:2:box:0" are accepted, but the bare box base is not.
  if (p[5] == "key" && p.size() == 6) {
    g.key = true;
  } else if (p[5] != "box" || p.size() != 7) {
    return std::nullopt;
  }
  return g;
}

// TrailTier gives five parts and Item adds the sixth, so the id of a tier without an item is
// turned down.
std::optional<TrailGrant> ParseTrail(std::string_view id) {
  const auto p = Split(id);
  // trail, account, case, start, tier, item.
  if (p.size() != 6 || p[0] != "trail") return std::nullopt;
  TrailGrant g;
  const auto caseId = ReadCase(p[2]);
  if (!caseId || !ReadNumber(p[3], g.startTime) || !ReadNumber(p[4], g.tier)) return std::nullopt;
  g.caseId = *caseId;
  return g;
}

}  // namespace tc::TransactionIds

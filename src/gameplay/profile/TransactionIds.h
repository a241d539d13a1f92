#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/level/LevelId.h"

namespace tc {

// The transaction ids that balance changes carry. The service applies a (transaction id,
// entity) once, so an id that is the same whenever its event is played again makes a replay
// (a win played again after a kill, before the saved record heard of it) grant nothing. At
// start-up the saved record is brought in line with the grants the service holds (Parse*).
//
//   level:<account>:<case>:<index>:<attempt>:key      a level's key
//   level:<account>:<case>:<index>:<attempt>:box:<i>  the i-th item of its mystery box
//   trail:<account>:<case>:<start>:<tier>:<i>         the i-th item of a trail run's tier
//   facebookConnect:<account>:<i>                     the social connect reward's items
//   gift:<request ids>                                lives taken from those gift requests
//   once:<process>:<n>                                a change no event can repeat
// Purchases carry the store's own transaction id.
namespace TransactionIds {

// The publishing service's id of the account the grants go to.
std::string Account();

std::string LevelKey(const LevelId& level, int32_t attempt);
// The mystery box's base id; Item() gives each item's.
std::string LevelBox(const LevelId& level, int32_t attempt);
// The attempt the saved record holds as the level's latest (the one just played, once its
// result is in).
int32_t RecordedAttempt(const LevelId& level);
std::string TrailTier(CaseId caseId, int64_t startTime, size_t tier);
std::string FacebookConnect();
std::string Gift(std::vector<std::string> requestIds);
// Unique within and across runs, for changes that no event repeats.
std::string Once();
// The id of the index-th item of a list granted under `base`.
std::string Item(std::string_view base, size_t index);

// What the service's ids say back, for the record to be brought in line.
std::string LevelPrefix(std::string_view account);
std::string TrailPrefix(std::string_view account);
std::string FacebookConnectPrefix(std::string_view account);

struct LevelGrant {
  LevelId level;
  int32_t attempt = 0;
  bool key = false;  // else an item of the mystery box
};
std::optional<LevelGrant> ParseLevel(std::string_view id);

struct TrailGrant {
  CaseId caseId = CaseId::None;
  int64_t startTime = 0;
  int32_t tier = 0;
};
std::optional<TrailGrant> ParseTrail(std::string_view id);

}  // namespace TransactionIds

}  // namespace tc

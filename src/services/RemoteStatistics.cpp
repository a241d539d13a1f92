/*
 * Collects level events as numbered records in one growing query string and sends them in batches
 * as GET requests. Event handlers call Append, which writes a record into logs, then
 * PrepareRequest, which turns the pending records into a URL and queues it; SendRequest moves one
 * URL at a time from the queue into flight. The level timer calls OnUpdate, which frees the slot
 * when a request ends or takes too long and starts the next. index is the number of the next
 * record and startIndex that of the first record not yet put into a URL. DecodeQuery reads such a
 * query back into JSON.
 */
#include "services/RemoteStatistics.h"

#include <charconv>
#include <ctime>
#include <map>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/field/SpecialTileEvents.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Archive.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/http/HttpClient.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/EnumUtils.h"
#include "runtime/GlobalTimer.h"

namespace tc {

namespace {

// The subscriber answers by writing into the request, which the synchronous broadcast hands back.
// The level timer runs on the same EngineLogic clock.
int64_t EngineNowMs() {
  SyncCurrentTime request;
  request.timerType = TimerType::EngineLogic;
  return EventManager::SyncBroadcast(request).time;
}

// The device's local time as month/day/year and a 24-hour clock.
std::string LocalDateTimeText() {
  const int64_t ms = platform::IDeviceClock::Current().LocalNowMs();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // The milliseconds are already local time, so the UTC conversion is the right one here;
  // localtime_r would add the zone offset a second time.
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &tm);
  return text;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. It is
// case-sensitive.
bool IsWebAddress(std::string_view url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses UrlEncode: "a%2bb" gives "a+b", because 2 * 16 + 11 is 43, the code of "+". A "%"
// without two hex digits after it is copied as it stands, so malformed input loses nothing.
std::string UrlDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string RemoteStatistics::UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Bytes above 127 may be negative as plain char, and the shift below would then index before
    // the hex table. As unsigned, the UTF-8 bytes c3 a9 become "%c3%a9".
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '+';
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A key such as p_3_1 goes to field "1" of record 3; a key without the "p_" prefix becomes a
// top-level entry. Values stay texts, while "record" holds a number. The map sorts the records by
// number whatever their order in the query. Text up to the first "?" is dropped, so a whole URL
// can be passed.
nlohmann::json RemoteStatistics::DecodeQuery(std::string_view query) {
  if (const size_t mark = query.find('?'); mark != std::string_view::npos) {
    query.remove_prefix(mark + 1);
  }
  nlohmann::json out = nlohmann::json::object();
  std::map<int, nlohmann::json> records;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The last pair needs its own case: npos + 1 wraps to 0, which would start the same query over
    // without end.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = pair.substr(0, eq);
    const std::string value = UrlDecode(pair.substr(eq + 1));
    int record = 0;
    int field = 0;
    if (key.rfind("p_", 0) == 0) {
      const std::string_view rest = key.substr(2);
      const size_t under = rest.find('_');
      if (under == std::string_view::npos) continue;
      const std::string_view r = rest.substr(0, under);
      const std::string_view f = rest.substr(under + 1);
      // from_chars stops at the first character that is no digit, so comparing its end pointer
      // with the end of the text turns down keys like p_3x_1.
      if (std::from_chars(r.data(), r.data() + r.size(), record).ptr != r.data() + r.size() ||
          std::from_chars(f.data(), f.data() + f.size(), field).ptr != f.data() + f.size()) {
        continue;
      }
      nlohmann::json& entry = records[record];
      // The map creates a null entry on first use; it becomes an object carrying its number before
      // any field is added.
      if (entry.is_null()) entry = {{"record", record}};
      entry[std::to_string(field)] = value;
    } else {
      out[std::string(key)] = value;
    }
  }
  // Written after the loop, so a plain parameter named "records" is replaced by the array, which
  // is present even when no record was found.
  out["records"] = nlohmann::json::array();
  for (auto& [number, entry] : records) out["records"].push_back(std::move(entry));
  return out;
}

void RemoteStatistics::Serialize(platform::Archive& a) {
  a.Field("maxLogsPerRequest", maxLogsPerRequest).Field("googleScriptUrl", googleScriptUrl);
}

// The toggle event is subscribed even while logging is off; otherwise nothing could switch it on.
// A preference not yet stored reads as 0, which means off.
void RemoteStatistics::OnEnable() {
  loggerEnabled = platform::IPreferences::Current().GetInt(kPreference, 0) != 0;
  EventManager::Subscribe<&RemoteStatistics::OnToggle>(this);
  if (loggerEnabled) {
    platform::Log::Warning("Remote logger Enabled");
    SubscribeLevelEvents();
  }
}

// loggerEnabled tells whether the level events are subscribed, so it must change together with the
// subscriptions. The stored preference is left alone, and the next OnEnable restores the choice
// from it.
void RemoteStatistics::OnDisable() {
  EventManager::Unsubscribe<&RemoteStatistics::OnToggle>(this);
  if (loggerEnabled) UnsubscribeLevelEvents();
}

// Flips the state, saves the preference at once and then brings the level subscriptions in line
// with it.
void RemoteStatistics::OnToggle(const EvToggleRemoteStatistics&) {
  loggerEnabled = !loggerEnabled;
  platform::IPreferences& prefs = platform::IPreferences::Current();
  if (!loggerEnabled) {
    platform::Log::Warning("Remote logger Disabled");
    prefs.SetInt(kPreference, 0);
    prefs.Save();
    UnsubscribeLevelEvents();
  } else {
    platform::Log::Warning("Remote logger Enabled");
    prefs.SetInt(kPreference, 1);
    prefs.Save();
    SubscribeLevelEvents();
  }
}

// The list has to match the one in UnsubscribeLevelEvents: a handler added here alone would stay
// subscribed after logging is switched off.
void RemoteStatistics::SubscribeLevelEvents() {
  EventManager::Subscribe<&RemoteStatistics::OnLevelStarted>(this);
  EventManager::Subscribe<&RemoteStatistics::OnTilesMatchStatistics>(this);
  EventManager::Subscribe<&RemoteStatistics::OnLevelCompleted>(this);
  EventManager::Subscribe<&RemoteStatistics::OnSyncLightning>(this);
  EventManager::Subscribe<&RemoteStatistics::OnSyncShuffle>(this);
  EventManager::Subscribe<&RemoteStatistics::OnShowHint>(this);
  EventManager::Subscribe<&RemoteStatistics::OnHighlightBlocked>(this);
  EventManager::Subscribe<&RemoteStatistics::OnAddPairs>(this);
  EventManager::Subscribe<&RemoteStatistics::OnChangePairsOptions>(this);
  EventManager::Subscribe<&RemoteStatistics::OnTileFreezed>(this);
  EventManager::Subscribe<&RemoteStatistics::OnRefillTimer>(this);
  platform::Log::Debug("Remote Logger - Enabled");
}

void RemoteStatistics::UnsubscribeLevelEvents() {
  EventManager::Unsubscribe<&RemoteStatistics::OnLevelStarted>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnTilesMatchStatistics>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnLevelCompleted>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnSyncLightning>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnSyncShuffle>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnShowHint>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnHighlightBlocked>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnAddPairs>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnChangePairsOptions>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnTileFreezed>(this);
  EventManager::Unsubscribe<&RemoteStatistics::OnRefillTimer>(this);
  platform::Log::Debug("Remote Logger - Disabled");
}

// Writes one record and advances index, without sending. A first record of kind Start begins
// "&p_1_1=0&p_1_2=Start". Values are joined as given, so text that may hold "&", "=" or spaces
// must be encoded by the caller, as is done for the tiles.
void RemoteStatistics::Append(std::string_view kind, std::initializer_list<std::string> fields,
                              std::optional<int64_t> elapsed) {
  const std::string prefix = "&p_" + std::to_string(index) + "_";
  // A time passed by the caller wins, then the running level timer; outside a level the time is 0.
  const int64_t ms = elapsed ? *elapsed : timerOrNull_ ? timerOrNull_->ElapsedTime() : 0;
  logs += prefix + "1=" + std::to_string(ms);
  logs += prefix + "2=" + std::string(kind);
  int field = 3;
  for (const std::string& value : fields) {
    // An empty value is a field the record leaves out; its number is skipped.
    if (!value.empty()) logs += prefix + std::to_string(field) + "=" + value;
    ++field;
  }
  ++index;
}

// Numbering begins again at 1 for a level, so the start time sent with a request is what tells
// equal record numbers of two levels apart. The new timer also drives OnUpdate, which nothing else
// calls.
void RemoteStatistics::OnLevelStarted(const EvLevelStarted& e) {
  index = 1;
  startIndex = 1;
  levelStartTime = LocalDateTimeText();
  timerOrNull_.emplace(TimerType::EngineLogic, [this](TimerInfo&) { OnUpdate(); });
  // The empty second value leaves out field 4, so the case stays in field 3 and the level number
  // is field 5. The level index counts from 0 and is written from 1: index 4 is sent as 5.
  Append("Start",
         {ToString(e.id.caseId), "", std::to_string(e.id.index + 1),
          std::to_string(e.timeToCompleteInSeconds), std::to_string(e.tilesCount)},
         0);
  PrepareRequest(false);
}

// A missing tile gives two empty values, so its fields are left out while the others keep their
// numbers: without a second tile, fields 8 and 9 are absent. Matches are frequent and wait for a
// full batch.
void RemoteStatistics::OnTilesMatchStatistics(const EvTilesMatchStatistics& e) {
  const Tile* first = e.tiles.Item1();
  const Tile* second = e.tiles.Item2();
  Append("Match", {ToString(e.reason), std::to_string(e.score), std::to_string(e.combo),
                   first ? UrlEncode(ToString(*first)) : "",
                   first ? ToString(first->tileType) : "",
                   second ? UrlEncode(ToString(*second)) : "",
                   second ? ToString(second->tileType) : ""});
  PrepareRequest(false);
}

void RemoteStatistics::OnLevelCompleted(const EvLevelCompleted& e) {
  Append("Complete", {e.stats.levelFailed ? "False" : "True", std::to_string(e.stats.score),
                      std::to_string(e.stats.tileBonus), std::to_string(e.stats.timeBonus),
                      std::to_string(e.stats.stars)});
  // Forced, so the last records do not wait for a full batch. The timer may be dropped only after
  // Append has read the elapsed time from it.
  PrepareRequest(true);
  // The level is over; a request still in flight is checked again at the next level.
  timerOrNull_.reset();
}

// A forced request carries the waiting match records along with this one. The event is only read
// here, although it arrives by mutable reference.
void RemoteStatistics::OnSyncLightning(SyncLightning& e) {
  Append("Lightning", {ToString(e.reason)});
  PrepareRequest(true);
}

void RemoteStatistics::OnSyncShuffle(SyncShuffle& e) {
  Append("Shuffle", {ToString(e.reason)});
  PrepareRequest(true);
}

// The record consists of the elapsed time and the kind alone.
void RemoteStatistics::OnShowHint(const EvShowHint&) {
  Append("Hint", {});
  PrepareRequest(true);
}

void RemoteStatistics::OnHighlightBlocked(const EvHighlightBlocked&) {
  Append("HighlightBlocked", {"True"});
  PrepareRequest(true);
}

void RemoteStatistics::OnAddPairs(const EvAddPairs& e) {
  Append("Flower", {std::to_string(e.pairsCount)});
  PrepareRequest(true);
}

void RemoteStatistics::OnChangePairsOptions(const EvChangePairsOptions& e) {
  Append("Rabbit", {std::to_string(e.pairsCount)});
  PrepareRequest(true);
}

void RemoteStatistics::OnTileFreezed(const EvTileFreezed&) {
  Append("TileFreezed", {});
  PrepareRequest(true);
}

void RemoteStatistics::OnRefillTimer(const EvRefillTimer& e) {
  Append("RefillTimer", {ToString(e.reason), std::to_string(e.secondsCount)});
  PrepareRequest(true);
}

void RemoteStatistics::PrepareRequest(bool force) {
  // With a limit of 20 and startIndex 1, an unforced call passes once index is 21, that is with
  // records 1 to 20 pending.
  if (!force && index - startIndex < maxLogsPerRequest) return;
  if (logs.empty()) return;
  std::string url = googleScriptUrl + "?deviceId=" +
                    UrlEncode(platform::Nimbrel::Instance().GetNimbrelUserId()) +
                    "&startTime=" + UrlEncode(levelStartTime) +
                    "&startIndex=" + std::to_string(startIndex) + logs;
  // Moved only after the URL has taken the old value. The records are cleared before the endpoint
  // checks, so logs does not keep growing when there is nowhere to send them.
  startIndex = index;
  logs.clear();
  // Without an endpoint the records go nowhere.
  if (googleScriptUrl.empty()) return;
  if (!IsWebAddress(googleScriptUrl)) {
    platform::Log::Error("Remote logger: not a web address: " + googleScriptUrl);
    return;
  }
  // Making room before the push keeps the queue at kMaxQueuedRequests at most; the request in
  // flight is not counted.
  if (requests_.size() >= kMaxQueuedRequests) {
    platform::Log::Warning("Remote logger: too many requests waiting, the oldest is dropped");
    requests_.pop_front();
  }
  requests_.push_back(std::move(url));
  SendRequest();
}

// Does nothing while a request is in flight, so both PrepareRequest and OnUpdate may call it
// freely.
void RemoteStatistics::SendRequest() {
  if (www_ || requests_.empty()) return;
  std::string url = std::move(requests_.front());
  requests_.pop_front();
  if (!transport_) {
    transport_ = [](const std::string& address) {
      std::shared_ptr<platform::HttpRequest> request = platform::HttpClient::Current().Get(address);
      // Both functions hold the shared pointer, which keeps the request alive for as long as the
      // transfer is kept.
      return Transfer{[request] { return request->IsDone(); }, [request] { request->Abort(); }};
    };
  }
  www_ = InFlight{transport_(url), EngineNowMs()};
}

// An ended request frees the slot whether it succeeded or failed: its result is not read and it is
// not sent again. One started at 10,000 ms and still open is aborted at the first call from 40,000
// ms on.
void RemoteStatistics::OnUpdate() {
  if (!www_) return;
  const bool done = www_->transfer.done && www_->transfer.done();
  // A request that never answers would block every later one.
  if (!done && EngineNowMs() - www_->startedMs < kRequestTimeoutMs) return;
  if (!done && www_->transfer.abort) www_->transfer.abort();
  // The slot must be empty before SendRequest, which returns at once while it is taken.
  www_.reset();
  SendRequest();
}

}  // namespace tc

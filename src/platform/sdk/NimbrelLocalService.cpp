/*
 * Answers a game's publishing calls inside the process: Call takes a method name and a JSON
 * argument list and routes them to a local store, a table of account leases or scripted screen
 * answers. Getters return their text at once, while other outcomes travel as posted messages whose
 * delays come from behaviour_ or script_. Those two also hold the faults, the server profiles and
 * the screens to play. Opening from a data folder reads both first; otherwise Call opens an
 * in-memory store from the engine's data, and the script is read when a method first needs it.
 */
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <fstream>
#include <sstream>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/LocalServiceScreen.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/services/AnalyticsSinks.h"

namespace tc::platform {

namespace {
// The game state key that holds the social id the account is linked to.
constexpr const char* kSocialLink = "social.link";
// The game state key of the server day whose daily bonus was taken.
constexpr const char* kBonusDay = "dailyBonus.lastDay";
}  // namespace

namespace {

using nlohmann::json;

// The reason sentence of a store purchase's grant.
constexpr const char* kPurchaseReason = "IAP";

// Indexing a const JSON array past its end is undefined, so the bounds are tested first and a
// shared null is returned instead. The result is a reference into args and must not outlive it.
const json& Arg(const json& args, size_t i) {
  static const json kNull;
  return args.is_array() && i < args.size() ? args[i] : kNull;
}

// A missing argument and one of another type both come back as an empty text, so callers that care
// have to test for emptiness or look at Arg themselves.
std::string ArgText(const json& args, size_t i) {
  const json& a = Arg(args, i);
  return a.is_string() ? a.get<std::string>() : std::string();
}

// A whole number argument; null when it is not one.
std::optional<int64_t> ArgInt(const json& args, size_t i) {
  const json& a = Arg(args, i);
  // Only a JSON integer passes: 5 is taken, while 5.0 and the text "5" both give null.
  if (!a.is_number_integer()) return std::nullopt;
  return a.get<int64_t>();
}

// The call's callback id, passed back with its outcome; null without one.
json CallbackId(const json& args, size_t i) {
  // An id that is not a text counts as none, and the reply then leaves the callbackId field out
  // altogether.
  const json& a = Arg(args, i);
  return a.is_string() ? a : json();
}

template <class List>
json ToJsonList(List& list) {
  return ToJson(list);
}

// The locale loaded when a text is needed before the game has asked for one, and the one
// requestLocalization may fall back to.
constexpr const char* kDefaultLocale = "en_US";

// "{0}".."{n}" become the texts given; every other brace stays as written.
std::string FillNumberedArgs(const std::string& text, const json& values) {
  // With the values ["3", 10] the text "{0} of {1} {x}" becomes "3 of 10 {x}". The result is built
  // in a second string, so braces inside an inserted value are not expanded again.
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      size_t j = i + 1;
      size_t index = 0;
      // At most six digits are read, which keeps index at 999999 or below and free of overflow; a
      // longer number finds no closing brace here and stays as written.
      while (j < text.size() && j - i <= 6 && std::isdigit(static_cast<unsigned char>(text[j]))) {
        index = index * 10 + static_cast<size_t>(text[j] - '0');
        ++j;
      }
      // At least one digit, a closing brace and an existing value are all needed. With two values
      // "{2}" fails the last test and is copied character by character below.
      if (j > i + 1 && j < text.size() && text[j] == '}' && index < values.size()) {
        const json& v = values[index];
        // dump() would put quotes around a text, so texts are taken raw and only other values are
        // dumped.
        out += v.is_string() ? v.get<std::string>() : v.dump();
        i = j + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// The folder lives in a function-local static, built on first use, so it can be set before any
// service exists and is shared by all instances.
std::string& ServicesDirValue() {
  static std::string dir;
  return dir;
}

// A missing key gives the fallback, but a key with a wrong value throws: 2.5, "3" and -1 are
// refused rather than replaced. The contains test has to come first, because reading an absent key
// from a const object is undefined.
int64_t NonNegative(const json& j, const char* key, int64_t fallback, const std::string& where) {
  if (!j.contains(key)) return fallback;
  if (!j[key].is_number_integer() || j[key].get<int64_t>() < 0) {
    throw std::runtime_error(where + "." + key + ": wants a whole number from 0");
  }
  return j[key].get<int64_t>();
}

// Works like NonNegative: absence means the fallback, a wrong type is an error that names the full
// path of the field.
std::string TextField(const json& j, const char* key, std::string fallback, const std::string& where) {
  if (!j.contains(key)) return fallback;
  if (!j[key].is_string()) throw std::runtime_error(where + "." + key + ": wants a text");
  return j[key].get<std::string>();
}

}  // namespace

// Builds a whole script or throws; a half-read one is never returned. Each field's fallback is the
// value the fresh struct already holds, so the defaults stand in the type and not here.
PublishingScript PublishingScript::Parse(std::string_view text, std::string_view file) {
  const json j = json::parse(text, nullptr, false);
  const std::string name(file);
  // Parsing is told not to throw, so malformed text arrives here as a discarded value and fails
  // the same test as a list or a number would.
  if (!j.is_object()) throw std::runtime_error(name + ": not a JSON object");
  PublishingScript script;
  script.localizationDelayMs = NonNegative(j, "localizationDelayMs", script.localizationDelayMs, name);
  script.privacyPolicy = TextField(j, "privacyPolicy", script.privacyPolicy, name);
  if (script.privacyPolicy != "Accepted" && script.privacyPolicy != "Screen") {
    throw std::runtime_error(name + ".privacyPolicy: wants Accepted or Screen");
  }
  for (const char* listName : {"splashScreen", "dailyBonus"}) {
    if (!j.contains(listName)) continue;
    if (!j[listName].is_array()) throw std::runtime_error(name + "." + listName + ": wants a list");
    // Both lists share one entry format, so one loop reads them and only the destination differs.
    auto& list = std::string(listName) == "splashScreen" ? script.splashScreen : script.dailyBonus;
    for (size_t i = 0; i < j[listName].size(); ++i) {
      const json& e = j[listName][i];
      // For the second bonus entry of publishing.json this gives "publishing.json.dailyBonus[1]",
      // to which the field readers add the key.
      const std::string where = name + "." + listName + "[" + std::to_string(i) + "]";
      if (!e.is_object()) throw std::runtime_error(where + ": wants an object");
      ScreenAnswer a;
      a.answer = TextField(e, "answer", a.answer, where);
      // Answers and actions are compared as plain text later on, without a final else that reports
      // an unknown one. A new word has to be added here and handled in the Answer methods
      // together.
      if (a.answer != "NotAvailable" && a.answer != "Error" && a.answer != "NoAnswer" &&
          a.answer != "Screen") {
        throw std::runtime_error(where + ".answer: wants NotAvailable, Error, NoAnswer or Screen");
      }
      a.delayMs = NonNegative(e, "delayMs", a.delayMs, where);
      a.screenMs = NonNegative(e, "screenMs", a.screenMs, where);
      a.action = TextField(e, "action", a.action, where);
      if (a.action != "close" && a.action != "openShop" && a.action != "buy" && a.action != "stay") {
        throw std::runtime_error(where + ".action: wants close, openShop, buy or stay");
      }
      if (e.contains("ad")) {
        if (!e["ad"].is_boolean()) throw std::runtime_error(where + ".ad: wants true or false");
        a.ad = e["ad"].get<bool>();
      }
      a.productId = TextField(e, "productId", a.productId, where);
      a.errorName = TextField(e, "errorName", a.errorName, where);
      a.rewardCurrency = TextField(e, "rewardCurrency", a.rewardCurrency, where);
      const int64_t amount = NonNegative(e, "rewardAmount", 0, where);
      // Checked while the amount is still 64 bits wide; after the cast below, 4294967297 would
      // have turned into 1.
      if (amount > INT32_MAX) throw std::runtime_error(where + ".rewardAmount: too large");
      a.rewardAmount = static_cast<int32_t>(amount);
      list.push_back(std::move(a));
    }
  }
  return script;
}

void NimbrelLocalService::SetServicesDir(std::string dir) { ServicesDirValue() = std::move(dir); }
const std::string& NimbrelLocalService::ServicesDir() { return ServicesDirValue(); }

// Replaces the whole table, so no text of the former locale shows through. A locale that is not
// empty also stops the default texts from being loaded on the next look-up.
void NimbrelLocalService::SetTexts(std::string locale, std::map<std::string, std::string> texts) {
  textsLocale_ = std::move(locale);
  texts_ = std::move(texts);
}

// Returns true only when a new table is in place. On every failure the earlier locale and its
// texts stay as they were.
bool NimbrelLocalService::LoadTexts(const std::string& locale) {
  // Locale names only: never a path of the caller's choosing.
  if (locale.empty() || locale.size() > 16 ||
      locale.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_") !=
          std::string::npos) {
    return false;
  }
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return false;
  const std::string path = std::string(kTextsFolder) + locale + ".json";
  std::string error;
  const auto text = engine->ReadData(path, &error);
  if (!text) return false;
  const json j = json::parse(*text, nullptr, false);
  if (!j.is_object()) {
    Log::Error("NimbrelLocalService: " + path + " is not a JSON object");
    return false;
  }
  std::map<std::string, std::string> texts;
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Entries that are not texts are skipped one by one, and the rest of the file still counts.
    if (it.value().is_string()) texts[it.key()] = it.value().get<std::string>();
  }
  SetTexts(locale, std::move(texts));
  return true;
}

// Returns false only for a script that was read but did not parse. A file that cannot be opened
// leaves script_ as it is and counts as success.
bool NimbrelLocalService::ReadScript(const std::string& file, std::string* error) {
  // Set before the outcome is known, so a later LoadScript does not read over what was loaded here
  // or repeat a failure.
  scriptLoaded_ = true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // A services folder without a script has the stand-in's defaults.
    if (!ServicesDir().empty()) Log::Error("NimbrelLocalService: cannot read " + file);
    return true;
  }
  std::ostringstream all;
  all << in.rdbuf();
  try {
    // The assignment happens only after Parse has returned, so a throwing script leaves the former
    // one untouched.
    script_ = PublishingScript::Parse(all.str(), file);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

// Methods that depend on script_ call this first. It reads at most once and only logs a failure,
// so play goes on with the script's defaults, whereas Open with a data folder treats the same
// failure as fatal.
void NimbrelLocalService::LoadScript() {
  if (scriptLoaded_) return;
  scriptLoaded_ = true;
  std::string text;
  std::string file;
  if (!ServicesDir().empty()) {
    std::string error;
    if (!ReadScript(ServicesDir() + "/publishing.json", &error)) {
      Log::Error("NimbrelLocalService: " + error);
    }
    // A services folder takes the place of the engine's script completely: even when its own
    // script fails, the engine's data is not tried.
    return;
  } else if (Engine* engine = Engine::CurrentOrNull()) {
    file = kPublishingPath;
    std::string error;
    const auto data = engine->ReadData(kPublishingPath, &error);
    if (!data) return;
    text = *data;
  } else {
    return;
  }
  try {
    script_ = PublishingScript::Parse(text, file);
  } catch (const std::exception& e) {
    Log::Error(std::string("NimbrelLocalService: ") + e.what());
  }
}

// Plays the list in order and then repeats its last entry: with three entries the calls give 0, 1,
// 2, 2, 2 and so on. An empty list gives a default answer and does not move the index. The result
// points into the list, so both callers copy it.
const ScreenAnswer& NimbrelLocalService::NextAnswer(std::vector<ScreenAnswer>& list,
                                                    size_t& index) const {
  static const ScreenAnswer kNotAvailable;
  if (list.empty()) return kNotAvailable;
  const ScreenAnswer& a = list[std::min(index, list.size() - 1)];
  ++index;
  return a;
}

// Text for the service's own screens, from the same table that getLocalization reads. The fallback
// is used when the key is unknown.
std::string NimbrelLocalService::StandInText(const std::string& key, const std::string& fallback) {
  if (textsLocale_.empty() && !triedDefaultTexts_) {
    // Marked before loading, so a data folder without default texts costs one failed read and not
    // one for each look-up.
    triedDefaultTexts_ = true;
    LoadTexts(kDefaultLocale);
  }
  const auto it = texts_.find(key);
  return it == texts_.end() ? fallback : it->second;
}

// Returns false, with neither callback kept, when a page cannot be drawn; callers then post the
// messages themselves or give up. On true the callbacks tell the rest: onOpen when the page opens
// and onEnd with whether the player took the offer.
bool NimbrelLocalService::DrawScreen(double openAfterS, double closeAfterS, const std::string& title,
                                     const std::string& message, const std::string& action,
                                     const std::string& close, std::function<void()> onOpen,
                                     std::function<void(bool takeOffer)> onEnd) {
  // At most one service page is up at a time, so a new request replaces the old page, whose onEnd
  // is not called from here.
  CloseScreen();
  Engine* engine = Engine::CurrentOrNull();
  if (!engine || !engine->DataExists(Template::FileOf(LocalServiceScreen::kTemplate))) return false;
  // Without the canvas components there is nothing to draw on.
  ComponentRegistry& registry = ComponentRegistry::Instance();
  if (!registry.Find("Canvas")) return false;
  // The component is registered on first need and before the template is instantiated, because the
  // GetComponent below looks for it on the new object.
  if (!registry.Find("LocalServiceScreen")) RegisterLocalServiceScreen();
  GameObject* object = InstantiateKeptPage(LocalServiceScreen::kTemplate);
  auto* screen = object ? object->GetComponent<LocalServiceScreen>() : nullptr;
  if (!screen) {
    // A template without the screen component is of no use here, so the object just made is
    // removed again and not left in the scene.
    if (object) Destroy(object);
    return false;
  }
  screen->openAfterS = openAfterS;
  screen->closeAfterS = closeAfterS;
  screen->Show(title, message, action, close);
  // The page can outlive the service, so the callbacks share the alive_ flag and test it before
  // touching anything the service owns. The destructor clears that flag.
  screen->onOpen = [alive = alive_, open = std::move(onOpen)] {
    if (*alive && open) open();
  };
  screen->onEnd = [this, alive = alive_, end = std::move(onEnd)](bool takeOffer) {
    if (!*alive) return;
    // The page is closed before the outcome is passed on, so screen_ is already empty if the
    // outcome leads to another screen.
    CloseScreen();
    if (end) end(takeOffer);
  };
  screen_ = object;
  return true;
}

void NimbrelLocalService::CloseScreen() {
  GameObject* page = screen_.Get();
  // The handle is cleared before the page is destroyed, so nothing that runs meanwhile finds the
  // old page through it. Without a page the call does nothing.
  screen_.Reset();
  if (page) Destroy(page);
}

// Plays one scripted splash answer. A drawn page posts its messages as the player acts; without a
// page the same messages are posted at once with delays worked out from the script.
void NimbrelLocalService::AnswerSplashScreen() {
  LoadScript();
  // Copied, because the end callback needs the answer long after this method has returned.
  const ScreenAnswer a = NextAnswer(script_.splashScreen, splashIndex_);
  // Screen messages carry their own delays and bypass Reply, so dropReplies has to be tested here
  // as well.
  if (a.answer == "NoAnswer" || behaviour_.dropReplies) return;
  if (a.answer == "NotAvailable") return PostMessage("SplashScreenNotAvailable", {}, a.delayMs);
  if (a.answer == "Error") {
    return PostMessage("SplashScreenError",
                       json{{"id", 1}, {"name", a.errorName}, {"message", "the splash screen failed"}}.dump(),
                       a.delayMs);
  }
  // The scripted action, then the close, once the screen ends.
  const auto end = [this, a](bool takeOffer, int64_t delayMs) {
    // An ad is reported as finished whether or not the offer is taken; only the reason differs,
    // "completed" or "closed".
    if (a.ad) {
      PostMessage("AdFinished",
                  json{{"type", "interstitial"}, {"reason", takeOffer ? "completed" : "closed"},
                       {"reward", nullptr}, {"network", "stand-in"}}.dump(),
                  delayMs);
    }
    if (takeOffer && a.action == "openShop") PostMessage("SplashScreenOpenShop", {}, delayMs);
    if (takeOffer && a.action == "buy") {
      PostMessage("IAPRequestPurchase",
                  json{{"skuId", a.productId}, {"campaignName", "splash"}}.dump(), delayMs);
    }
    PostMessage("SplashScreenClosed", {}, delayMs);
  };
  std::string action;
  if (a.action == "openShop") action = StandInText("ui_splash_open_shop", "See the shop");
  if (a.action == "buy") action = StandInText("ui_splash_buy", "Buy now");
  // The script counts in milliseconds and the page in seconds, so 2500 becomes 2.5. A "stay"
  // answer passes -1 in place of a closing time.
  const bool drawn = DrawScreen(
      static_cast<double>(a.delayMs) / 1000.0,
      a.action == "stay" ? -1.0 : static_cast<double>(a.screenMs) / 1000.0,
      StandInText("ui_splash_title", "Special offer"),
      StandInText("ui_splash_message", "Fresh offers for detectives, today only"), action,
      StandInText("ui_service_screen_close", "Close"),
      [this, ad = a.ad] {
        PostMessage("SplashScreenOpen", {}, 0);
        if (ad) PostMessage("AdStart", "interstitial", 0);
      },
      [end](bool takeOffer) { end(takeOffer, 0); });
  if (drawn) return;
  // No page could be drawn, so its life is played by the clock: with delayMs 500 and screenMs 2000
  // the opening is due after 500 ms and the end after 2500.
  PostMessage("SplashScreenOpen", {}, a.delayMs);
  if (a.ad) PostMessage("AdStart", "interstitial", a.delayMs);
  // With nobody to press a button the scripted action counts as taken. A "stay" screen reports its
  // opening and never an end.
  if (a.action != "stay") end(true, a.delayMs + a.screenMs);
}

// Asks with no closing time, so the outcome comes from the player: the offer button means
// accepted, anything else declined. Returns false when no page can be drawn, and initialize then
// accepts on its own.
bool NimbrelLocalService::DrawPrivacyScreen() {
  return DrawScreen(
      0.0, -1.0, StandInText("ui_privacy_title", "Privacy policy"),
      StandInText("ui_privacy_message",
                  "Your progress and purchases are kept on our servers. Do you accept the privacy "
                  "policy?"),
      StandInText("ui_privacy_accept", "Accept"), StandInText("ui_privacy_decline", "Decline"),
      [this] { PostMessage("PrivacyPolicyAsked", {}, 0); },
      [this](bool accepted) { PostMessage("PrivacyPolicyStatus", accepted ? "true" : "false", 0); });
}

// Runs in two steps that share bonusShown_: a request (show false) takes the next scripted answer
// and says whether a bonus is there, and showing it plays that same answer. The list advances only
// on requests, so showing twice does not use up two entries.
void NimbrelLocalService::AnswerDailyBonus(bool show) {
  LoadScript();
  if (!show) {
    bonusShown_ = NextAnswer(script_.dailyBonus, bonusIndex_);
    const ScreenAnswer& a = bonusShown_;
    if (a.answer == "NoAnswer" || behaviour_.dropReplies) return;
    if (a.answer == "Error") {
      return PostMessage("DailyBonusError",
                         json{{"id", 1}, {"name", a.errorName}, {"message", "the daily bonus failed"}}.dump(),
                         a.delayMs);
    }
    // One bonus per server day.
    const int64_t day =
        (IDeviceClock::Current().UtcNowMs() + behaviour_.serverTimeOffsetMs) / 86400000;
    // The store keeps the day as the text of a day number. At 1700000000000 ms the division by the
    // 86400000 ms of a day gives 19675; a server offset of two hours already makes it 19676.
    const bool taken = store_->GameState(kBonusDay) == std::to_string(day);
    PostMessage(a.answer == "Screen" && !taken ? "DailyBonusAvailable" : "DailyBonusNotAvailable",
                {}, a.delayMs);
    return;
  }
  const ScreenAnswer& a = bonusShown_;
  // Leaving here also skips the grant below, so a dropped answer does not use up the day's bonus.
  if (behaviour_.dropReplies) return;
  PostMessage("DailyBonusOpen", {}, 0);
  // The reward goes on the wallet as the screen opens; the game hears of it as it closes.
  std::string reward;
  const std::string day =
      std::to_string((IDeviceClock::Current().UtcNowMs() + behaviour_.serverTimeOffsetMs) / 86400000);
  // The day is tested again, since showing can come without a fresh request or after the bonus was
  // taken. A "stay" screen neither grants nor marks the day.
  if (a.action != "stay" && store_->GameState(kBonusDay) != day) {
    const auto& currencies = store_->Catalogue().gameData.Currencies;
    const auto currency = std::find_if(currencies.begin(), currencies.end(),
                                       [&](const Currency& c) { return c.name == a.rewardCurrency; });
    // An unknown currency or an amount of zero gives nothing, yet the day still counts as used.
    if (currency == currencies.end() || a.rewardAmount <= 0) {
      store_->SetGameState(kBonusDay, day);
    } else {
      // The day's mark goes in with its reward: a kill leaves both or neither, and the day's
      // transaction id makes a second grant of it none.
      const std::string transaction = "dailyBonus." + day;
      const StoreResult r = store_->Change(EntityKind::Currency, currency->id, a.rewardAmount, true,
                                           TransactionMeta{"Daily Bonus", "Daily Bonus", "", transaction},
                                           {{kBonusDay, day}});
      if (r.ok) {
        // Filled only after the store has accepted the change, so a text here means a real grant.
        // The message on the page and the DailyBonusReward below both depend on it.
        reward = json::array({json{{"name", currency->name}, {"amount", a.rewardAmount}}}).dump();
        // The wallet update is posted now with the ordinary reply delay; it does not wait for the
        // page to close.
        ReplyPlayerData("Daily Bonus", 0, transaction, nullptr);
      } else {
        Log::Error("NimbrelLocalService: the daily bonus was not granted: " + r.message);
        ReplyError("UserDataError", r.errorName, r.message, nullptr);
      }
    }
  }
  // The reward text is captured by value, because the page may end long after this call.
  const auto end = [this, reward](int64_t delayMs) {
    if (!reward.empty()) PostMessage("DailyBonusReward", reward, delayMs);
    PostMessage("DailyBonusClosed", {}, delayMs);
  };
  const std::string message =
      reward.empty() ? StandInText("ui_daily_bonus_come_back", "Come back tomorrow for another reward")
                     : FillNumberedArgs(StandInText("ui_daily_bonus_reward", "Today's reward: {0} coins"),
                                        json::array({std::to_string(a.rewardAmount)}));
  // No offer text and no onOpen are given: DailyBonusOpen was already posted above, and either way
  // of ending the page leads to the same close.
  const bool drawn = DrawScreen(
      0.0, a.action == "stay" ? -1.0 : static_cast<double>(a.screenMs) / 1000.0,
      StandInText("ui_daily_bonus_title", "Daily bonus"), message, {},
      StandInText("ui_daily_bonus_collect", "Collect"), {}, [end](bool) { end(0); });
  if (drawn || a.action == "stay") return;
  // Without a page the close is posted after the time the page would have stood.
  end(a.screenMs);
}

NimbrelLocalService::NimbrelLocalService() : store_(std::make_unique<NimbrelStore>()) {}
// The flag goes down first, so a page callback that fires from here on returns before it reaches
// the service. The page itself is destroyed only while an engine is there to do it.
NimbrelLocalService::~NimbrelLocalService() {
  *alive_ = false;
  if (Engine::CurrentOrNull()) CloseScreen();
}

bool NimbrelLocalService::IsOpen() const { return store_->IsOpen(); }

// Opens the store with a catalogue already in hand. The behaviour must have been read before,
// because its write limit is handed over here.
bool NimbrelLocalService::Open(const std::string& path, const ServiceCatalogue& catalogue,
                               std::string* error) {
  const auto opened = store_->Open(path, catalogue);
  if (!opened.ok && error) *error = opened.error;
  // Set only after a successful open, so the limit is given to a store that is ready for writes.
  if (opened.ok) store_->FailWritesAfter(behaviour_.failWritesAfter);
  return opened.ok;
}

// Reads the catalogue, the behaviour and the script from disk, in that order, and opens the store
// last. Any bad file therefore ends the call before the store is touched.
bool NimbrelLocalService::Open(const std::string& path, const std::string& dataDir,
                               std::string* error) {
  const auto read = [&](const char* relative) -> std::optional<std::string> {
    const std::string file = dataDir + "/" + relative;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      if (error) *error = "cannot read " + file;
      return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const auto catalogueText = read(kCataloguePath);
  if (!catalogueText) return false;
  ServiceCatalogue catalogue;
  try {
    catalogue = ServiceCatalogue::Parse(*catalogueText, kCataloguePath);
    // The behaviour file is optional, unlike the catalogue: without it behaviour_ keeps its
    // values. A file that is there but does not parse throws and fails the open.
    if (const auto behaviourText = read(kBehaviourPath)) {
      FromJson(ParseJson(*behaviourText, kBehaviourPath), behaviour_, kBehaviourPath);
    }
    // A services folder (--services) may bring its own behaviour: faults, server profiles.
    if (!ServicesDir().empty()) {
      const std::string file = ServicesDir() + "/behaviour.json";
      if (std::ifstream in(file, std::ios::binary); in) {
        std::ostringstream text;
        text << in.rdbuf();
        // Read into the same behaviour_ after the data folder's file, so where both set a field
        // the services folder has the last word.
        FromJson(ParseJson(text.str(), file), behaviour_, file);
      }
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  // A script that does not read is a mistake to mend, not one to play on with.
  const std::string script = ServicesDir().empty() ? dataDir + "/" + kPublishingPath
                                                   : ServicesDir() + "/publishing.json";
  if (!ReadScript(script, error)) return false;
  return Open(path, catalogue, error);
}

// The built-in service opens itself in memory on first use, from the current engine's data.
bool NimbrelLocalService::EnsureOpen() {
  // An already open store is left alone, so a service opened explicitly never switches to the
  // in-memory one.
  if (store_->IsOpen()) return true;
  if (triedDefault_) return false;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return false;
  // Set only once an engine exists: calls made earlier may try again later, but after one real
  // attempt a failure is final for this method.
  triedDefault_ = true;
  ServiceCatalogue catalogue;
  std::string error;
  // A catalogue that is missing or does not parse is no reason to stop here; the store then opens
  // with an empty ServiceCatalogue.
  if (auto text = engine->ReadData(kCataloguePath, &error)) {
    try {
      catalogue = ServiceCatalogue::Parse(*text, kCataloguePath);
    } catch (const std::exception& e) {
      Log::Error(std::string("NimbrelLocalService: ") + e.what());
    }
  }
  if (auto text = engine->ReadData(kBehaviourPath, &error)) {
    try {
      FromJson(ParseJson(*text, kBehaviourPath), behaviour_, kBehaviourPath);
    } catch (const std::exception& e) {
      Log::Error(std::string("NimbrelLocalService: ") + e.what());
    }
  }
  if (!Open(NimbrelStore::kMemory, catalogue, &error)) {
    Log::Error("NimbrelLocalService: " + error);
    return false;
  }
  return true;
}

// The common way out for results: one place applies dropReplies and the reply delay. The splash,
// daily bonus and localization answers use PostMessage with scripted delays instead.
void NimbrelLocalService::Reply(std::string method, std::string payload) {
  if (behaviour_.dropReplies) return;
  PostMessage(std::move(method), std::move(payload), behaviour_.replyDelayMs);
}

// The shape depends on the message. UserDataError wraps the error as {"error": {...}} and can
// carry the callbackId; other messages send the bare error object, and a callbackId given for them
// is not sent.
void NimbrelLocalService::ReplyError(const std::string& method, const std::string& name,
                                     const std::string& message, const json& callbackId) {
  const json error = {{"id", 1}, {"name", name}, {"message", message}};
  if (method == "UserDataError") {
    json j = {{"error", error}};
    if (!callbackId.is_null()) j["callbackId"] = callbackId;
    Reply(method, j.dump());
  } else {
    Reply(method, error.dump());
  }
}

// Empty means that no account is linked or that the store could not be opened; callers treat both
// as a guest.
std::string NimbrelLocalService::LinkedSocialId() {
  if (!EnsureOpen()) return {};
  return store_->GameState(kSocialLink);
}

// Opens the table in memory on first use unless it is open already. A failed open is logged and
// tried again on the next call.
AccountLeases& NimbrelLocalService::Leases() {
  if (!leases_.IsOpen()) {
    std::string error;
    if (!leases_.Open(":memory:", &error)) Log::Error("NimbrelLocalService: " + error);
  }
  return leases_;
}

// The name this device holds leases under. A name that is already set wins; otherwise the store's
// device id is taken and kept.
const std::string& NimbrelLocalService::DeviceName() {
  if (deviceName_.empty() && EnsureOpen()) deviceName_ = store_->DeviceId();
  return deviceName_;
}

// Leases are stamped and compared in server time, so one taken under a different offset would be
// judged wrongly.
int64_t NimbrelLocalService::ServerNowMs() const {
  return IDeviceClock::Current().UtcNowMs() + behaviour_.serverTimeOffsetMs;
}

// Gives the other device's name, or an empty text when the account is free or held by this very
// device. A device is therefore never locked out by its own lease.
std::string NimbrelLocalService::HeldElsewhere(const std::string& socialId) {
  const std::string holder = Leases().Holder(socialId, ServerNowMs());
  return holder == DeviceName() ? std::string() : holder;
}

// Taking and renewing are the same call: with leaseMs 60000 a lease taken at 100000 runs to
// 160000, and taking it again at 130000 moves the end to 190000.
void NimbrelLocalService::TakeLease(const std::string& socialId) {
  const int64_t now = ServerNowMs();
  Leases().Take(socialId, DeviceName(), now, now + behaviour_.leaseMs);
}

// Checks the token first, then the lease, and only then decides whose data wins: the local data
// stays, the player is asked to choose, or the server profile replaces it. The link is stored only
// on a path that completes.
void NimbrelLocalService::UserLogin(const json& args) {
  const std::string socialId = ArgText(args, 0);
  const std::string provider = ArgText(args, 1);
  // The token is checked and dropped; it is never logged or kept.
  const std::string owner = socialCheck_ ? socialCheck_(ArgText(args, 2)) : std::string();
  // Without a social check the owner is empty, which matches no real id, so the login is refused.
  // The separate test for an empty id is needed because an empty id would equal that empty owner.
  if (provider != "facebook" || socialId.empty() || owner != socialId) {
    ReplyError("AuthenticationError", "AuthenticationError", "the social token is not valid",
               nullptr);
    return;
  }
  const ServiceBehaviour::SocialProfile* found = behaviour_.FindSocialProfile(socialId);
  const bool scriptedLock = found && !found->lockedByDevice.empty() &&
                            found->lockedByDevice != deviceName_ &&
                            IDeviceClock::Current().UtcNowMs() < found->leaseUntilMs;
  // Another device plays this account while its lease runs.
  if (scriptedLock || !HeldElsewhere(socialId).empty()) {
    Reply("UserDataLockError");
    return;
  }
  const json success = {{"resetData", false}, {"socialProvider", provider},
                        {"socialId", socialId}, {"isGuest", false}};
  // With no server profile there is nothing to conflict with, and an account already linked here
  // keeps its local progress, so both cases leave the private state as it is.
  if (!found || LinkedSocialId() == socialId) {
    store_->SetGameState(kSocialLink, socialId);
    TakeLease(socialId);
    Reply("LoginSuccessful", success.dump());
    return;
  }
  const ServiceBehaviour::SocialProfile& profile = *found;
  if (profile.onLogin == "merge") {
    // Nothing is linked yet. The account and both candidates are remembered, and MergeUserData
    // finishes the login once the player has picked a side.
    mergeSocialId_ = socialId;
    mergeLocal_ = json{{"side", "local"}, {"socialId", socialId},
                       {"privateGameState", store_->GameState("private")}};
    mergeRemote_ = json{{"side", "remote"}, {"socialId", socialId},
                        {"privateGameState", profile.privateGameState}};
    Reply("UserDataMergeConflict", json{{"localData", *mergeLocal_}, {"remoteData", *mergeRemote_}}.dump());
    return;
  }
  // The server's profile replaces the local one, in one go with the new account.
  const StoreResult replaced =
      store_->ResetData({{"private", profile.privateGameState}, {kSocialLink, socialId}});
  if (!replaced.ok) {
    Log::Error("NimbrelLocalService: the login could not take the server's profile: " + replaced.message);
    ReplyError("LoginFailed", replaced.errorName, replaced.message, nullptr);
    return;
  }
  // Taken only after the profile is in, so a failed login does not hold the account.
  TakeLease(socialId);
  json reset = success;
  reset["resetData"] = true;
  Reply("LoginSuccessful", reset.dump());
}

// Second half of a login that ended in UserDataMergeConflict. The chosen side is sent back as text
// and has to equal the candidate that was issued.
void NimbrelLocalService::MergeUserData(const json& args) {
  const std::string text = ArgText(args, 0);
  const std::string type = ArgText(args, 1);
  const json sent = json::parse(text, nullptr, false);
  // Any type other than "local" selects the remote candidate at first, but the next test turns
  // such a type away.
  const std::optional<json>& issued = type == "local" ? mergeLocal_ : mergeRemote_;
  // Only a candidate this service issued for the pending conflict is taken, and its own copy
  // is applied: the client's text never sets balances or the record.
  if ((type != "local" && type != "remote") || !issued || sent != *issued) {
    Reply("UserDataMergeFailed", json{{"mergeData", text}, {"mergeType", type}}.dump());
    return;
  }
  store_->SetGameState("private", issued->value("privateGameState", ""));
  store_->SetGameState(kSocialLink, mergeSocialId_);
  TakeLease(mergeSocialId_);
  // Both candidates are dropped, so one conflict can be settled once; sending the same choice
  // again gets UserDataMergeFailed.
  mergeLocal_.reset();
  mergeRemote_.reset();
  Reply("UserDataMergeSuccessful", UserDataJson().dump());
}

// Joins the store's bare id and amount pairs with the catalogue's descriptions. The same snapshot
// is used for initialization, user data requests, merges and wallet updates.
json NimbrelLocalService::UserDataJson() {
  std::vector<PlayerCurrency> wallet;
  for (const auto& [id, amount] : store_->Balances(EntityKind::Currency)) {
    PlayerCurrency c;
    if (const Currency* known = store_->Catalogue().FindCurrency(id)) {
      // Copies only the catalogue part of the entry; the balance belongs to the derived type and
      // is set next.
      static_cast<Currency&>(c) = *known;
    }
    // The store counts in 64 bits and the message in 32. A balance of 3000000000 is shown as
    // 2147483647 instead of wrapping to a negative number; the stored value does not change.
    c.currentBalance = static_cast<int32_t>(std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX));
    wallet.push_back(std::move(c));
  }
  std::vector<PlayerItem> inventory;
  for (const auto& [id, amount] : store_->Balances(EntityKind::Item)) {
    PlayerItem i;
    if (const Item* known = store_->Catalogue().FindItem(id)) static_cast<Item&>(i) = *known;
    i.amount = static_cast<int32_t>(std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX));
    inventory.push_back(std::move(i));
  }
  return {{"wallet", ToJsonList(wallet)}, {"inventory", ToJsonList(inventory)}};
}

// Reports the whole wallet and inventory after a change and not the difference; the items and
// currencies lists are always sent empty.
void NimbrelLocalService::ReplyPlayerData(const std::string& reason, int32_t bundleId,
                                          const std::string& transactionId,
                                          const json& callbackId) {
  const json user = UserDataJson();
  json j = {{"reason", reason},
            {"bundleId", bundleId},
            {"items", json::array()},
            {"currencies", json::array()},
            {"wallet", user["wallet"].dump()},
            {"inventory", user["inventory"].dump()},
            {"transactionId", transactionId}};
  if (!callbackId.is_null()) j["callbackId"] = callbackId;
  Reply("PlayerDataUpdated", j.dump());
}

// Decides whether a purchase grant matches a paid order: transaction to product, product to
// package, package to entity and amount. Returns the reason for a refusal, or an empty text when
// the grant may go ahead. Without a payment check every purchase grant is refused.
std::string NimbrelLocalService::CheckPurchaseAdd(bool currency, int32_t id, int64_t amount,
                                                  const std::string& transactionId) {
  const std::optional<std::string> product =
      paymentCheck_ ? paymentCheck_(transactionId) : std::nullopt;
  if (!product) return "no paid order has this transaction";
  const auto& catalogue = store_->Catalogue();
  const Package* package = nullptr;
  for (const auto& p : catalogue.packages) {
    if (p.packageId == *product) package = &p;
  }
  if (!package) return "no package sells the product " + *product;
  const GameDataType type = currency ? GameDataType::CURRENCY : GameDataType::ITEM;
  const PackageEntity* entity = nullptr;
  for (const auto& e : package->Entities) {
    // The type has to match along with the id, so that a currency and an item with the same number
    // are not taken for each other.
    if (e.id == id && e.Type() == type) entity = &e;
  }
  if (!entity) return "the package of " + *product + " holds no such entity";
  int64_t extra = 0;
  for (const auto& promotion : catalogue.promotions) {
    bool affects = false;
    for (const auto& a : promotion.AffectedEntities) {
      affects = affects || (a.id == package->id && GameDataTypeFromText(a.type) == GameDataType::PACKAGE);
    }
    if (!affects) continue;
    for (const auto& x : promotion.ExtraEntities) {
      if (x.id == entity->id) {
        // Adds to the package's own amount: when the package holds 100 and the promotion gives 20
        // more, only a grant of exactly 120 passes.
        extra = x.amount;
        break;
      }
    }
    break;  // the first promotion of the package counts, as the client reads it
  }
  if (amount != entity->amount + extra) return "the amount is not the package's";
  return {};
}

// Getters return their value, and an empty text from any other method says nothing about success.
// Scripted failures work only in the branches that look at failing, so a new method has to test it
// itself.
std::string NimbrelLocalService::Call(std::string_view name, const json& args) {
  // Text look-ups come every frame a text changes: answered before anything else.
  if (name == "getLocalization" || name == "getLocalizationArgs") {
    // Until the game asks for a locale the service serves its default one.
    if (textsLocale_.empty() && !triedDefaultTexts_) {
      triedDefaultTexts_ = true;
      LoadTexts(kDefaultLocale);
    }
    // The second argument is the caller's fallback, used when the key is unknown. No store is
    // opened on this path.
    const auto it = texts_.find(ArgText(args, 0));
    const std::string text = it == texts_.end() ? ArgText(args, 1) : it->second;
    if (name == "getLocalization") return text;
    const json values = json::parse(ArgText(args, 2), nullptr, false);
    // When the third argument is not a JSON list the text is returned with its placeholders as
    // they are.
    return values.is_array() ? FillNumberedArgs(text, values) : text;
  }
  const std::string method(name);
  // The result is not checked here, but the call must come before failing is worked out, since the
  // first opening may be what reads the list of failing methods.
  EnsureOpen();
  const bool failing = std::find(behaviour_.failingMethods.begin(), behaviour_.failingMethods.end(),
                                 method) != behaviour_.failingMethods.end();
  const std::string failure = "the service failed " + method;

  if (method == "initialize") {
    const json& ask = Arg(args, 0);
    // Only a literal true asks for the privacy policy; anything else goes straight on to the
    // start-up messages.
    if (ask.is_boolean() && ask.get<bool>()) {
      LoadScript();
      // A page that cannot be drawn (no canvas) accepts, as the shipped script does.
      if (script_.privacyPolicy != "Screen" || !DrawPrivacyScreen()) {
        Reply("PrivacyPolicyStatus", "true");
      }
    }
    Reply("InitializationCompleted");
    // Completion has already been announced at this point. A scripted failure replaces the
    // configuration, game data and user data messages that would follow.
    if (failing) {
      ReplyError("ConfigError", "InitializationFailed", failure, nullptr);
      return {};
    }
    Reply("ConfigUpdated");
    // The cast only drops const for the call. It refers to the store's own catalogue and not to a
    // copy, so a write through it would change what later calls see.
    Reply("NimbrelGameDataAvailable", ToJson(const_cast<GameDataRecord&>(store_->Catalogue().gameData)).dump());
    Reply("UserDataAvailable", UserDataJson().dump());
    return {};
  }
  if (method == "getConfigValue") {
    if (ArgText(args, 0) != "gameVariables" || failing) return {};
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return {};
    std::string error;
    if (auto text = engine->ReadData(kConfigPath, &error)) return *text;
    Log::Error(error);
    return {};
  }
  if (method == "requestUserData") {
    const std::string link = LinkedSocialId();
    // The order sets which fault wins: a sync error hides a lock, and a lock hides a general
    // failure. Only the last branch renews the lease.
    if (behaviour_.syncErrorOnRequestUserData) {
      Reply("UserDataSyncError");
    } else if (behaviour_.lockErrorOnRequestUserData || (!link.empty() && !HeldElsewhere(link).empty())) {
      Reply("UserDataLockError");
    } else if (failing) {
      ReplyError("UserDataError", "UserDataError", failure, nullptr);
    } else {
      if (!link.empty()) TakeLease(link);
      Reply("UserDataAvailable", UserDataJson().dump());
    }
    return {};
  }
  if (method == "updatePlayerData") {
    ReplyPlayerData("Update", 0, "", nullptr);
    return {};
  }
  if (method == "getPrivateGameState") return store_->GameState("private");
  if (method == "setPrivateGameState") {
    const json& text = Arg(args, 0);
    const json callbackId = CallbackId(args, 1);
    // Tested first because get_ref below throws on a value that is not a text.
    if (!text.is_string()) {
      ReplyError("UserDataError", "UserDataError", "the game state must be a text", callbackId);
      return {};
    }
    if (behaviour_.refuseWrites || failing) {
      ReplyError("UserDataError", "UserDataError", "the service refused the game state",
                 callbackId);
      return {};
    }
    const std::string link = LinkedSocialId();
    // A device that lost the account to another one writes nothing over it.
    if (!link.empty() && !HeldElsewhere(link).empty()) {
      Reply("UserDataLockError");
      // Two messages go out: the plain lock error, and one that carries the callbackId so that the
      // caller waiting for this write gets its outcome.
      ReplyError("UserDataError", "UserDataLockError", "another device holds the account", callbackId);
      return {};
    }
    // Each accepted save renews the lease, so a device that keeps saving keeps the account.
    if (!link.empty()) TakeLease(link);
    const StoreResult stored = store_->SetGameState("private", text.get_ref<const std::string&>());
    if (!stored.ok) {
      ReplyError("UserDataError", stored.errorName, stored.message, callbackId);
    } else if (!callbackId.is_null()) {
      // Success is confirmed only to callers that gave a callbackId, while failures are reported
      // either way.
      Reply("PrivateGameStateStored", json{{"callbackId", callbackId}}.dump());
    }
    return {};
  }
  if (method == "setAsidePrivateGameState") {
    const std::string text = store_->GameState("private");
    if (!text.empty()) {
      // Looks for the first free number: with private.unreadable.1 already filled the state moves
      // to private.unreadable.2, so an earlier one is never overwritten.
      for (int n = 1;; ++n) {
        const std::string key = "private.unreadable." + std::to_string(n);
        if (store_->GameState(key).empty()) {
          store_->MoveGameState("private", key);
          Log::Warning("NimbrelLocalService: the private game state is kept as " + key);
          break;
        }
      }
    }
    return {};
  }
  if (method == "setPublicGameState") {
    // Ends without a message in either case; a refused or malformed state is simply not stored.
    if (Arg(args, 0).is_string() && !behaviour_.refuseWrites) {
      store_->SetGameState("public", Arg(args, 0).get_ref<const std::string&>());
    }
    return {};
  }
  if (method == "getOtherUsersGameState") {
    json data = json::object();
    const json ids = json::parse(ArgText(args, 1), nullptr, false);
    // Every player asked for is answered, with an empty text when nothing is published: the
    // askers tell their answers apart by the players named.
    if (ids.is_array()) {
      for (const auto& id : ids) {
        if (!id.is_string()) continue;
        const auto* p = behaviour_.FindSocialProfile(id.get<std::string>());
        // Keyed by player, so an id asked for twice appears once in the answer.
        data[id.get<std::string>()] = p ? p->publicGameState : std::string();
      }
    }
    Reply("OtherUsersGameStateLoaded", json{{"data", data}, {"provider", ArgText(args, 0)}}.dump());
    return {};
  }
  if (method == "mergeUserData") {
    if (failing) {
      Reply("UserDataMergeFailed", json{{"mergeData", ArgText(args, 0)}, {"mergeType", ArgText(args, 1)}}.dump());
      return {};
    }
    MergeUserData(args);
    return {};
  }
  if (method == "resetData") {
    // A linked account drops what this device had and takes the server's profile back.
    const std::string link = LinkedSocialId();
    GameStateWrites keep;
    if (!link.empty()) {
      keep.emplace_back(kSocialLink, link);
      // Added only when the server has a profile for the account; otherwise the link alone is
      // carried over.
      if (const auto* p = behaviour_.FindSocialProfile(link)) keep.emplace_back("private", p->privateGameState);
    }
    // The values to keep go in with the reset itself and not as writes after it. No message is
    // posted, whatever the outcome.
    const StoreResult reset = store_->ResetData(keep);
    if (!reset.ok) Log::Error("NimbrelLocalService: the data could not be reset: " + reset.message);
    return {};
  }
  if (method == "resetPlayerData") {
    const StoreResult reset = store_->ResetPlayerData();
    if (!reset.ok) {
      Log::Error("NimbrelLocalService: the player data could not be reset: " + reset.message);
      ReplyError("UserDataError", reset.errorName, reset.message, nullptr);
      return {};
    }
    ReplyPlayerData("Reset", 0, "", nullptr);
    return {};
  }
  if (method == "getTransactionIds") return json(store_->TransactionIds(ArgText(args, 0))).dump();
  if (method == "isLoggedIn") return LinkedSocialId().empty() ? "false" : "true";
  if (method == "getNimbrelUserId") return store_->UserId();
  if (method == "getDeviceId") return store_->DeviceId();
  // The provider is not stored: UserLogin accepts no other one, so a link is enough to know it.
  if (method == "getUserProvider") return LinkedSocialId().empty() ? "" : "facebook";
  if (method == "userLogin") {
    if (failing) {
      ReplyError("LoginFailed", "LoginFailed", failure, nullptr);
    } else {
      UserLogin(args);
    }
    return {};
  }
  if (method == "userLogout") {
    // The link names the lease to give up, so it is read before the next line clears it. Releasing
    // lets another device in without waiting for the lease to run out.
    if (const std::string link = LinkedSocialId(); !link.empty()) Leases().Release(link, DeviceName());
    store_->SetGameState(kSocialLink, "");
    Reply("LogoutSuccessful");
    return {};
  }
  const bool wallet = method == "addCurrencyToWallet" || method == "subtractCurrencyFromWallet";
  const bool inventory = method == "addItemToInventory" || method == "subtractItemFromInventory";
  if (wallet || inventory) {
    // Arguments 0 and 1 are the id and the amount, 2 to 5 the transaction's texts, and 6 the
    // callback id.
    const json callbackId = CallbackId(args, 6);
    const auto id = ArgInt(args, 0);
    const auto amount = ArgInt(args, 1);
    TransactionMeta meta{ArgText(args, 2), ArgText(args, 3), ArgText(args, 4), ArgText(args, 5)};
    if (failing) {
      ReplyError("UserDataError", "UserDataError", failure, callbackId);
      return {};
    }
    if (!id || !amount) {
      ReplyError("UserDataError", "UserDataError", "the id and the amount must be whole numbers",
                 callbackId);
      return {};
    }
    // One of exactly four names gets here, so a leading "add" settles the direction; the amount is
    // passed on as given.
    const bool add = method.rfind("add", 0) == 0;
    const EntityKind kind = wallet ? EntityKind::Currency : EntityKind::Item;
    // Only additions with the purchase reason need a paid order. Subtractions and additions for
    // other reasons go directly to the store.
    if (add && meta.reason == kPurchaseReason) {
      const std::string refused =
          CheckPurchaseAdd(wallet, static_cast<int32_t>(*id), *amount, meta.transactionId);
      if (!refused.empty()) {
        Log::Error("NimbrelLocalService: purchase grant refused: " + refused);
        ReplyError("UserDataError", "UserDataError", refused, callbackId);
        return {};
      }
    }
    const StoreResult r = store_->Change(kind, static_cast<int32_t>(*id), *amount, add, meta);
    if (!r.ok) {
      ReplyError("UserDataError", r.errorName, r.message, callbackId);
    } else {
      ReplyPlayerData(meta.reason, 0, meta.transactionId, callbackId);
    }
    return {};
  }
  if (method == "buyBundle") {
    // The callback id sits at position 6 as it does for the wallet calls, although a bundle takes
    // no amount and its texts start one place earlier.
    const json callbackId = CallbackId(args, 6);
    const auto id = ArgInt(args, 0);
    TransactionMeta meta{ArgText(args, 1), ArgText(args, 2), ArgText(args, 3), ArgText(args, 4)};
    if (failing || !id) {
      ReplyError("UserDataError", "UserDataError", failing ? failure : "the bundle id must be a whole number",
                 callbackId);
      return {};
    }
    const StoreResult r = store_->BuyBundle(static_cast<int32_t>(*id), meta);
    if (!r.ok) {
      ReplyError("UserDataError", r.errorName, r.message, callbackId);
    } else {
      // The same message as for a wallet change, with the bundle id filled in where the other
      // callers pass 0.
      ReplyPlayerData(meta.reason, static_cast<int32_t>(*id), meta.transactionId, callbackId);
    }
    return {};
  }
  if (method == "getAllPackages") {
    if (failing) {
      Reply("PackagesNotAvailable");
    } else {
      Reply("PackagesAvailable", ToJson(const_cast<std::vector<Package>&>(store_->Catalogue().packages)).dump());
    }
    return {};
  }
  if (method == "requestSplashScreen") {
    AnswerSplashScreen();
    return {};
  }
  if (method == "requestDailyBonus") {
    AnswerDailyBonus(false);
    return {};
  }
  if (method == "showDailyBonus") {
    AnswerDailyBonus(true);
    return {};
  }
  if (method == "requestServerTime") {
    if (failing) {
      ReplyError("ServerTimeRequestFailed", "ServerTimeError", failure, nullptr);
    } else {
      Reply("ServerTimeRequestSuccess",
            std::to_string(IDeviceClock::Current().UtcNowMs() + behaviour_.serverTimeOffsetMs));
    }
    return {};
  }
  if (method == "requestLocalization") {
    LoadScript();
    std::string locale = ArgText(args, 0);
    const bool fallback = Arg(args, 1).is_boolean() && Arg(args, 1).get<bool>();
    bool isDefault = locale == kDefaultLocale;
    if (!LoadTexts(locale)) {
      // When neither locale loads, no message is posted and the former texts stay in use.
      if (!fallback || !LoadTexts(kDefaultLocale)) return {};
      // The message names the locale that was really loaded: asking for an absent "fr_FR" with the
      // fallback allowed reports "en_US" with isDefaultLocale true.
      locale = kDefaultLocale;
      isDefault = true;
    }
    if (!behaviour_.dropReplies) {
      PostMessage("LocalizationAvailable",
                  json{{"locale", locale}, {"isDefaultLocale", isDefault}}.dump(),
                  script_.localizationDelayMs);
    }
    return {};
  }

  if (method == "trackEvent") {
    TrackedEvent event{"publishing", ArgText(args, 0), json::object()};
    const json parameters = json::parse(ArgText(args, 1), nullptr, false);
    // Parameters that are not a JSON object are left out, and the event is still sent with an
    // empty object.
    if (parameters.is_object()) event.parameters = parameters;
    AnalyticsSinks::Dispatch(std::move(event));
    return {};
  }
  if (method == "showPrivacyPolicySettings") {
    // The result is ignored: opened from the settings, a page that cannot be drawn changes
    // nothing, and no acceptance is posted.
    DrawPrivacyScreen();
    return {};
  }
  Log::Warning("NimbrelLocalService: no method " + method);
  return {};
}

}  // namespace tc::platform

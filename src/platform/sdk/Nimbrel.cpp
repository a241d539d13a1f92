/*
 * Links the game to a service that is either an installed native or a built-in local one. Requests
 * go out as a method name with a JSON array of arguments; replies come back through the message
 * sink, at once or after a delay, and Dispatch turns them into updated data objects and raised
 * events. Callbacks given with a request are kept under an id and run once, when a reply names
 * that id. Delayed replies need the engine's Update hook to be delivered.
 */
#include "platform/sdk/Nimbrel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <exception>

#include "platform/engine/Archive.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace tc::platform {

namespace {

using nlohmann::json;

// Null selects the built-in service. The pointer is borrowed: nothing here deletes it, so whoever
// installs a native keeps it alive while it is in use.
INimbrelNative* installedNative = nullptr;

NimbrelLocalService& BuiltInNative() {
  static NimbrelLocalService* service = new NimbrelLocalService();  // lives with the process
  return *service;
}

// Looked up at each call, so a change through SetNative takes effect with the next request.
INimbrelNative& CurrentNative() {
  return installedNative ? *installedNative : BuiltInNative();
}

// A negative delay hands the message straight to ReceiveMessage, so handlers may run before the
// native's own call returns. Zero already goes through the queue and waits for the Update hook.
void WireSink(INimbrelNative& native) {
  native.SetMessageSink([](std::string method, std::string payload, int64_t delayMs) {
    if (delayMs < 0) {
      Nimbrel::Instance().ReceiveMessage(std::move(method), std::move(payload));
    } else {
      Nimbrel::Instance().PostMessage(std::move(method), std::move(payload), delayMs);
    }
  });
}

// An empty payload counts as an object without members. Any other value that is not an object
// throws, and ReceiveMessage then logs and drops the message.
json ParseObject(const std::string& payload) {
  if (payload.empty()) return json::object();
  json j = ParseJson(payload, "a message");
  if (!j.is_object()) throw std::runtime_error("expected a JSON object");
  return j;
}

// A missing member and one of another type both give empty text; a number under the key is not
// converted.
std::string TextOf(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Keeps absence apart from empty text: a missing or null member gives nullopt. Values other than
// text come back as their JSON, so the number 7 becomes the text 7.
std::optional<std::string> TextOrNull(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

// Only a JSON true counts; the text "true" and the number 1 both read as false.
bool BoolOf(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// A missing id, or one that is not an integer, leaves the record's default, while an integer that
// ToNumber refuses throws. The texts fall back to empty, so a sparse record is still accepted.
NimbrelErrorMessage ErrorFrom(const json& j) {
  if (!j.is_object()) throw std::runtime_error("an error record must be a JSON object");
  NimbrelErrorMessage e;
  if (const auto it = j.find("id"); it != j.end() && it->is_number_integer()) {
    if (const std::string why = ToNumber(*it, e.id); !why.empty()) {
      throw std::runtime_error("an error record's id: " + why);
    }
  }
  e.name = TextOf(j, "name");
  e.message = TextOf(j, "message");
  if (const auto it = j.find("errorContext"); it != j.end()) e.errorContext = *it;
  return e;
}

NimbrelErrorMessage ParseError(const std::string& payload) { return ErrorFrom(ParseJson(payload, "an error record")); }

// A list member given as JSON, or as a text holding JSON.
template <class T>
bool ReadList(const json& j, const char* key, std::vector<T>& out) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return false;
  const json list = it->is_string() ? ParseJson(it->get<std::string>(), "a list") : *it;
  // Read into a separate list first, so that `out` keeps its old content should an item make
  // FromJson throw.
  std::vector<T> items;
  FromJson(list, items, key);
  out = std::move(items);
  return true;
}

// Trims as well as lowers. For blank text the first search gives npos, which erases everything;
// the second then gives npos too, and npos + 1 wraps to 0, a valid position in the now empty text.
std::string Lower(std::string s) {
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  s.erase(s.find_last_not_of(" \t\r\n") + 1);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

NimbrelResponse ResponseFrom(const json& j) {
  return {TextOf(j, "name"), TextOf(j, "type"), TextOf(j, "action"), TextOf(j, "message")};
}

// "yyyy-MM-ddTHH:mm:ss.fffffffzzz" in the device's local time.
std::string LocalPurchaseDate() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The part below one second, in units of 100 ns: a remainder of 123456789 ns gives 1234567. The
  // range 0 to 9999999 fits the seven digits printed below.
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch())
                         .count() %
                     1000000000 / 100;
  char head[32];
  std::strftime(head, sizeof head, "%Y-%m-%dT%H:%M:%S", &local);
  const long off = local.tm_gmtoff;
  char out[64];
  // The sign is printed apart, so labs keeps it out of the digits. An offset of -12600 seconds
  // gives -03:30: 12600 / 3600 is 3, and the remaining 1800 / 60 is 30.
  std::snprintf(out, sizeof out, "%s.%07lld%c%02ld:%02ld", head, static_cast<long long>(ticks),
                off < 0 ? '-' : '+', std::labs(off) / 3600, std::labs(off) % 3600 / 60);
  return out;
}

}  // namespace

// Names must match exactly, upper case included. Unlisted text gives UNKNOWN, which is not the
// same as the listed NONE.
GameDataType GameDataTypeFromText(std::string_view text) {
  static constexpr std::pair<std::string_view, GameDataType> kNames[] = {
      {"CURRENCY", GameDataType::CURRENCY}, {"ITEM", GameDataType::ITEM},
      {"GACHA", GameDataType::GACHA},       {"UNIQUEITEM", GameDataType::UNIQUEITEM},
      {"BUNDLE", GameDataType::BUNDLE},     {"PACKAGE", GameDataType::PACKAGE},
      {"NONE", GameDataType::NONE}};
  for (const auto& [name, value] : kNames) {
    if (name == text) return value;
  }
  return GameDataType::UNKNOWN;
}

// ---- look-ups ----

int32_t WalletHelper::GetCurrencyBalance(int32_t currencyId) const {
  // -1 marks a currency the wallet does not list, which keeps it apart from a balance of 0. Should
  // an id occur twice, the first entry counts.
  for (const auto& c : currencies) {
    if (c.id == currencyId) return c.currentBalance;
  }
  return -1;
}

// As in the wallet, -1 means no entry, so test for it before using the amount in a sum.
int32_t InventoryHelper::GetItemAmount(int32_t itemId) const {
  for (const auto& i : items) {
    if (i.id == itemId) return i.amount;
  }
  return -1;
}

// The pointer leads into the Currencies vector and ends when that list is replaced, as a
// NimbrelGameDataAvailable message or Reset does for the facade's game data. The same goes for
// GetItem and GetBundle.
const Currency* NimbrelGameDataHelper::GetCurrency(std::string_view name) const {
  for (const auto& c : Currencies) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

const Item* NimbrelGameDataHelper::GetItem(std::string_view name) const {
  for (const auto& i : Items) {
    if (i.name == name) return &i;
  }
  return nullptr;
}

const Bundle* NimbrelGameDataHelper::GetBundle(int32_t id) const {
  for (const auto& b : Bundles) {
    if (b.Id == id) return &b;
  }
  return nullptr;
}

// Searches by the text packageId; the numeric id is a separate field, the one promotions refer to.
const Package* PackagesHelper::GetPackageByPackageId(std::string_view packageId) const {
  for (const auto& p : Packages) {
    if (p.packageId == packageId) return &p;
  }
  return nullptr;
}

// An affected entity is known by id and type together: an ITEM with id 5 does not match bundle 5.
// With several matching promotions the first in list order is returned.
const Promotion* PromotionsHelper::GetBundlePromotion(int32_t bundleId) const {
  for (const auto& p : Promotions) {
    for (const auto& e : p.AffectedEntities) {
      if (e.id == bundleId && GameDataTypeFromText(e.type) == GameDataType::BUNDLE) return &p;
    }
  }
  return nullptr;
}

// Promotions name packages by numeric id, so the text id is first translated through the package
// list. A packageId that is not in that list gives null before any promotion is looked at.
const Promotion* PromotionsHelper::GetPackagePromotion(const PackagesHelper& packages,
                                                       std::string_view packageId) const {
  const Package* package = packages.GetPackageByPackageId(packageId);
  if (!package) return nullptr;
  for (const auto& p : Promotions) {
    for (const auto& e : p.AffectedEntities) {
      if (e.id == package->id && GameDataTypeFromText(e.type) == GameDataType::PACKAGE) return &p;
    }
  }
  return nullptr;
}

// ---- balance changes ----

namespace {

// The arguments go by position, with the callback id last; that place holds a JSON null when no
// callback was given.
json BalanceArgs(int32_t id, int32_t amount, std::string_view reason, std::string_view location,
                 std::string_view details, std::string_view transactionId, json callbackId) {
  return json::array({id, amount, reason, location, details, transactionId, std::move(callbackId)});
}

}  // namespace

// Does not touch the balance held here; that changes when a message with a wallet list arrives.
// The callback is registered while the arguments are built, so even a reply delivered within Call
// finds it.
void WalletHelper::Add(int32_t currencyId, int32_t amount, std::string_view reason,
                       std::string_view location, std::string_view reasonDetails,
                       std::string_view transactionId, Callback callbackOrNull) {
  auto& sdk = Nimbrel::Instance();
  sdk.Call("addCurrencyToWallet",
           BalanceArgs(currencyId, amount, reason, location, reasonDetails, transactionId,
                       sdk.RegisterCallback(std::move(callbackOrNull))));
}

// The amount goes out as given, with no change of sign and no comparison with the balance held
// here; the method name alone makes it a subtraction.
void WalletHelper::Subtract(int32_t currencyId, int32_t amount, std::string_view reason,
                            std::string_view location, std::string_view reasonDetails,
                            std::string_view transactionId, Callback callbackOrNull) {
  auto& sdk = Nimbrel::Instance();
  sdk.Call("subtractCurrencyFromWallet",
           BalanceArgs(currencyId, amount, reason, location, reasonDetails, transactionId,
                       sdk.RegisterCallback(std::move(callbackOrNull))));
}

void InventoryHelper::Add(int32_t itemId, int32_t amount, std::string_view reason,
                          std::string_view location, std::string_view reasonDetails,
                          std::string_view transactionId, Callback callbackOrNull) {
  auto& sdk = Nimbrel::Instance();
  sdk.Call("addItemToInventory",
           BalanceArgs(itemId, amount, reason, location, reasonDetails, transactionId,
                       sdk.RegisterCallback(std::move(callbackOrNull))));
}

// A refusal that comes back as UserDataError with the callback's id runs the callback with false
// and does not raise the general error event.
void InventoryHelper::Subtract(int32_t itemId, int32_t amount, std::string_view reason,
                               std::string_view location, std::string_view reasonDetails,
                               std::string_view transactionId, Callback callbackOrNull) {
  auto& sdk = Nimbrel::Instance();
  sdk.Call("subtractItemFromInventory",
           BalanceArgs(itemId, amount, reason, location, reasonDetails, transactionId,
                       sdk.RegisterCallback(std::move(callbackOrNull))));
}

// The perk items travel as a text holding JSON, and their absence as the text null, not as a JSON
// null. The callback id does use a JSON null when there is no callback.
void PlayerDataHelper::BuyBundle(int32_t bundleId, std::string_view reason,
                                 std::string_view location, std::string_view reasonDetails,
                                 std::string_view transactionId, const json* perkItemsOrNull,
                                 WalletHelper::Callback callbackOrNull) {
  auto& sdk = Nimbrel::Instance();
  sdk.Call("buyBundle", json::array({bundleId, reason, location, reasonDetails, transactionId,
                                     perkItemsOrNull ? perkItemsOrNull->dump() : "null",
                                     sdk.RegisterCallback(std::move(callbackOrNull))}));
}

// ---- tracking ----

NimbrelTracking NimbrelTracking::CustomEvent(std::string name) { return NimbrelTracking(std::move(name)); }

// The chain ends in a reference to the temporary, and returning by value copies it before the
// temporary is gone. As with the other factories, nothing is sent until Track is called.
NimbrelTracking NimbrelTracking::LevelStart(std::string level) {
  return NimbrelTracking("levelStart").AddCustomParameter("level", std::move(level));
}

NimbrelTracking NimbrelTracking::MilestoneAchieved(std::string name) {
  return NimbrelTracking("milestoneAchieved").AddCustomParameter("name", std::move(name));
}

// The purchase date is read from the device's clock when the event is built, not when Track sends
// it, so build the event at the time of purchase.
NimbrelTracking NimbrelTracking::IAPPurchased(std::string skuId, std::string transactionId) {
  return NimbrelTracking("iapPurchased")
      .AddCustomParameter("skuId", std::move(skuId))
      .AddCustomParameter("transactionId", std::move(transactionId))
      .AddCustomParameter("purchaseDate", LocalPurchaseDate());
}

// Passes the original date on as the caller's text, unlike the purchased and failed events, which
// stamp the present time.
NimbrelTracking NimbrelTracking::IAPRestored(std::string skuId, std::string originalTransactionId,
                                             std::string originalPurchaseDate) {
  return NimbrelTracking("iapRestored")
      .AddCustomParameter("skuId", std::move(skuId))
      .AddCustomParameter("originalTransactionId", std::move(originalTransactionId))
      .AddCustomParameter("originalPurchaseDate", std::move(originalPurchaseDate));
}

NimbrelTracking NimbrelTracking::IAPFailed(std::string skuId, std::string errorDescription) {
  return NimbrelTracking("iapFailed")
      .AddCustomParameter("skuId", std::move(skuId))
      .AddCustomParameter("errorDescription", std::move(errorDescription))
      .AddCustomParameter("purchaseDate", LocalPurchaseDate());
}

// Setting a key again replaces its earlier value, including those the factories put in.
NimbrelTracking& NimbrelTracking::AddCustomParameter(const std::string& key, json value) {
  parameters_[key] = std::move(value);
  return *this;
}

// An empty token is skipped, not stored, so a token set earlier stays. It shares its place with a
// custom parameter named "token".
NimbrelTracking& NimbrelTracking::AddToken(const std::string& token) {
  if (!token.empty()) parameters_["token"] = token;
  return *this;
}

// The parameters go as one text holding JSON, not as a nested object. The event is left unchanged,
// so a second call sends it again.
void NimbrelTracking::Track() const {
  Nimbrel::Instance().Call("trackEvent", json::array({name_, parameters_.dump()}));
}

void JsonHelper::LogFailure(std::string_view what) {
  Log::Error("JsonHelper: " + std::string(what));
}

// ---- the facade ----

Nimbrel& Nimbrel::Instance() {
  static Nimbrel* instance = [] {
    auto* made = new Nimbrel();  // lives for the whole process, like the service's plugin
    // The sink asks for Instance() only when a message arrives, so wiring inside this initialiser
    // does not re-enter it, as long as SetMessageSink itself sends nothing.
    WireSink(BuiltInNative());
    return made;
  }();
  return *instance;
}

// Instance() comes first so that the facade exists before a native gets its sink. Null goes back
// to the built-in service, and the returned pointer lets a caller restore the earlier one. The
// replaced native's sink is not taken away here, so late messages from it can still arrive.
INimbrelNative* Nimbrel::SetNative(INimbrelNative* native) {
  Instance();
  INimbrelNative* previous = installedNative;
  installedNative = native;
  WireSink(CurrentNative());
  return previous;
}

std::string Nimbrel::Call(std::string_view method, const json& args) {
  return CurrentNative().Call(method, args);
}

// An empty callback gives a JSON null, which RunRegistered does not match. The counter is not
// restarted by Reset, so a late reply to a request from before it cannot reach a newer callback by
// reusing its id.
json Nimbrel::RegisterCallback(StateCallback callback) {
  if (!callback) return nullptr;
  const std::string id = "cb" + std::to_string(nextCallbackId_++);
  callbacks_[id] = std::move(callback);
  return id;
}

// True means the reply belonged to a registered callback, which tells Dispatch to leave out the
// general event. A missing, null or unknown id gives false.
bool Nimbrel::RunRegistered(const json& j, bool ok) {
  const auto it = j.find("callbackId");
  if (it == j.end() || !it->is_string()) return false;
  const auto found = callbacks_.find(it->get<std::string>());
  if (found == callbacks_.end()) return false;
  // Taken out of the map before it runs: it can run only once, and it may register others or call
  // Reset without destroying itself on the way.
  StateCallback callback = std::move(found->second);
  callbacks_.erase(found);
  // Cleared before and after the call, so that a callback finds the details of its own refusal and
  // not those of an earlier one.
  refusal_ = {};
  if (!ok) {
    const auto error = j.find("error");
    // An unreadable error record must not stop the callback, which has already left the map and
    // could not be found again.
    try {
      if (error != j.end()) refusal_ = ErrorFrom(*error);
    } catch (const std::runtime_error&) {
      refusal_.name = "UserDataError";  // refused all the same
    }
  }
  if (callback) callback(ok);
  refusal_ = {};
  return true;
}

void Nimbrel::Initialize() { Call("initialize", json::array({CheckPrivacyPolicy()})); }
void Nimbrel::ShowPrivacyPolicySettings() { Call("showPrivacyPolicySettings"); }

std::string Nimbrel::GetConfigValue(std::string_view key) {
  return Call("getConfigValue", json::array({key}));
}

// Gives no result here; Dispatch replaces the wallet and inventory lists when a UserDataAvailable
// message comes in.
void Nimbrel::RequestUserData() { Call("requestUserData"); }
void Nimbrel::UpdatePlayerData() { Call("updatePlayerData"); }
std::string Nimbrel::GetPrivateGameState() { return Call("getPrivateGameState"); }

// Sends an array of one element, whereas the overload with a callback adds a second, which is null
// if the callback is empty.
void Nimbrel::SetPrivateGameState(std::string_view text) {
  Call("setPrivateGameState", json::array({text}));
}

// A PrivateGameStateStored message with the id runs the callback with true, a UserDataError with
// it runs it with false. Dispatch raises no event for a stored state, so this callback is how the
// game learns of success.
void Nimbrel::SetPrivateGameState(std::string_view text, StateCallback callback) {
  Call("setPrivateGameState", json::array({text, RegisterCallback(std::move(callback))}));
}

void Nimbrel::SetAsidePrivateGameState() { Call("setAsidePrivateGameState"); }

void Nimbrel::SetPublicGameState(std::string_view text) {
  Call("setPublicGameState", json::array({text}));
}

// The ids go as a text holding a JSON array: a and b are sent as the text ["a","b"], not as a
// nested array.
void Nimbrel::GetOtherUsersGameState(std::string_view provider,
                                     const std::vector<std::string>& userIds) {
  Call("getOtherUsersGameState", json::array({provider, json(userIds).dump()}));
}

void Nimbrel::MergeUserData(std::string_view mergeData, std::string_view mergeType) {
  Call("mergeUserData", json::array({mergeData, mergeType}));
}

void Nimbrel::ResetData() { Call("resetData"); }

std::vector<std::string> Nimbrel::GetTransactionIds(std::string_view prefix) {
  std::vector<std::string> ids;
  // The false makes the parser return a discarded value instead of throwing. That is not an array,
  // so an unreadable answer ends as an empty list.
  const json list = json::parse(Call("getTransactionIds", json::array({prefix})), nullptr, false);
  if (!list.is_array()) return ids;
  for (const json& id : list) {
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  return ids;
}
void Nimbrel::ResetPlayerData() { Call("resetPlayerData"); }
// Answers come back as text, and only the exact text true counts as logged in.
bool Nimbrel::IsLoggedIn() { return Call("isLoggedIn") == "true"; }
std::string Nimbrel::GetNimbrelUserId() { return Call("getNimbrelUserId"); }
std::string Nimbrel::GetDeviceId() { return Call("getDeviceId"); }
std::string Nimbrel::GetUserProvider() { return Call("getUserProvider"); }

// Missing validation data goes as the text null, like the perk items in BuyBundle.
void Nimbrel::UserLogin(std::string_view socialId, std::string_view provider,
                        std::string_view token, const json* validationDataOrNull) {
  Call("userLogin", json::array({socialId, provider, token,
                                 validationDataOrNull ? validationDataOrNull->dump() : "null"}));
}

void Nimbrel::UserLogout(bool global) { Call("userLogout", json::array({global})); }
std::string Nimbrel::GetAllPackages() { return Call("getAllPackages"); }

void Nimbrel::RequestSplashScreen(std::string_view type) {
  Call("requestSplashScreen", json::array({type}));
}

void Nimbrel::RequestDailyBonus() { Call("requestDailyBonus"); }
void Nimbrel::ShowDailyBonus() { Call("showDailyBonus"); }
void Nimbrel::RequestServerTime() { Call("requestServerTime"); }

void Nimbrel::RequestLocalization(std::string_view locale, bool fallbackToDefault) {
  Call("requestLocalization", json::array({locale, fallbackToDefault}));
}

std::string Nimbrel::GetLocalization(std::string_view key, std::string_view defaultText) {
  return Call("getLocalization", json::array({key, defaultText}));
}

std::string Nimbrel::GetLocalization(std::string_view key, std::string_view defaultText,
                                     const std::vector<std::string>& arguments) {
  // Calls a native method of its own, with the arguments as JSON text in third place.
  return Call("getLocalizationArgs", json::array({key, defaultText, json(arguments).dump()}));
}

// ---- delivery ----

void Nimbrel::EnsureHook() {
  // The hook belongs to one engine, so its id is remembered: the same engine is hooked once, and a
  // new one gets its own hook. Without an engine nothing is hooked, and replies stay queued until
  // a later PostMessage finds one.
  Engine* engine = Engine::CurrentOrNull();
  if (!engine || engine->Id() == hookedEngine_) return;
  hookedEngine_ = engine->Id();
  const uint64_t id = hookedEngine_;
  engine->AddHook(LoopHook::Update, [this, id] {
    // A hook left on an earlier engine does nothing; otherwise the reply clock would advance twice
    // per frame if both were running.
    if (id != hookedEngine_) return;
    // Seconds become whole milliseconds, rounded: a frame of 0.0166 s counts as 17.
    DeliverDue(std::llround(static_cast<double>(Time::unscaledDeltaTime) * 1000.0));
  });
}

void Nimbrel::PostMessage(std::string method, std::string payload, int64_t delayMs) {
  EnsureHook();
  // Due times are on the reply clock, which moves only in DeliverDue. With the clock at 1000, a
  // delay of 250 is due at 1250, and a negative delay counts as 0.
  replies_.push_back({replyClockMs_ + std::max<int64_t>(0, delayMs), replySeq_++, std::move(method),
                      std::move(payload)});
  // Equal delays keep their order; a shorter delay may overtake.
  std::stable_sort(replies_.begin(), replies_.end(),
                   [](const Reply& a, const Reply& b) { return a.dueMs < b.dueMs; });
}

void Nimbrel::DeliverDue(int64_t elapsedMs) {
  // A negative time is taken as 0, so the clock does not run backwards.
  replyClockMs_ += std::max<int64_t>(0, elapsedMs);
  // Only what was due when the frame began: replies posted by handlers wait a frame.
  size_t due = 0;
  while (due < replies_.size() && replies_[due].dueMs <= replyClockMs_) ++due;
  // Each pass takes the front entry. A reply posted meanwhile is due no earlier than the present
  // clock, so the stable sort puts it behind those counted. The queue is tested again because a
  // handler may call Reset, which empties it.
  for (size_t i = 0; i < due && !replies_.empty(); ++i) {
    Reply r = std::move(replies_.front());
    replies_.pop_front();
    ReceiveMessage(std::move(r.method), std::move(r.payload));
  }
}

// Messages run one after another. One that arrives while another is being dispatched, for instance
// from a request made in a handler, only joins pending_; the outer call's loop handles it later,
// after the inner call has returned.
void Nimbrel::ReceiveMessage(std::string method, std::string payload) {
  pending_.emplace_back(std::move(method), std::move(payload));
  if (dispatching_) return;
  dispatching_ = true;
  // Lowers the flag even when an exception of a kind not caught below leaves the loop; with the
  // flag still up, later messages would only pile up in pending_.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{dispatching_};
  while (!pending_.empty()) {
    // Moved out and removed before the dispatch, since a handler may call Reset and clear
    // pending_.
    auto [m, p] = std::move(pending_.front());
    pending_.pop_front();
    // json::exception does not derive from std::runtime_error, so each needs its own catch. Either
    // way the message is logged and the loop goes on with the next. A runtime_error thrown by a
    // handler ends here too.
    try {
      Dispatch(m, p);
    } catch (const json::exception& e) {
      // A payload that does not parse is lost for every handler.
      Log::Error("Nimbrel: message " + m + " could not be read: " + e.what());
    } catch (const std::runtime_error& e) {
      Log::Error("Nimbrel: message " + m + " could not be read: " + e.what());
    }
  }
}

// Picks the branch by exact method name. Data objects are updated before their event is raised, so
// handlers can read the new state. Errors in reading a payload are thrown to ReceiveMessage.
void Nimbrel::Dispatch(const std::string& method, const std::string& payload) {
  // A list is replaced only when the message carries it: one with just a wallet leaves the items
  // and unique items as they were.
  auto replaceUserData = [this](const json& j) {
    ReadList(j, "wallet", PlayerDataObject.Wallet.currencies);
    ReadList(j, "inventory", PlayerDataObject.Inventory.items);
    ReadList(j, "uniqueItems", PlayerDataObject.Inventory.uniqueItems);
  };
  if (method == "InitializationCompleted") {
    InitializationCallbacks.OnInitializationCompleted.Raise();
  } else if (method == "ConfigUpdated") {
    ConfigCallbacks.OnConfigUpdated.Raise();
  } else if (method == "ConfigError") {
    ConfigCallbacks.OnConfigError.Raise(ParseError(payload));
  } else if (method == "NimbrelGameDataAvailable") {
    // Parsed into a separate record, so a payload that throws leaves the present game data whole.
    GameDataRecord data;
    FromJson(ParseObject(payload), data, "game data");
    GameDataObject.Currencies = std::move(data.Currencies);
    GameDataObject.Items = std::move(data.Items);
    GameDataObject.Bundles = std::move(data.Bundles);
    GameDataObject.Shop = std::move(data.shop);
    GameDataCallbacks.OnNimbrelGameDataAvailable.Raise();
  } else if (method == "NimbrelGameDataError") {
    GameDataCallbacks.OnNimbrelGameDataError.Raise(ParseError(payload));
  } else if (method == "UserDataAvailable") {
    replaceUserData(ParseObject(payload));
    UserDataCallbacks.OnUserDataAvailable.Raise();
  } else if (method == "UserDataError") {
    const json j = ParseObject(payload);
    // A refusal that names a registered callback goes to that callback alone; the event serves the
    // errors that match none.
    if (RunRegistered(j, false)) return;
    UserDataCallbacks.OnUserDataError.Raise(ErrorFrom(j.value("error", json::object())));
  } else if (method == "UserDataSyncError") {
    UserDataCallbacks.OnUserDataSyncError.Raise();
  } else if (method == "UserDataLockError") {
    UserDataCallbacks.OnUserDataLockError.Raise();
  } else if (method == "UserDataMergeConflict") {
    // Both sides go to the handlers as JSON, with an empty object for a missing one. The wallet
    // and inventory held here stay untouched.
    const json j = ParseObject(payload);
    UserDataCallbacks.OnUserDataMergeConflict.Raise({j.value("localData", json::object())},
                                                    {j.value("remoteData", json::object())});
  } else if (method == "UserDataMergeSuccessful") {
    replaceUserData(ParseObject(payload));
    UserDataCallbacks.OnUserDataMergeSuccessful.Raise();
  } else if (method == "UserDataMergeFailed") {
    // Handlers get nullopt for a missing or null member, which they can tell from an empty text.
    const json j = ParseObject(payload);
    UserDataCallbacks.OnUserDataMergeFailed.Raise(TextOrNull(j, "mergeData"),
                                                  TextOrNull(j, "mergeType"));
  } else if (method == "PlayerDataUpdated") {
    const json j = ParseObject(payload);
    PlayerDataUpdatedData data;
    data.reason = TextOf(j, "reason");
    if (const auto it = j.find("bundleId"); it != j.end() && it->is_number_integer()) {
      data.bundleId = it->get<int32_t>();
    }
    ReadList(j, "items", data.items);
    ReadList(j, "currencies", data.currencies);
    data.transactionId = TextOf(j, "transactionId");
    // The balances first, so that handlers read the new ones.
    replaceUserData(j);
    // A game that gives a callback and also listens to OnPlayerDataUpdated thus hears of the
    // change once, through the callback.
    if (RunRegistered(j, true)) return;
    UserDataCallbacks.OnPlayerDataUpdated.Raise(data.reason, data);
  } else if (method == "PrivateGameStateStored") {
    // The result is not needed: no general event exists for this message, so a reply without a
    // known id passes silently.
    RunRegistered(ParseObject(payload), true);
  } else if (method == "OtherUsersGameStateLoaded") {
    const json j = ParseObject(payload);
    OtherUsersGameStateData data;
    data.provider = TextOf(j, "provider");
    if (const auto it = j.find("data"); it != j.end() && it->is_object()) {
      // Text values are taken without their JSON quotes; other values are stored as JSON text.
      for (const auto& [k, v] : it->items()) data.data[k] = v.is_string() ? v.get<std::string>() : v.dump();
    }
    UserDataCallbacks.OnOtherUsersGameStateDataLoaded.Raise(data);
  } else if (method == "LoginSuccessful") {
    // Missing flags read as false, while a missing provider or id is passed on as nullopt.
    const json j = ParseObject(payload);
    SocialLoginCallbacks.OnLoginSuccessful.Raise(BoolOf(j, "resetData"),
                                                 TextOrNull(j, "socialProvider"),
                                                 TextOrNull(j, "socialId"), BoolOf(j, "isGuest"));
  } else if (method == "LoginFailed") {
    SocialLoginCallbacks.OnLoginFailed.Raise(ParseError(payload));
  } else if (method == "LogoutSuccessful") {
    SocialLoginCallbacks.OnLogoutSuccessful.Raise();
  } else if (method == "AuthenticationError") {
    SocialLoginCallbacks.OnAuthenticationError.Raise(ParseError(payload));
  } else if (method == "PrivacyPolicyStatus") {
    // The payload is bare text here, so anything but exactly true reports false.
    PrivacyPolicyCallbacks.OnPrivacyPolicyStatus.Raise(payload == "true");
  } else if (method == "PrivacyPolicyAsked") {
    PrivacyPolicyCallbacks.OnPrivacyPolicyAsked.Raise();
  } else if (method == "ServerTimeRequestSuccess") {
    int64_t ms = 0;
    // from_chars stops at the first character it cannot use, so the end is compared as well:
    // 123abc yields 123 and is still refused. Empty text and leading blanks are refused through
    // ec.
    const auto [end, ec] = std::from_chars(payload.data(), payload.data() + payload.size(), ms);
    if (ec != std::errc() || end != payload.data() + payload.size()) {
      throw std::runtime_error("not a whole number of milliseconds: " + payload);
    }
    ServerTimeCallbacks.OnServerTimeRequestSuccess.Raise(ms);
  } else if (method == "ServerTimeRequestFailed") {
    ServerTimeCallbacks.OnServerTimeRequestFailed.Raise(ParseError(payload));
  } else if (method == "PackagesAvailable") {
    std::vector<Package> packages;
    FromJson(payload.empty() ? json::array() : ParseJson(payload, "packages"), packages, "packages");
    // Replacing the list ends the pointers that GetPackageByPackageId gave out before. An empty
    // payload leads here with an empty list.
    PackagesObject.Packages = std::move(packages);
    PackagesCallbacks.OnPackagesAvailable.Raise();
  } else if (method == "PackagesNotAvailable") {
    PackagesCallbacks.OnPackagesNotAvailable.Raise();
  } else if (method == "LocalizationAvailable") {
    const json j = ParseObject(payload);
    LocalizationCallbacks.OnLocalizationAvailable.Raise(TextOf(j, "locale"),
                                                        BoolOf(j, "isDefaultLocale"));
  } else if (method == "SplashScreenOpen") {
    SplashScreenCallbacks.OnSplashScreenOpen.Raise();
  } else if (method == "SplashScreenAvailable") {
    SplashScreenCallbacks.OnSplashScreenAvailable.Raise();
  } else if (method == "SplashScreenNotAvailable") {
    SplashScreenCallbacks.OnSplashScreenNotAvailable.Raise();
  } else if (method == "SplashScreenClosed") {
    SplashScreenCallbacks.OnSplashScreenClosed.Raise();
  } else if (method == "SplashScreenOpenShop") {
    SplashScreenCallbacks.OnSplashScreenOpenShop.Raise();
  } else if (method == "SplashScreenData") {
    // The payload is passed on unparsed, so reading it is up to the handlers; DailyBonusReward
    // does the same.
    SplashScreenCallbacks.OnSplashScreenData.Raise(payload);
  } else if (method == "SplashScreenError") {
    SplashScreenCallbacks.OnSplashScreenError.Raise(ParseError(payload));
  } else if (method == "DailyBonusOpen") {
    DailyBonusCallbacks.OnDailyBonusOpen.Raise();
  } else if (method == "DailyBonusAvailable") {
    DailyBonusCallbacks.OnDailyBonusAvailable.Raise();
  } else if (method == "DailyBonusNotAvailable") {
    DailyBonusCallbacks.OnDailyBonusNotAvailable.Raise();
  } else if (method == "DailyBonusClosed") {
    DailyBonusCallbacks.OnDailyBonusClosed.Raise();
  } else if (method == "DailyBonusReward") {
    DailyBonusCallbacks.OnDailyBonusReward.Raise(payload);
  } else if (method == "DailyBonusError") {
    DailyBonusCallbacks.OnDailyBonusError.Raise(ParseError(payload));
  } else if (method == "IAPRequestPurchase") {
    const json j = ParseObject(payload);
    IAPValidationCallbacks.OnIAPRequestPurchase.Raise(TextOf(j, "skuId"), TextOf(j, "campaignName"));
  } else if (method == "AdStart") {
    // Case and surrounding blanks do not matter, so " MoreApps " still gives MoreApps; other texts
    // give Unknown.
    AdvertisementCallbacks.OnAdStarted.Raise(Lower(payload) == "moreapps" ? EnumAdType::MoreApps
                                                                          : EnumAdType::Unknown);
  } else if (method == "AdFinished") {
    const json j = ParseObject(payload);
    // A missing reward is passed as a JSON null, not as an empty object.
    AdvertisementCallbacks.OnAdFinished.Raise(
        {TextOf(j, "type"), TextOf(j, "reason"), j.value("reward", json()), TextOf(j, "network")});
  } else if (method == "OnResponseReceived") {
    const json j = ParseObject(payload);
    const NimbrelResponse response = ResponseFrom(j);
    // Raised for each response that could be read; a notification reward then raises a second
    // event with its own type.
    OnNimbrelEvent.Raise(response);
    if (Lower(response.type) == "notificationreward") {
      PushNotificationRewardResponse reward;
      // Fills only the base part, the texts shared with the plain response; the reward's own
      // members follow below.
      static_cast<NimbrelResponse&>(reward) = response;
      // Missing data or eventData falls back to an empty object, which gives an empty name, id 0
      // and reward 0. A member that is there but is no object makes value throw; OnNimbrelEvent
      // has been raised by then, but OnReward is not.
      const json event = j.value("data", json::object()).value("eventData", json::object());
      reward.currencyName = TextOf(event, "currencyName");
      reward.currencyId = event.value("currencyId", 0);
      reward.reward = event.value("reward", 0);
      AdvertisementCallbacks.OnReward.Raise(reward);
    }
  } else {
    Log::Warning("Nimbrel: unknown message " + method);
  }
}

// Drops listeners, data, queued messages and callbacks. The installed native, its sink, the engine
// hook, the reply clock and the callback counter stay, so requests work on without new wiring, but
// listeners must be added again.
void Nimbrel::Reset() {
  InitializationCallbacks = {};
  ConfigCallbacks = {};
  GameDataCallbacks = {};
  UserDataCallbacks = {};
  SocialLoginCallbacks = {};
  PrivacyPolicyCallbacks = {};
  ServerTimeCallbacks = {};
  PackagesCallbacks = {};
  LocalizationCallbacks = {};
  SplashScreenCallbacks = {};
  DailyBonusCallbacks = {};
  IAPValidationCallbacks = {};
  AdvertisementCallbacks = {};
  OnNimbrelEvent = {};
  GameDataObject = {};
  PlayerDataObject = {};
  PackagesObject = {};
  PromotionsObject = {};
  pending_.clear();
  replies_.clear();
  // The callbacks are discarded without being called, not even with false, so a caller waiting on
  // one hears nothing more.
  callbacks_.clear();
}

}  // namespace tc::platform

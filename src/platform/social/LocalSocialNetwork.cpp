/*
 * Plays a social network from a script: Parse checks the JSON, Open puts its requests into SQLite,
 * and logins, Graph calls and dialogs end in callbacks. Post queues work with a due time, and
 * Advance, driven by the engine's Update hook or called directly, moves a private clock and runs
 * what is due. Requests and token digests live in the database, where another instance on the same
 * file finds them; the account, login state and queue belong to one instance. Open must succeed
 * before a login or a Graph call that uses the tables.
 */
#include "platform/social/LocalSocialNetwork.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Archive.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/sdk/SqlStatement.h"
#include "platform/social/LocalSocialDialog.h"

namespace tc::platform {

using json = nlohmann::json;

namespace {

// Gives Parse's errors one form, for example "social.json: accounts[1].id: digits only".
[[noreturn]] void Bad(std::string_view file, const std::string& field, const std::string& why) {
  throw DataError(std::string(file) + ": " + field + ": " + why);
}

bool AllDigits(const std::string& s) {
  // The empty test is needed because all_of accepts an empty string.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // High half first: the byte 0x3f becomes "3f", so the text is twice as long as the input.
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// Returns two characters per byte asked for: 8 gives 16 characters, 24 gives 48.
std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> b(bytes);
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    for (auto& c : b) c = static_cast<unsigned char>(std::rand());
  }
  return Hex(b.data(), b.size());
}

// Tokens are kept only as their digests.
std::string Digest(std::string_view text) {
  // The buffer fits the largest digest OpenSSL has; n receives the length really used, 32 bytes
  // for SHA-256, hence 64 characters.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), md, &n, EVP_sha256(), nullptr);
  return Hex(md, n);
}

int64_t Now() { return IDeviceClock::Current().UtcNowMs(); }

}  // namespace

SocialScript SocialScript::Parse(std::string_view text, std::string_view file) {
  // With false as the third argument malformed text gives a discarded value instead of an
  // exception, and that fails the object check below.
  const json j = json::parse(text, nullptr, false);
  if (!j.is_object()) Bad(file, "(root)", "not a JSON object");
  SocialScript s;
  // Every member is checked for its type, so that a wrong one names itself.
  const auto member = [&](const json& o, const char* key, const std::string& where,
                          bool (json::*is)() const noexcept, const char* needed) -> const json* {
    // A missing member gives null and the caller picks the default; one of the wrong type, an
    // explicit null included, throws. The pointer returned points into `o`, so `o` must outlive
    // it.
    const auto it = o.find(key);
    if (it == o.end()) return nullptr;
    if (!((*it).*is)()) Bad(file, where.empty() ? std::string(key) : where + "." + key, needed);
    return &*it;
  };
  const auto textOf = [&](const json& o, const char* key, const std::string& where,
                          std::string fallback) {
    const json* v = member(o, key, where, &json::is_string, "a text is needed");
    return v ? v->get<std::string>() : fallback;
  };
  const auto required = [&](const json& o, const char* key, const std::string& where) {
    // Only absence is tested here; a wrong type is caught by textOf, and an empty text passes.
    if (!o.contains(key)) Bad(file, where + "." + key, "a text is needed");
    return textOf(o, key, where, {});
  };
  const auto number = [&](const json& o, const char* key, const std::string& where,
                          int64_t fallback) {
    const json* v = member(o, key, where, &json::is_number_integer, "a whole number is needed");
    return v ? v->get<int64_t>() : fallback;
  };
  const auto list = [&](const char* key) {
    const json* v = member(j, key, "", &json::is_array, "a list is needed");
    // A missing list reads as an empty one, so callers can loop without a test.
    return v ? *v : json::array();
  };
  const auto object = [&](const json& o, const std::string& where) {
    if (!o.is_object()) Bad(file, where, "an object is needed");
  };
  const json accounts = list("accounts");
  if (accounts.empty()) Bad(file, "accounts", "a non-empty list is needed");
  for (size_t i = 0; i < accounts.size(); ++i) {
    const std::string where = "accounts[" + std::to_string(i) + "]";
    object(accounts[i], where);
    const json* plays =
        member(accounts[i], "plays", where, &json::is_boolean, "true or false is needed");
    Account a{required(accounts[i], "id", where), textOf(accounts[i], "name", where, ""),
              plays ? plays->get<bool>() : true};
    if (!AllDigits(a.id)) Bad(file, where + ".id", "digits only");
    // Compares with the accounts already taken, so the error names the later of two equal ids.
    for (const auto& b : s.accounts) {
      if (b.id == a.id) Bad(file, where + ".id", "repeats " + a.id);
    }
    s.accounts.push_back(std::move(a));
  }
  auto known = [&](const std::string& id) {
    return std::any_of(s.accounts.begin(), s.accounts.end(), [&](const Account& a) { return a.id == id; });
  };
  // The first account is the default; front() is valid because an empty list was refused above.
  s.account = textOf(j, "account", "", s.accounts.front().id);
  if (!known(s.account)) Bad(file, "account", "no account " + s.account);
  for (const auto& f : list("friendships")) {
    // The order matters: the size is tested before f[0] and f[1] are read, and their types before
    // get, which would throw without naming the field.
    if (!f.is_array() || f.size() != 2 || !f[0].is_string() || !f[1].is_string() ||
        !known(f[0].get<std::string>()) || !known(f[1].get<std::string>())) {
      Bad(file, "friendships", "pairs of known account ids are needed");
    }
    s.friendships.emplace_back(f[0].get<std::string>(), f[1].get<std::string>());
  }
  const json requests = list("requests");
  for (size_t i = 0; i < requests.size(); ++i) {
    const std::string where = "requests[" + std::to_string(i) + "]";
    const json& r = requests[i];
    object(r, where);
    // The element need only exist; its type and content are left open, and Open copes with one
    // that is no object.
    if (!r.contains("element")) Bad(file, where + ".element", "each request needs one");
    const std::string to = required(r, "to", where);
    if (!known(to)) Bad(file, where + ".to", "no account " + to);
    s.requests.push_back({r["element"], to});
  }
  const json scripted = list("scripted");
  for (size_t i = 0; i < scripted.size(); ++i) {
    const std::string where = "scripted[" + std::to_string(i) + "]";
    const json& r = scripted[i];
    object(r, where);
    const std::string from = required(r, "from", where);
    if (!known(from)) Bad(file, where + ".from", "no account " + from);
    s.scripted.push_back({from, required(r, "data", where), number(r, "afterMs", where, 1000)});
  }
  // The present value goes in as the fallback, so an absent key keeps the default from the struct.
  s.defaultDelayMs = number(j, "defaultDelayMs", "", s.defaultDelayMs);
  const json* delays =
      member(j, "delays", "", &json::is_object, "an object by Graph path is needed");
  const json* errors =
      member(j, "errors", "", &json::is_object, "an object by Graph path is needed");
  if (delays) {
    for (const auto& [k, v] : delays->items()) {
      if (!v.is_number_integer()) Bad(file, "delays." + k, "milliseconds are needed");
      s.delays[k] = v.get<int64_t>();
    }
  }
  if (errors) {
    for (const auto& [k, v] : errors->items()) {
      if (!v.is_string()) Bad(file, "errors." + k, "a text is needed");
      s.errors[k] = v.get<std::string>();
    }
  }
  s.login = textOf(j, "login", "", s.login);
  if (s.login != "ok" && s.login != "cancel" && s.login != "error") Bad(file, "login", "ok, cancel or error");
  s.dialog = textOf(j, "dialog", "", s.dialog);
  if (s.dialog != "pick" && s.dialog != "cancel") Bad(file, "dialog", "pick or cancel");
  s.tokenLifetimeMs = number(j, "tokenLifetimeMs", "", s.tokenLifetimeMs);
  const int64_t frames = number(j, "logoutFrames", "", s.logoutFrames);
  // Checked while still 64 bits wide: 4294967296 is refused here, where the cast below would turn
  // it into 0.
  if (frames < 0 || frames > INT32_MAX) Bad(file, "logoutFrames", "0 to 2147483647 frames");
  s.logoutFrames = static_cast<int32_t>(frames);
  return s;
}

LocalSocialNetwork::LocalSocialNetwork() = default;

// Dialog callbacks share the alive_ flag, so one that is answered after this object is gone sees
// false and returns before it touches the network.
LocalSocialNetwork::~LocalSocialNetwork() {
  *alive_ = false;
  if (db_) sqlite3_close(db_);
}

bool LocalSocialNetwork::Open(const std::string& path, SocialScript script, std::string* error) {
  script_ = std::move(script);
  account_ = script_.account;
  OwnDatabase opened = OpenOwnDatabase(path, "the social network's file");
  db_ = opened.db;
  if (!db_) {
    if (error) *error = opened.error;
    return false;
  }
  const char* schema =
      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE IF NOT EXISTS requests(id TEXT PRIMARY KEY, recipient TEXT NOT NULL,"
      " element TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS tokens(digest TEXT PRIMARY KEY, user TEXT NOT NULL,"
      " expires INTEGER NOT NULL);";
  // The script's requests are seeded once, by whichever instance creates the file.
  const auto seed = [this] {
    // The mark lies in the same file as the requests, so reopening it does not bring back requests
    // that were deleted since.
    if (Stmt(db_, "SELECT value FROM meta WHERE key='seeded'").Step() == SQLITE_ROW) return true;
    for (const auto& r : script_.requests) {
      // Uses the element's own id when it is a string, otherwise a random key that is not written
      // into the element. Two scripted requests with the same id leave only the later one.
      const std::string id = r.element.is_object() && r.element.contains("id") &&
                                     r.element["id"].is_string()
                                 ? r.element["id"].get<std::string>()
                                 : RandomHex(8);
      if (!Stmt(db_, "INSERT OR REPLACE INTO requests(id, recipient, element) VALUES(?, ?, ?)")
               .Text(1, id)
               .Text(2, r.to)
               .Text(3, r.element.dump())
               .Run()) {
        return false;
      }
    }
    // Written last, after all inserts have succeeded; a failed insert returns before the mark is
    // set.
    return Stmt(db_, "INSERT INTO meta(key, value) VALUES('seeded', '1')").Run();
  };
  std::string why;
  if (!SetUpShared(db_, schema, &why, seed)) {
    if (error) *error = "cannot set up the social network's file " + path + ": " + why;
    return false;
  }
  return true;
}

bool LocalSocialNetwork::SetAccount(const std::string& id) {
  // An unknown id returns false and leaves the current account as it was.
  for (const auto& a : script_.accounts) {
    if (a.id == id) {
      account_ = id;
      return true;
    }
  }
  return false;
}

void LocalSocialNetwork::EnsureHook() {
  Engine* engine = Engine::CurrentOrNull();
  // Adds one hook per engine, told apart by Id. Without an engine nothing is hooked and the clock
  // moves only through direct calls to Advance.
  if (!engine || engine->Id() == hookedEngine_) return;
  hookedEngine_ = engine->Id();
  const uint64_t id = hookedEngine_;
  engine->AddHook(LoopHook::Update, [this, id] {
    // A hook left on an earlier engine no longer matches and stops here, so the clock is not
    // advanced by two engines.
    if (id != hookedEngine_) return;
    // Seconds become whole milliseconds, rounded: a frame of 0.0167 s counts as 17. Unscaled time
    // keeps the delays independent of the game's time scale.
    Advance(std::llround(static_cast<double>(Time::unscaledDeltaTime) * 1000.0));
  });
}

void LocalSocialNetwork::Post(int64_t delayMs, std::function<void()> fn) {
  EnsureHook();
  // Due times are absolute on the private clock: at 200 with a delay of 50 the entry is due at
  // 250. A negative delay counts as 0.
  due_.push_back({clockMs_ + std::max<int64_t>(0, delayMs), seq_++, std::move(fn)});
  // The stable sort keeps entries with the same due time in the order they were posted.
  std::stable_sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.dueMs < b.dueMs; });
}

void LocalSocialNetwork::Advance(int64_t elapsedMs) {
  clockMs_ += std::max<int64_t>(0, elapsedMs);
  // Counts calls, not milliseconds, and comes before the callbacks, so those run by this call
  // already see the account logged out.
  if (logoutIn_ > 0 && --logoutIn_ == 0) loggedIn_ = false;
  // The number to run is fixed before the first callback. What a callback posts sorts behind the
  // entries already due, even with delay 0, and so waits for the next call.
  size_t n = 0;
  while (n < due_.size() && due_[n].dueMs <= clockMs_) ++n;
  for (size_t i = 0; i < n && !due_.empty(); ++i) {
    // Taken out of the queue before it runs, because the callback may call Post, which sorts the
    // queue.
    auto fn = std::move(due_.front().fn);
    due_.pop_front();
    fn();
  }
}

int64_t LocalSocialNetwork::DelayOf(const std::string& path) const {
  // "login" and "dialog" are looked up here too, beside the Graph paths.
  auto it = script_.delays.find(path);
  return it == script_.delays.end() ? script_.defaultDelayMs : it->second;
}

void LocalSocialNetwork::Init(Done onComplete) {
  Post(script_.defaultDelayMs, [this, onComplete] {
    initialized_ = true;
    if (onComplete) onComplete();
  });
}

void LocalSocialNetwork::LogInWithReadPermissions(
    const std::vector<std::string>&, std::function<void(const SocialLoginResult&)> done) {
  Post(DelayOf("login"), [this, done] {
    SocialLoginResult r;
    if (script_.login == "cancel") {
      r.cancelled = true;
    } else if (script_.login == "error") {
      r.error = "the login failed";
    } else {
      token_ = RandomHex(24);
      // The database gets the digest and an absolute expiry: now plus the lifetime, one hour with
      // the default 3600000.
      Stmt(db_, "INSERT OR REPLACE INTO tokens(digest, user, expires) VALUES(?, ?, ?)")
          .Text(1, Digest(token_))
          .Text(2, account_)
          .Int(3, Now() + script_.tokenLifetimeMs)
          .Run();
      loggedIn_ = true;
      // Stops a logout still counting down, which would otherwise end this new login a few frames
      // later.
      logoutIn_ = 0;
      for (const auto& s : script_.scripted) {
        const std::string from = s.from;
        const std::string data = s.data;
        Post(s.afterMs, [this, from, data] {
          // Tested when the request is due, not when it is queued: nothing is sent after a logout,
          // and the recipient is the account of that moment.
          if (loggedIn_) AddRequest(from, account_, data);
        });
      }
    }
    // Runs after the token and the logged-in state are set, so the callback can already ask for
    // the token.
    if (done) done(r);
  });
}

void LocalSocialNetwork::LogOut() {
  if (!loggedIn_) return;
  // The token stops working at once, while IsLoggedIn stays true until the countdown in Advance
  // ends.
  if (!token_.empty()) Stmt(db_, "DELETE FROM tokens WHERE digest = ?").Text(1, Digest(token_)).Run();
  token_.clear();
  // At least 1, because Advance ignores a countdown of 0 and the account would stay logged in.
  logoutIn_ = std::max(1, script_.logoutFrames);
}

std::optional<SocialAccessToken> LocalSocialNetwork::CurrentAccessToken() const {
  // While a logout counts down the account is still returned, with an empty token.
  if (!loggedIn_) return std::nullopt;
  return SocialAccessToken{account_, token_};
}

std::string LocalSocialNetwork::CheckToken(std::string_view token) const {
  if (token.empty() || !db_) return {};
  Stmt s(db_, "SELECT user, expires FROM tokens WHERE digest = ?");
  s.Text(1, Digest(token));
  // A token is refused from its expiry millisecond on. Columns count from 0, so 1 is the expiry,
  // while bound parameters count from 1.
  if (s.Step() != SQLITE_ROW || s.ColInt(1) <= Now()) return {};
  return s.ColText(0);
}

std::string LocalSocialNetwork::NameOf(const std::string& id) const {
  for (const auto& a : script_.accounts) {
    if (a.id == id) return a.name;
  }
  return {};
}

bool LocalSocialNetwork::Plays(const std::string& id) const {
  for (const auto& a : script_.accounts) {
    if (a.id == id) return a.plays;
  }
  return false;
}

bool LocalSocialNetwork::Friends(const std::string& a, const std::string& b) const {
  for (const auto& [x, y] : script_.friendships) {
    // A friendship is written once in the script and holds in both directions.
    if ((x == a && y == b) || (x == b && y == a)) return true;
  }
  return false;
}

std::vector<std::string> LocalSocialNetwork::FriendsWhoPlay(const std::string& id) const {
  std::vector<std::string> out;
  for (const auto& a : script_.accounts) {
    if (a.id != id && a.plays && Friends(id, a.id)) out.push_back(a.id);
  }
  return out;
}

std::string LocalSocialNetwork::AddRequest(const std::string& from, const std::string& to,
                                           const std::string& data) {
  // Random hex, an underscore and the recipient, such as 16 digits followed by "_1002". The same
  // id goes into the element, so whoever reads the request can name it in a delete.
  const std::string id = RandomHex(8) + "_" + to;
  const json element = {{"id", id}, {"from", {{"id", from}, {"name", NameOf(from)}}}, {"data", data}};
  Stmt(db_, "INSERT INTO requests(id, recipient, element) VALUES(?, ?, ?)")
      .Text(1, id)
      .Text(2, to)
      .Text(3, element.dump())
      .Run();
  return id;
}

int64_t LocalSocialNetwork::RequestCount(const std::string& to) const {
  Stmt s(db_, "SELECT COUNT(*) FROM requests WHERE recipient = ?");
  s.Text(1, to);
  return s.Step() == SQLITE_ROW ? s.ColInt(0) : 0;
}

GraphResult LocalSocialNetwork::Answer(const std::string& path, const std::string& method) {
  GraphResult r;
  // A scripted error comes before the login test, so it is answered even when logged out.
  if (auto it = script_.errors.find(path); it != script_.errors.end()) {
    r.error = it->second;
    return r;
  }
  if (!loggedIn_) {
    r.error = "not logged in";
    return r;
  }
  if (method == "GET" && path == "me") {
    r.body = {{"id", account_}, {"name", NameOf(account_)}};
  } else if (method == "GET" && path == "me/friends") {
    json data = json::array();
    for (const auto& id : FriendsWhoPlay(account_)) data.push_back({{"id", id}, {"name", NameOf(id)}});
    r.body = {{"data", data}};
  } else if (method == "GET" && path == "/me/apprequests") {
    json data = json::array();
    // The rowid order lists requests in the order they were inserted.
    Stmt s(db_, "SELECT element FROM requests WHERE recipient = ? ORDER BY rowid");
    s.Text(1, account_);
    while (s.Step() == SQLITE_ROW) data.push_back(json::parse(s.ColText(0), nullptr, false));
    r.body = {{"data", data}};
  } else if (method == "POST" && path.rfind("/?batch=", 0) == 0) {
    // Skips the 8 characters of "/?batch="; the rest is the JSON list. Malformed text gives a
    // discarded value, which is no array and is refused below.
    const json batch = json::parse(path.substr(8), nullptr, false);
    if (!batch.is_array() || batch.size() > 50) {
      r.error = "a batch is a list of at most 50 requests";
      return r;
    }
    json answers = json::array();
    for (const auto& b : batch) {
      // The relative URL of a batch element is the request id itself. An element that is no object
      // gets an empty id and ends as a 400 answer.
      const std::string id = b.is_object() ? b.value("relative_url", "") : "";
      // Only the recipient may delete a request.
      const bool isDelete = b.is_object() && b.value("method", "") == "DELETE";
      bool deleted = false;
      if (isDelete) {
        Stmt del(db_, "DELETE FROM requests WHERE id = ? AND recipient = ?");
        // Run also succeeds when no row matched, so the change count decides: an unknown id, or a
        // request to someone else, changes 0 rows and gives 400.
        deleted = del.Text(1, id).Text(2, account_).Run() && sqlite3_changes(db_) == 1;
      }
      if (deleted) {
        ++deletedCount_;
        answers.push_back({{"code", 200}, {"body", R"({"success":true})"}});
      } else {
        // One bad element does not fail the batch; each gets its own answer, in order, with its
        // body as JSON text inside the JSON.
        answers.push_back({{"code", 400}, {"body", json{{"error", {{"message", "unknown request " + id}}}}.dump()}});
      }
    }
    r.batch = answers;
  } else {
    r.error = "unknown path " + path;
  }
  return r;
}

void LocalSocialNetwork::Graph(std::string path, std::string method,
                               std::function<void(const GraphResult&)> done) {
  // A batch path carries its whole request list, so its delay is found under the fixed prefix;
  // Answer still receives the full path.
  const std::string key = path.rfind("/?batch=", 0) == 0 ? "/?batch=" : path;
  Post(DelayOf(key), [this, path, method, done] {
    // Worked out when due, so it reflects the login state and requests of that moment, not of the
    // call.
    GraphResult r = Answer(path, method);
    if (done) done(r);
  });
}

void LocalSocialNetwork::OpenDialog(const std::string& title, const std::string& message,
                                    const std::vector<std::string>& lines,
                                    std::function<void(bool send)> conclude) {
  // Shared by the page's callback and the delayed answer, so that whichever comes first uses it up
  // for both.
  auto once = std::make_shared<std::function<void(bool)>>(std::move(conclude));
  // Filled in after `finish` has been copied into the page; sharing it lets that copy find the
  // page.
  auto page = std::make_shared<WeakRef<GameObject>>();
  const auto finish = [once, page, alive = alive_](bool send) {
    if (!*alive || !*once) return;
    // Taken and cleared before anything else runs, so a second answer, even from within the first,
    // finds nothing to call.
    const auto fn = std::move(*once);
    *once = nullptr;
    // The weak reference gives null when the page is already gone.
    if (GameObject* shown = page->Get()) Destroy(shown);
    fn(send);
  };
  GameObject* object = InstantiateKeptPage(LocalSocialDialog::kTemplate);
  if (auto* dialog = object ? object->GetComponent<LocalSocialDialog>() : nullptr) {
    dialog->Show(title, message, lines);
    dialog->onAnswer = finish;
    *page = object;
    dialog_ = object;
    // No delayed answer is queued when a person decides. Without a usable page the code goes on to
    // the scripted answer, so `conclude` is not left waiting.
    if (personAnswers_) return;
  } else if (object) {
    Destroy(object);
  }
  Post(DelayOf("dialog"), [this, finish] { finish(script_.dialog != "cancel"); });
}

void LocalSocialNetwork::AppRequest(const AppRequestDialog& dialog,
                                    std::function<void(const DialogResult&)> doneOrNull) {
  if (!loggedIn_) {
    Post(DelayOf("dialog"), [doneOrNull] {
      DialogResult r;
      r.error = "not logged in";
      if (doneOrNull) doneOrNull(r);
    });
    return;
  }
  std::vector<std::string> to;
  // Named recipients are taken as given here; those who are not friends drop out on sending.
  if (dialog.recipients) {
    to = *dialog.recipients;
  } else {
    // Only the first filter counts. "app_non_users" picks friends who do not play; any other
    // filter, or none, picks those who do.
    const bool nonUsers = dialog.filters && !dialog.filters->empty() &&
                          dialog.filters->front() == "app_non_users";
    for (const auto& a : script_.accounts) {
      if (a.id != account_ && Friends(account_, a.id) && a.plays != nonUsers) to.push_back(a.id);
    }
  }
  std::vector<std::string> names;
  for (const auto& id : to) {
    const std::string name = NameOf(id);
    // A recipient without a known name is shown by id.
    names.push_back(name.empty() ? id : name);
  }
  OpenDialog(dialog.title, dialog.message, names, [this, to, data = dialog.data, doneOrNull](bool send) {
    DialogResult r;
    // Asked again because the login may have ended while the dialog was open; this error comes
    // before a cancel.
    if (!loggedIn_) {
      r.error = "not logged in";
    } else if (!send) {
      r.cancelled = true;
    } else {
      // Requests reach friends only, one each however often a friend is named.
      for (const auto& id : to) {
        // The result list also serves to spot repeats: for 1002, 1002, 1003, with 1003 no friend,
        // one request goes out and the list holds 1002.
        if (!Friends(account_, id) ||
            std::find(r.recipients.begin(), r.recipients.end(), id) != r.recipients.end()) {
          continue;
        }
        AddRequest(account_, id, data);
        r.recipients.push_back(id);
      }
    }
    if (doneOrNull) doneOrNull(r);
  });
}

void LocalSocialNetwork::ShareLink(std::string url, std::function<void(const DialogResult&)> done) {
  // The address is the dialog's only line. Sharing needs no login and stores nothing; the answer
  // only tells whether it was cancelled.
  OpenDialog("Share", "", {url}, [done](bool send) {
    DialogResult r;
    r.cancelled = !send;
    if (done) done(r);
  });
}

}  // namespace tc::platform

/*
 * Checks that the SQLite-backed store keeps balances, game states and its change log consistent
 * through refusals, repeated ids, damaged or full files and killed processes. The rule behind most
 * tests is that a balance equals the sum of its logged changes. Simple cases run in memory; those
 * about files use a folder of their own and close one store before opening the next, since a
 * profile admits one user at a time. The crash tests run a writer in a child process that reports
 * each finished step, kill it, and examine the file from the parent.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/ProcessesTogether.h"
#include "platform/engine/Log.h"
#include "platform/sdk/NimbrelStore.h"

namespace tc::platform {
namespace {

namespace fs = std::filesystem;

// These ids must match SmallCatalogue; currencies and items are looked up apart, so kShuffle is no
// valid currency.
constexpr int32_t kKeys = 1;
constexpr int32_t kCoins = 2;
constexpr int32_t kShuffle = 4;
constexpr int32_t kLife = 7;

// Bundle 2 has two prices, so a new account, with 500 coins and no keys, can pay one and not the
// other. That is what the test of whole purchases needs.
ServiceCatalogue SmallCatalogue() {
  return ServiceCatalogue::Parse(R"({
    "gameData": {
      "Currencies": [{"id": 1, "name": "Keys"}, {"id": 2, "name": "Coins"}],
      "Items": [{"id": 4, "name": "Shuffle"}, {"id": 7, "name": "Life"}],
      "Bundles": [
        {"Id": 1, "Name": "Shuffle", "Prices": [{"CurrencyId": 2, "Value": 100}],
         "Entities": [{"Id": 4, "Type": "ITEM", "Amount": 3}]},
        {"Id": 2, "Name": "Life", "Prices": [{"CurrencyId": 2, "Value": 100},
                                              {"CurrencyId": 1, "Value": 5}],
         "Entities": [{"Id": 7, "Type": "ITEM", "Amount": 1}]}]},
    "newAccount": [{"Id": 2, "Type": "CURRENCY", "Amount": 500}]})",
                                 "test catalogue");
}

// A fresh folder per test, in memory where the machine has a memory file system: a killed
// process leaves the same files there, without a disk flush on every close.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The process id keeps runs side by side apart, and the test name does the same for tests
    // within one run. A folder left over under the same name is cleared first.
    path_ = base /
            ("tc-store-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // A store declared after the TempDir is destroyed before it, so its file is closed by the time
  // the folder goes.
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

int64_t Coins(NimbrelStore& s) { return s.Balance(EntityKind::Currency, kCoins); }

// Compares each balance the store lists with the sum of its logged changes. A change that reached
// only one of the two, or was applied twice to one of them, shows up here.
void ExpectBalancesMatchLogs(NimbrelStore& s) {
  for (const EntityKind kind : {EntityKind::Currency, EntityKind::Item}) {
    for (const auto& [id, amount] : s.Balances(kind)) {
      EXPECT_EQ(amount, s.LoggedSum(kind, id)) << "entity " << id;
    }
  }
}

TEST(NimbrelStoreTest, ANewAccountStartsWithTheCatalogueBalances) {
  NimbrelStore s;
  ASSERT_TRUE(s.Open(NimbrelStore::kMemory, SmallCatalogue()).ok);
  EXPECT_EQ(Coins(s), 500);
  EXPECT_EQ(s.Balance(EntityKind::Item, kShuffle), 0);
  EXPECT_FALSE(s.UserId().empty());
  EXPECT_EQ(s.GameState("private"), "");
  ExpectBalancesMatchLogs(s);
}

TEST(NimbrelStoreTest, RefusalsNameTheirErrorAndChangeNothing) {
  NimbrelStore s;
  ASSERT_TRUE(s.Open(NimbrelStore::kMemory, SmallCatalogue()).ok);
  struct Case {
    const char* what;
    EntityKind kind;
    int32_t id;
    int64_t amount;
    bool add;
    const char* error;
  };
  const Case cases[] = {
      {"zero", EntityKind::Currency, kCoins, 0, true, "UserDataError"},
      {"negative add", EntityKind::Currency, kCoins, -50, true, "UserDataError"},
      {"negative spend", EntityKind::Currency, kCoins, -50, false, "UserDataError"},
      {"unknown currency", EntityKind::Currency, 99, 10, true, "UserDataError"},
      {"unknown item", EntityKind::Item, 99, 10, true, "UserDataError"},
      {"an item id as a currency", EntityKind::Currency, kShuffle, 10, true, "UserDataError"},
      {"beyond the balance", EntityKind::Currency, kCoins, 501, false, "NotEnoughCurrency"},
      {"an item never held", EntityKind::Item, kLife, 1, false, "NotEnoughCurrency"},
  };
  for (const Case& c : cases) {
    // Each case uses the same id, t1, so that the spend of 500 under t1 further down proves that a
    // refusal does not use an id up.
    const StoreResult r = s.Change(c.kind, c.id, c.amount, c.add, {"Test", "None", "", "t1"});
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.errorName, c.error) << c.what;
  }
  EXPECT_EQ(Coins(s), 500);
  EXPECT_EQ(s.Balance(EntityKind::Item, kLife), 0);
  // The refused id was never used: it still works once.
  EXPECT_TRUE(s.Change(EntityKind::Currency, kCoins, 501, false, {"Test", "None", "", "t2"}).errorName ==
              "NotEnoughCurrency");
  // Spending exactly the whole balance is allowed and leaves 0, while 501 was refused just above.
  EXPECT_TRUE(s.Change(EntityKind::Currency, kCoins, 500, false, {"Test", "None", "", "t1"}).ok);
  EXPECT_EQ(Coins(s), 0);
  ExpectBalancesMatchLogs(s);
}

TEST(NimbrelStoreTest, ATransactionIdCountsOncePerEntity) {
  NimbrelStore s;
  ASSERT_TRUE(s.Open(NimbrelStore::kMemory, SmallCatalogue()).ok);
  const TransactionMeta meta{"IAP", "Shop Coins", "", "order-17"};
  // A package grant: several entities under one id, each once, however often it arrives.
  for (int i = 0; i < 3; ++i) {
    // A repeat answers ok although it changes nothing, so a caller may safely send a grant again.
    // Three rounds end at 500 + 1000 = 1500 coins, not 3500.
    EXPECT_TRUE(s.Change(EntityKind::Currency, kCoins, 1000, true, meta).ok);
    // The same id on another entity is not a repeat: the item is granted once even though the
    // coins already used order-17.
    EXPECT_TRUE(s.Change(EntityKind::Item, kShuffle, 3, true, meta).ok);
  }
  EXPECT_EQ(Coins(s), 1500);
  EXPECT_EQ(s.Balance(EntityKind::Item, kShuffle), 3);
  // Without an id every change is its own.
  EXPECT_TRUE(s.Change(EntityKind::Item, kShuffle, 1, true, {"Reward", "None", "", ""}).ok);
  EXPECT_TRUE(s.Change(EntityKind::Item, kShuffle, 1, true, {"Reward", "None", "", ""}).ok);
  // 3 from the package and 1 from each of the two changes without an id make 5.
  EXPECT_EQ(s.Balance(EntityKind::Item, kShuffle), 5);
  ExpectBalancesMatchLogs(s);
}

TEST(NimbrelStoreTest, ABundleIsBoughtWholeOrNotAtAll) {
  NimbrelStore s;
  ASSERT_TRUE(s.Open(NimbrelStore::kMemory, SmallCatalogue()).ok);
  // Coins enough, keys not: nothing is taken.
  const StoreResult refused = s.BuyBundle(2, {"Item Bought", "Shop", "", "b1"});
  // The 100 coins could have been paid, so an unchanged 500 shows that no price is taken before
  // all can be met.
  EXPECT_EQ(refused.errorName, "NotEnoughCurrency");
  EXPECT_EQ(Coins(s), 500);
  EXPECT_EQ(s.Balance(EntityKind::Item, kLife), 0);
  EXPECT_EQ(s.BuyBundle(77, {"Item Bought", "Shop", "", "b2"}).errorName, "UserDataError");

  // Exactly the key price of bundle 2, so the purchase brings the keys to 0.
  ASSERT_TRUE(s.Change(EntityKind::Currency, kKeys, 5, true, {"Test", "None", "", ""}).ok);
  // The id b1 was refused earlier and is still free; this purchase is the first to use it.
  EXPECT_TRUE(s.BuyBundle(2, {"Item Bought", "Shop", "", "b1"}).ok);
  EXPECT_TRUE(s.BuyBundle(2, {"Item Bought", "Shop", "", "b1"}).ok);  // repeated: nothing more
  EXPECT_EQ(Coins(s), 400);
  EXPECT_EQ(s.Balance(EntityKind::Currency, kKeys), 0);
  EXPECT_EQ(s.Balance(EntityKind::Item, kLife), 1);
  ExpectBalancesMatchLogs(s);
}

TEST(NimbrelStoreTest, TextsComeBackVerbatimAndNeverReachTheQueries) {
  TempDir dir;
  const std::string hostile = R"(x'); DROP TABLE balances; --)";
  const std::string state = std::string(R"({"SegmentName":"a \"quoted\" name )") + hostile +
                            "\",\"raw\":\"\\u0000 and \xc3\xa9\"}";
  {
    NimbrelStore s;
    ASSERT_TRUE(s.Open(dir.File("service.db"), SmallCatalogue()).ok);
    ASSERT_TRUE(s.SetGameState("private", state).ok);
    // The text stands in every field, the transaction id included. The identical second call
    // therefore counts as a repeat, and the balance ends at 507 rather than 514.
    ASSERT_TRUE(s.Change(EntityKind::Currency, kCoins, 7, true, {hostile, hostile, hostile, hostile}).ok);
    ASSERT_TRUE(s.Change(EntityKind::Currency, kCoins, 7, true, {hostile, hostile, hostile, hostile}).ok);
  }
  // A second store on the same file, so the checks read what was written to disk and not what the
  // first one held in memory.
  NimbrelStore s;
  ASSERT_TRUE(s.Open(dir.File("service.db"), SmallCatalogue()).ok);
  EXPECT_EQ(s.GameState("private"), state);
  EXPECT_EQ(Coins(s), 507);
  ExpectBalancesMatchLogs(s);
}

TEST(NimbrelStoreTest, AnUnreadableFileIsSetAsideAndANewerOneRefused) {
  TempDir dir;
  const std::string db = dir.File("service.db");
  {
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the store opens it.
    std::ofstream(db) << "this is no database, but somebody's notes";
  }
  LogCapture log;
  {
    NimbrelStore s;
    const auto opened = s.Open(db, SmallCatalogue());
    ASSERT_TRUE(opened.ok) << opened.error;
    // Opening succeeds with a new account, and setAside names the file that now holds the old
    // content, which must be kept in full.
    ASSERT_FALSE(opened.setAside.empty());
    std::ifstream aside(opened.setAside);
    std::stringstream kept;
    kept << aside.rdbuf();
    EXPECT_EQ(kept.str(), "this is no database, but somebody's notes");
    EXPECT_EQ(Coins(s), 500);
  }
  // A file of a later schema is refused and left exactly as it is.
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    // SQLite keeps user_version in the database file for the application's own use; 99 stands for
    // a schema later than the store knows.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the size is taken, so the comparison after the refused open has a settled file
    // to start from.
    sqlite3_close(raw);
  }
  const auto before = fs::file_size(db);
  NimbrelStore s;
  const auto opened = s.Open(db, SmallCatalogue());
  EXPECT_FALSE(opened.ok);
  EXPECT_NE(opened.error.find("newer"), std::string::npos) << opened.error;
  EXPECT_EQ(fs::file_size(db), before);
}

// Runs `body` in a child process that may not write what root could (as nobody when the test
// runs as root); its exit code.
int RunUnprivileged(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    // The group has to be given up first, because after setuid the process no longer has the right
    // to change it. Code 90 keeps a failed switch apart from the codes the body returns.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(90);
    // _exit skips the exit handlers and static destructors copied from the parent, so the child
    // does not finish the test program a second time.
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and yields 99, which a caller expecting 0 sees as a
  // failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(NimbrelStoreTest, AFileThatCanOnlyBeReadIsRefusedAtOpenNamingIt) {
  TempDir dir;
  const std::string db = dir.File("service.db");
  {
    NimbrelStore s;
    ASSERT_TRUE(s.Open(db, SmallCatalogue()).ok);
  }
  // The folder stays writable, the file does not: SQLite would open it for reading only.
  fs::permissions(dir.Path(), fs::perms::all);
  fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Clears what the first open may have left beside the database, so that the child meets no
  // obstacle but the read-only file itself.
  for (const char* companion : {"-wal", "-shm", ".lock"}) fs::remove(db + companion);
  // Each way to fail has its own code, because an expectation that failed in the child would not
  // reach the parent's results.
  const int code = RunUnprivileged([&] {
    NimbrelStore s;
    const auto opened = s.Open(db, SmallCatalogue());
    if (opened.ok) return 1;
    if (opened.error.find(db) == std::string::npos) return 2;
    if (opened.error.find("read-only") == std::string::npos) return 3;
    return 0;
  });
  EXPECT_EQ(code, 0) << "1: opened, 2: the file unnamed, 3: no word of read-only";
}

TEST(NimbrelStoreTest, AFullFileRefusesWritesNamingItAndKeepsWhatItHolds) {
  TempDir dir;
  const std::string db = dir.File("service.db");
  int64_t granted = 0;
  {
    NimbrelStore s;
    ASSERT_TRUE(s.Open(db, SmallCatalogue()).ok);
    ASSERT_TRUE(s.LimitGrowth(1));
    StoreResult last;
    // Runs until the first refusal and relies on a default StoreResult being ok to start at all.
    // The 200 characters make each row fill the file faster, and the bound of 20000 ends the loop
    // should the limit not work.
    for (int i = 0; i < 20000 && last.ok; ++i) {
      last = s.Change(EntityKind::Currency, kCoins, 1, true,
                      {"Test", "None", std::string(200, 'd'), "full-" + std::to_string(i)});
      // Adds 1 for a stored change and 0 for the refused one, so granted counts exactly what the
      // store confirmed.
      granted += last.ok;
    }
    ASSERT_FALSE(last.ok) << "the file never filled";
    EXPECT_EQ(last.errorName, StoreResult::kStorageError);
    EXPECT_NE(last.message.find(db), std::string::npos) << last.message;
    EXPECT_NE(last.message.find("full"), std::string::npos) << last.message;
    // Another kind of write must fail in the same way; at 20000 characters it needs far more room
    // than one more change.
    const StoreResult record = s.SetGameState("private", std::string(20000, 'r'));
    EXPECT_EQ(record.errorName, StoreResult::kStorageError);
    EXPECT_NE(record.message.find(db), std::string::npos) << record.message;
    EXPECT_EQ(Coins(s), 500 + granted);
    ExpectBalancesMatchLogs(s);
  }
  // Nothing half written: after the space comes back the file holds every stored change.
  NimbrelStore s;
  // Opened without the growth limit, which stands in for the space coming back.
  ASSERT_TRUE(s.Open(db, SmallCatalogue()).ok);
  EXPECT_EQ(Coins(s), 500 + granted);
  ExpectBalancesMatchLogs(s);
}

TEST(NimbrelStoreTest, TheLogTellsWhichIdsItHoldsByPrefixNotByPattern) {
  NimbrelStore s;
  ASSERT_TRUE(s.Open(NimbrelStore::kMemory, SmallCatalogue()).ok);
  // The underscore and percent sign are wildcards in an SQL LIKE pattern, so these ids tell a
  // plain prefix from a pattern.
  for (const char* id : {"level:a:4:2:1:key", "level:a:4:2:1:box:0", "level:a_:1", "level:%:1", "trail:a:1"}) {
    ASSERT_TRUE(s.Change(EntityKind::Currency, kCoins, 1, true, {"Test", "None", "", id}).ok);
  }
  // Repeated: one id, however often it took part.
  ASSERT_TRUE(s.Change(EntityKind::Item, kShuffle, 1, true, {"Test", "None", "", "level:a:4:2:1:key"}).ok);
  // The ids come in the order they were first stored: sorted by text, the box would stand before
  // the key.
  EXPECT_EQ(s.TransactionIds("level:a:"),
            (std::vector<std::string>{"level:a:4:2:1:key", "level:a:4:2:1:box:0"}));
  // Taken as a pattern, this would match all four level ids; as a prefix it fits just one.
  EXPECT_EQ(s.TransactionIds("level:%"), (std::vector<std::string>{"level:%:1"}));
  EXPECT_TRUE(s.TransactionIds("gift:").empty());
}

TEST(NimbrelStoreTest, AGameStateWrittenWithAChangeIsNotWrittenByItsReplay) {
  NimbrelStore s;
  ASSERT_TRUE(s.Open(NimbrelStore::kMemory, SmallCatalogue()).ok);
  const TransactionMeta bonus{"Daily Bonus", "Daily Bonus", "", "dailyBonus.20815"};
  ASSERT_TRUE(s.Change(EntityKind::Currency, kCoins, 25, true, bonus, {{"dailyBonus.lastDay", "20815"}}).ok);
  EXPECT_EQ(s.GameState("dailyBonus.lastDay"), "20815");
  // Writes another value in between, so that a replay which wrote the state again would be
  // noticed.
  ASSERT_TRUE(s.SetGameState("dailyBonus.lastDay", "later").ok);
  ASSERT_TRUE(s.Change(EntityKind::Currency, kCoins, 25, true, bonus, {{"dailyBonus.lastDay", "20815"}}).ok);
  EXPECT_EQ(s.GameState("dailyBonus.lastDay"), "later");
  // The bonus of 25 is counted once on the opening 500, although both calls answered ok.
  EXPECT_EQ(Coins(s), 525);
}

TEST(NimbrelStoreTest, ASecondUserOfTheProfileIsRefused) {
  TempDir dir;
  NimbrelStore first;
  ASSERT_TRUE(first.Open(dir.File("service.db"), SmallCatalogue()).ok);
  NimbrelStore second;
  const auto refused = second.Open(dir.File("service.db"), SmallCatalogue());
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("in use"), std::string::npos) << refused.error;
  // Close must free the profile at once, while the object itself still exists; the same second
  // store can then open it.
  first.Close();
  EXPECT_TRUE(second.Open(dir.File("service.db"), SmallCatalogue()).ok);
}

// ---- crash safety ----

std::string Record(int64_t i) {
  // Several pages long, so that a torn write could not pass for a whole one.
  return R"({"i":)" + std::to_string(i) + R"(,"pad":")" + std::string(9000, static_cast<char>('a' + i % 26)) +
         "\"}";
}

// Reads the number back out of a text made by Record. The opening {"i": takes five characters, so
// in {"i":12,"pad"... the comma is at 7 and the two characters from 5 on give 12. Without a record
// the result is -1, which makes the first writer begin at 0.
int64_t RecordNumber(const std::string& text) {
  if (text.empty()) return -1;
  const auto comma = text.find(',');
  return std::stoll(text.substr(5, comma - 5));
}

// Writes records and balance changes for ever, telling the parent each one that is stored.
[[noreturn]] void WriteUntilKilled(const std::string& db, int out) {
  NimbrelStore s;
  if (!s.Open(db, SmallCatalogue()).ok) _exit(3);
  // Continues after the record found in the file, so numbers keep rising across kills, as the
  // parent's check needs.
  for (int64_t i = RecordNumber(s.GameState("private")) + 1;; ++i) {
    // The record is stored first and the number reported last, so a kill can leave the file at
    // most one record ahead of the parent. Reporting earlier would let the parent expect a record
    // that was never stored.
    if (!s.SetGameState("private", Record(i)).ok) _exit(4);
    const TransactionMeta meta{"Test", "None", "", "w" + std::to_string(i)};
    if (!s.Change(EntityKind::Currency, kCoins, 1 + i % 3, true, meta).ok) _exit(5);
    if (i % 4 == 0 && !s.Change(EntityKind::Currency, kCoins, 2, false, meta).ok) _exit(6);
    // Reached only when the record and its balance changes are stored. Each failure in this loop
    // has an exit code of its own, and leaving that way counts as stopping by itself.
    if (write(out, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(7);
  }
}

TEST(NimbrelStoreCrashTest, AKilledWriterLeavesTheLastConfirmedOrTheInFlightRecord) {
  TempDir dir;
  const std::string db = dir.File("service.db");
  // The fixed seed repeats the same kill counts on every run; where in a write each kill falls
  // still varies.
  std::mt19937 random(20240611);
  int64_t lastConfirmed = -1;
  int killedWhileWriting = 0;
  constexpr int kRounds = 220;
  for (int round = 0; round < kRounds; ++round) {
    // Kill after a random number of confirmations (none: while it opens), at once.
    const auto killed = testing::KillWriterAfter([&](int out) { WriteUntilKilled(db, out); },
                                                 static_cast<int>(random() % 6), 0, lastConfirmed);
    ASSERT_TRUE(killed.killed) << "the writer stopped by itself";
    lastConfirmed = killed.last;

    NimbrelStore s;
    const auto opened = s.Open(db, SmallCatalogue());
    ASSERT_TRUE(opened.ok) << opened.error;
    // A kill may leave unfinished work behind, but never a file that the store takes for
    // unreadable.
    ASSERT_TRUE(opened.setAside.empty()) << "round " << round;
    const std::string text = s.GameState("private");
    const int64_t found = RecordNumber(text);
    // With 7 confirmed, 7 or 8 may be found: 8 when the kill came after the record was stored but
    // before its number was reported. A 6 would be a lost write.
    ASSERT_TRUE(found == lastConfirmed || found == lastConfirmed + 1)
        << "round " << round << ": found " << found << ", confirmed " << lastConfirmed;
    if (found >= 0) {
      // Compares the whole text, padding included, so a record mixed from two writes fails even if
      // its number is right.
      ASSERT_EQ(text, Record(found));
    }
    killedWhileWriting += found == lastConfirmed + 1;
    ASSERT_EQ(Coins(s), s.LoggedSum(EntityKind::Currency, kCoins)) << "round " << round;
    // The next writer starts from the record found, not from the one confirmed. If 8 was found
    // after 7 was confirmed, it starts at 9, and a limit still based on 7 would wrongly reject
    // that.
    lastConfirmed = found;
  }
  // Rounds allow 0 to 5 confirmations, about 2.5 on average, so 220 of them should pass this mark
  // easily; writers stuck at the start would not.
  EXPECT_GT(lastConfirmed, kRounds);  // the writers got somewhere
  // Recorded and not checked, since the timing of the kills decides how often it happens.
  RecordProperty("killedWhileWriting", killedWhileWriting);
}

// Resets the account for ever, the whole of it or its balances, with a change between: every
// state a kill can leave must hold an account with its starting balances.
[[noreturn]] void ResetUntilKilled(const std::string& db, int out) {
  NimbrelStore s;
  if (!s.Open(db, SmallCatalogue()).ok) _exit(3);
  for (int64_t i = 0;; ++i) {
    // Even steps reset the player data and odd ones everything, so a round killed before its first
    // report was at work on the player data.
    const StoreResult reset = i % 2 ? s.ResetData() : s.ResetPlayerData();
    if (!reset.ok) _exit(4);
    if (!s.Change(EntityKind::Currency, kCoins, 3, true, {"Test", "None", "", "r" + std::to_string(i)}).ok) {
      _exit(5);
    }
    if (write(out, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(7);
  }
}

TEST(NimbrelStoreCrashTest, AKilledNewAccountOrResetLeavesTheStartingBalances) {
  TempDir dir;
  const std::string db = dir.File("service.db");
  std::mt19937 random(20261229);
  constexpr int kRounds = 160;
  int fresh = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Every third round from nothing: the kill comes while the first account is made.
    if (round % 3 == 0) {
      // The companion files go as well, so that nothing of the old database stands beside the new
      // one.
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db + suffix);
      ++fresh;
    }
    // A little past a random step, so that some kills fall inside a reset.
    const int steps = static_cast<int>(random() % 4);
    // The writer counts from 0 again in every round, so -1 is passed as the number confirmed so
    // far instead of a value carried over.
    const auto killed = testing::KillWriterAfter([&](int out) { ResetUntilKilled(db, out); }, steps,
                                                 static_cast<unsigned>(random() % 400), -1);
    ASSERT_TRUE(killed.killed) << "the writer stopped by itself";

    NimbrelStore s;
    ASSERT_TRUE(s.Open(db, SmallCatalogue()).ok) << "round " << round;
    // 500 to start with, only ever +3 on it, and a reset goes back to 500.
    const int64_t coins = Coins(s);
    ASSERT_GE(coins, 500) << "round " << round;
    // 500 and 503 pass, while 502 would mean a change applied in part; together with the lower
    // bound this also rules out an account left empty by a reset.
    ASSERT_EQ((coins - 500) % 3, 0) << "round " << round;
    ASSERT_EQ(coins, s.LoggedSum(EntityKind::Currency, kCoins)) << "round " << round;
    int starts = 0;
    for (const LoggedChange& c : s.Log()) starts += c.reason == "Initial Value";
    // The opening grant must itself be in the log, so a reset may not leave the account without
    // its starting entry.
    ASSERT_GE(starts, 1) << "round " << round;
  }
  // Rounds 0, 3 and so on up to 159 start from nothing, which makes 54 of the 160.
  RecordProperty("freshRounds", fresh);
}

}  // namespace
}  // namespace tc::platform

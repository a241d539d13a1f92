#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/engine/Log.h"
#include "platform/sdk/NimbrelStore.h"

namespace tc::platform {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kKeys = 1;
constexpr int32_t kCoins = 2;
constexpr int32_t kShuffle = 4;
constexpr int32_t kLife = 7;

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
    path_ = base /
            ("tc-store-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

int64_t Coins(NimbrelStore& s) { return s.Balance(EntityKind::Currency, kCoins); }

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
    const StoreResult r = s.Change(c.kind, c.id, c.amount, c.add, {"Test", "None", "", "t1"});
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.errorName, c.error) << c.what;
  }
  EXPECT_EQ(Coins(s), 500);
  EXPECT_EQ(s.Balance(EntityKind::Item, kLife), 0);
  // The refused id was never used: it still works once.
  EXPECT_TRUE(s.Change(EntityKind::Currency, kCoins, 501, false, {"Test", "None", "", "t2"}).errorName ==
              "NotEnoughCurrency");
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
    EXPECT_TRUE(s.Change(EntityKind::Currency, kCoins, 1000, true, meta).ok);
    EXPECT_TRUE(s.Change(EntityKind::Item, kShuffle, 3, true, meta).ok);
  }
  EXPECT_EQ(Coins(s), 1500);
  EXPECT_EQ(s.Balance(EntityKind::Item, kShuffle), 3);
  // Without an id every change is its own.
  EXPECT_TRUE(s.Change(EntityKind::Item, kShuffle, 1, true, {"Reward", "None", "", ""}).ok);
  EXPECT_TRUE(s.Change(EntityKind::Item, kShuffle, 1, true, {"Reward", "None", "", ""}).ok);
  EXPECT_EQ(s.Balance(EntityKind::Item, kShuffle), 5);
  ExpectBalancesMatchLogs(s);
}

TEST(NimbrelStoreTest, ABundleIsBoughtWholeOrNotAtAll) {
  NimbrelStore s;
  ASSERT_TRUE(s.Open(NimbrelStore::kMemory, SmallCatalogue()).ok);
  // Coins enough, keys not: nothing is taken.
  const StoreResult refused = s.BuyBundle(2, {"Item Bought", "Shop", "", "b1"});
  EXPECT_EQ(refused.errorName, "NotEnoughCurrency");
  EXPECT_EQ(Coins(s), 500);
  EXPECT_EQ(s.Balance(EntityKind::Item, kLife), 0);
  EXPECT_EQ(s.BuyBundle(77, {"Item Bought", "Shop", "", "b2"}).errorName, "UserDataError");

  ASSERT_TRUE(s.Change(EntityKind::Currency, kKeys, 5, true, {"Test", "None", "", ""}).ok);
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
    ASSERT_TRUE(s.Change(EntityKind::Currency, kCoins, 7, true, {hostile, hostile, hostile, hostile}).ok);
    ASSERT_TRUE(s.Change(EntityKind::Currency, kCoins, 7, true, {hostile, hostile, hostile, hostile}).ok);
  }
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
    std::ofstream(db) << "this is no database, but somebody's notes";
  }
  LogCapture log;
  {
    NimbrelStore s;
    const auto opened = s.Open(db, SmallCatalogue());
    ASSERT_TRUE(opened.ok) << opened.error;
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
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  const auto before = fs::file_size(db);
  NimbrelStore s;
  const auto opened = s.Open(db, SmallCatalogue());
  EXPECT_FALSE(opened.ok);
  EXPECT_NE(opened.error.find("newer"), std::string::npos) << opened.error;
  EXPECT_EQ(fs::file_size(db), before);
}

TEST(NimbrelStoreTest, ASecondUserOfTheProfileIsRefused) {
  TempDir dir;
  NimbrelStore first;
  ASSERT_TRUE(first.Open(dir.File("service.db"), SmallCatalogue()).ok);
  NimbrelStore second;
  const auto refused = second.Open(dir.File("service.db"), SmallCatalogue());
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("in use"), std::string::npos) << refused.error;
  first.Close();
  EXPECT_TRUE(second.Open(dir.File("service.db"), SmallCatalogue()).ok);
}

// ---- crash safety ----

std::string Record(int64_t i) {
  // Several pages long, so that a torn write could not pass for a whole one.
  return R"({"i":)" + std::to_string(i) + R"(,"pad":")" + std::string(9000, static_cast<char>('a' + i % 26)) +
         "\"}";
}

int64_t RecordNumber(const std::string& text) {
  if (text.empty()) return -1;
  const auto comma = text.find(',');
  return std::stoll(text.substr(5, comma - 5));
}

// Writes records and balance changes for ever, telling the parent each one that is stored.
[[noreturn]] void WriteUntilKilled(const std::string& db, int out) {
  NimbrelStore s;
  if (!s.Open(db, SmallCatalogue()).ok) _exit(3);
  for (int64_t i = RecordNumber(s.GameState("private")) + 1;; ++i) {
    if (!s.SetGameState("private", Record(i)).ok) _exit(4);
    const TransactionMeta meta{"Test", "None", "", "w" + std::to_string(i)};
    if (!s.Change(EntityKind::Currency, kCoins, 1 + i % 3, true, meta).ok) _exit(5);
    if (i % 4 == 0 && !s.Change(EntityKind::Currency, kCoins, 2, false, meta).ok) _exit(6);
    if (write(out, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(7);
  }
}

TEST(NimbrelStoreCrashTest, AKilledWriterLeavesTheLastConfirmedOrTheInFlightRecord) {
  TempDir dir;
  const std::string db = dir.File("service.db");
  std::mt19937 random(20240611);
  int64_t lastConfirmed = -1;
  int killedWhileWriting = 0;
  constexpr int kRounds = 220;
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      WriteUntilKilled(db, fds[1]);
    }
    close(fds[1]);
    // Kill after a random number of confirmations (none: while it opens), at once.
    const int wait = static_cast<int>(random() % 6);
    for (int n = 0; n < wait; ++n) {
      int64_t i = 0;
      if (read(fds[0], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) break;
      lastConfirmed = i;
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
    for (int64_t i = 0; read(fds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i);) lastConfirmed = i;
    close(fds[0]);

    NimbrelStore s;
    const auto opened = s.Open(db, SmallCatalogue());
    ASSERT_TRUE(opened.ok) << opened.error;
    ASSERT_TRUE(opened.setAside.empty()) << "round " << round;
    const std::string text = s.GameState("private");
    const int64_t found = RecordNumber(text);
    ASSERT_TRUE(found == lastConfirmed || found == lastConfirmed + 1)
        << "round " << round << ": found " << found << ", confirmed " << lastConfirmed;
    if (found >= 0) {
      ASSERT_EQ(text, Record(found));
    }
    killedWhileWriting += found == lastConfirmed + 1;
    ASSERT_EQ(Coins(s), s.LoggedSum(EntityKind::Currency, kCoins)) << "round " << round;
    lastConfirmed = found;
  }
  EXPECT_GT(lastConfirmed, kRounds);  // the writers got somewhere
  RecordProperty("killedWhileWriting", killedWhileWriting);
}

}  // namespace
}  // namespace tc::platform

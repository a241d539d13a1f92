/*
 * Runs the command lines shown in the README and the docs pages as real processes and checks exit
 * codes and JSON output against a table. ReadBlocks turns the fenced blocks of a page into
 * examples, and ExpectedFor finds the table row for an example by its exact text. One plain test
 * demands a row for each example, while the parameterised one runs a block's examples in order
 * through a shell in a scratch folder. The blocks are gathered when the suite is instantiated, so
 * the pages are read before any test runs.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tc {
namespace {

namespace fs = std::filesystem;

// Every command line the README and the pages under docs/ show in a code block is run as a
// reader would type it, so an example cannot break unnoticed. A line is left out when it is a synopsis (an option in
// brackets, or a placeholder other than FILE, DIR and P, which stand for a scratch picture,
// folder and profile), when it opens a window (neither --headless nor a tool), or when its
// comment says "(runs long)". The lines of one code block run in order in one scratch folder,
// as a reader's session: a profile one line makes, the next line reads.
struct Example {
  // Keeps the quotes as written, because this text is also the key into kExpected.
  std::string command;  // after "tilecase", continuation lines joined, without its comment
  std::vector<std::string> args;
};
struct Block {
  std::string page;  // README.md, or docs/NAME.md
  // Goes into the test name and the scratch folder name, where it tells the blocks of one page
  // apart.
  int line = 0;      // the page's line of its first example
  std::vector<Example> examples;
};

// Words split at blanks, with '…' quoting kept whole (the README quotes JSON that way).
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // `any` records that a word has begun even if it is still empty, so '' yields an empty word
  // while a run of blanks yields none.
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '\'') {
      // The quote itself is dropped and may stand inside a word: a'b c'd becomes the one word "ab
      // cd". Double quotes and backslashes are ordinary characters here.
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  // The last word has no blank after it to push it. An unclosed quote makes the rest of the line
  // part of that word.
  if (any) words.push_back(word);
  return words;
}

// First words that let a command count as an example without --headless. A new tool needs an entry
// here, or its examples are left out without a failure.
const std::set<std::string> kTools = {"offers", "trail", "profile", "bot", "features", "texts",
                                      "notifications", "share-link", "explore", "achievements",
                                      "stats-receiver", "level-flags", "deal"};

// The front page, then the pages it links to, by name.
std::vector<std::string> Pages() {
  // The data folder sits directly under the root that also holds README.md and docs/.
  const fs::path root = fs::path(TC_DATA_DIR).parent_path();
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(root / "docs")) {
    // Only pages directly in docs/ are taken, since this iterator does not go into subfolders. It
    // throws if docs/ does not exist.
    if (entry.path().extension() == ".md") pages.push_back("docs/" + entry.path().filename().string());
  }
  // Directory order is unspecified, so sorting keeps the order of the tests stable. The README
  // goes in afterwards to stay first.
  std::sort(pages.begin(), pages.end());
  pages.insert(pages.begin(), "README.md");
  return pages;
}

// Appends to `blocks`, whose last element is the block being read. A page that cannot be opened
// gives no lines and so adds nothing.
void ReadBlocks(const std::string& page, std::vector<Block>& blocks) {
  std::ifstream in(fs::path(TC_DATA_DIR).parent_path() / page);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  bool inBlock = false;
  // Matches a placeholder only as a whole word between blanks: "--seed N" is caught, "--seed 3"
  // and "Coins=N" are not. FILE, DIR and P are absent because RunExample replaces them.
  const std::regex placeholder(R"((^| )(N|K|F|C|S|ISO|POINT|NAME|WINDOW|WxH)( |$))");
  for (size_t i = 0; i < lines.size(); ++i) {
    // On a blank line the search gives npos, which the minimum cuts to the line's length, so
    // substr returns an empty string instead of throwing.
    std::string l = lines[i].substr(std::min(lines[i].find_first_not_of(' '), lines[i].size()));
    if (l.rfind("```", 0) == 0) {
      inBlock = !inBlock;
      // Pushed at each opening fence, even if no example follows, so that blocks.back() below is
      // the current block. ReadmeBlocks drops the empty ones.
      if (inBlock) blocks.push_back({page, 0, {}});
      continue;
    }
    // Taken before the continuation loop moves `i` on, so it names the line where the command
    // starts, counted from 1.
    const int at = static_cast<int>(i) + 1;
    if (!inBlock || l.rfind("tilecase ", 0) != 0) continue;
    // The backslash goes and the next line is added without its indentation, so "a \" and "   b"
    // join to "a b"; the blank before the backslash is what separates the words. Advancing `i`
    // keeps the outer loop from reading the joined line again. A backslash on the page's last line
    // stays.
    while (!l.empty() && l.back() == '\\' && i + 1 < lines.size()) {
      l.pop_back();
      const std::string& next = lines[++i];
      l += next.substr(std::min(next.find_first_not_of(' '), next.size()));
    }
    Example e;
    std::string command = l;
    std::string comment;
    // A comment needs a blank before its #, so a # inside a word stays in the command. Quotes are
    // not considered here.
    if (const size_t hash = l.find(" #"); hash != std::string::npos) {
      command = l.substr(0, hash);
      comment = l.substr(hash);
    }
    if (comment.find("(runs long)") != std::string::npos) continue;
    // Any opening bracket rules a command out, even one inside quoted JSON.
    if (command.find('[') != std::string::npos || std::regex_search(command, placeholder)) continue;
    while (!command.empty() && command.back() == ' ') command.pop_back();
    e.command = command.substr(std::string("tilecase ").size());
    e.args = Words(e.command);
    const bool headless = std::find(e.args.begin(), e.args.end(), "--headless") != e.args.end();
    // "profile show" passes by its first word, while "--level x" alone does not. The empty check
    // comes first because front() needs an element.
    if (!headless && (e.args.empty() || !kTools.count(e.args.front()))) continue;
    // Set only by the first example that is kept, which may stand well below the fence.
    if (blocks.back().examples.empty()) blocks.back().line = at;
    blocks.back().examples.push_back(std::move(e));
  }
}

std::vector<Block> ReadmeBlocks() {
  std::vector<Block> blocks;
  for (const std::string& page : Pages()) ReadBlocks(page, blocks);
  // BlockName takes the first example of its block, so a block without one must not reach the
  // instantiation.
  std::erase_if(blocks, [](const Block& b) { return b.examples.empty(); });
  return blocks;
}

// What each example ends with: its exit code and keys one of the JSON lines it prints holds
// (none: it prints no JSON line). A README example without a row here fails.
struct Expected {
  // Compared in full, so a changed blank, option order or number in a page needs the same change
  // here.
  const char* command;  // as the README shows it after "tilecase", without its comment
  // Not zero where the page shows a command that is meant to fail, such as the shop tap that
  // reports a miss.
  int code;
  // One line must hold all of these at its top level; further keys in that line are allowed.
  std::vector<std::string> keys;
};

// Rows are found by text, so their order is free. The check runs from the pages to this table: an
// example needs a row, but a row needs no example.
const std::vector<Expected> kExpected = {
    {"--headless --show map --screenshot docs/front-page.png",
     0, {"case", "chapter", "pins"}},
    {"--headless --show map --scroll 0.2 --screenshot left.png",
     0, {"case", "chapter", "pins"}},
    {"--headless --show map --scroll 0.8 --screenshot right.png",
     0, {"case", "chapter", "pins"}},
    {"--headless --level data/levels/17_footprints.json --frames 120 --screenshot loupe.png",
     0, {}},
    {"--headless --level data/levels/20_showdown.json --autoplay --frames 900 --screenshot boss.png",
     0, {}},
    {"--headless --level data/levels/12_citadel.json --autoplay --seed 3",
     0, {"added", "changed", "frames", "frozen", "moves", "reason"}},
    {"--headless --level data/levels/12_citadel.json --autoplay --seed 11",
     0, {"added", "changed", "frames", "frozen", "moves", "reason"}},
    {"--headless --level data/levels/12_citadel.json --autoplay --seed 3 --frames 445 --screenshot docs/level-in-play.png",
     0, {}},
    {"--headless --level data/levels/12_citadel.json --autoplay --seed 3 --power-up shuffle@3 --power-up lightning@10 --power-up gavel@20",
     0, {"added", "changed", "frames", "frozen", "moves", "powerUps"}},
    {"--headless --level data/levels/13_specials.json --autoplay --seed 4 --match-interval 2000",
     0, {"added", "changed", "frames", "frozen", "moves", "reason"}},
    {"--headless --level data/levels/13_specials.json --autoplay --match-interval 1200 --seed 4 --frames 2250 --screenshot docs/special-tiles.png",
     0, {}},
    {"--headless --list-windows",
     0, {"class", "context", "id", "name", "template"}},
    {"--headless --show Error --context '\"OnServerConnectionError\"' --screenshot docs/window-error.png",
     0, {"buttons", "frames", "opened", "problems", "stack", "texts"}},
    {"--headless --show ExitLevelConfirmation --level data/levels/01_footbridge.json --screenshot docs/window-exit-level.png",
     0, {"buttons", "frames", "opened", "problems", "stack", "texts"}},
    {"--headless --grant Coins=0 --show SimpleShopInApp --tap Panel/Viewport/Content/Row6/Buy --screenshot /tmp/shop.png",
     1, {"miss", "opened", "reason", "stack", "tap", "tapped"}},
    {"--headless --level data/levels/01_footbridge.json --grant Coins=900 --grant Lightning=0 --tap GameHUD/Bottom/Content/PowerUps/Lightning --tap Windows/AdPowerUpPopup/Panel/Shop --tap Windows/BuyPowerUp/Panel/Buy --screenshot /tmp/buy.png",
     0, {"balances", "level", "purchases", "stack", "taps"}},
    {"--headless --level data/levels/01_footbridge.json --autoplay --windows --screenshot-each /tmp/windows",
     0, {"added", "changed", "frames", "frozen", "moves", "reason"}},
    {"--headless --level data/levels/13_lamplight.json --autoplay --seed 3",
     0, {"added", "changed", "collected", "elements", "frames", "frozen"}},
    {"--headless --level data/levels/21_evidence_run.json --autoplay --seed 3",
     0, {"added", "changed", "frames", "frozen", "items", "itemsAtGoal"}},
    {"--headless --level data/levels/13_lamplight.json --autoplay --seed 3 --frames 640 --screenshot docs/collect-level.png",
     0, {}},
    {"--headless --level data/levels/21_evidence_run.json --autoplay --seed 3 --frames 520 --screenshot docs/free-item-level.png",
     0, {}},
    {"--headless --profile /tmp/p --play 2 --seed 3",
     0, {"key", "level", "next", "result", "skill", "stars"}},
    {"--headless --profile /tmp/p --play 1 --screenshot /tmp/p.png",
     0, {"key", "level", "next", "result", "skill", "stars"}},
    {"profile show --profile /tmp/p",
     0, {"account", "balances", "record"}},
    {"profile reset --profile /tmp/p",
     0, {"account", "balances", "record"}},
    {"--headless --profile /tmp/l --play 1 --fail --device-time 2026-03-01T10:00:00Z",
     0, {"key", "level", "next", "result", "skill", "stars"}},
    {"profile show --profile /tmp/l --device-time 2026-03-01T10:31:00Z",
     0, {"account", "balances", "record"}},
    {"--headless --buy com.dazarazovo.qzr.goldpack6",
     0, {"confirmed", "error", "granted", "result", "sku", "transactionId"}},
    {"--headless --rewarded-ad",
     0, {"loadAttempts", "result", "retryDelaysS"}},
    {"--headless --grant Coins=1500 --show SimpleShopBundles --tap Panel/Viewport/Content/Row0/Buy --screenshot /tmp/shop.png",
     0, {"balances", "buttons", "frames", "opened", "problems", "purchases"}},
    {"--headless --grant Coins=0 --show SimpleShopInApp --tap Panel/Viewport/Content/Row1/Buy --screenshot /tmp/coins.png",
     0, {"balances", "buttons", "frames", "opened", "problems", "purchases"}},
    {"--headless --grant TileSet02=20 --show SimpleShopTileSet --tap Panel/Viewport/Content/Strip/Content/TileSet02 --tap Panel/Viewport/Content/Row0/Select --frames 30 --screenshot /tmp/tiles.png",
     0, {"balances", "buttons", "frames", "opened", "problems", "purchases"}},
    {"--headless --screen 1125x2436 --safe-area 0,132,1125,2172 --show Shop --screenshot /tmp/x.png",
     0, {"buttons", "frames", "opened", "problems", "stack", "texts"}},
    {"--headless --screen 1536x2048 --level data/levels/01_footbridge.json --screenshot /tmp/t.png",
     0, {}},
    {"offers --server-time 2026-12-20T12:00:00Z --screenshot map.png",
     0, {"id", "state", "timeLeftMs", "triggerIndex", "wasShown"}},
    {"offers --server-time 2026-12-20T12:00:00Z --open StarterPack_2_0 --screenshot window.png",
     0, {"id", "state", "timeLeftMs", "triggerIndex", "wasShown"}},
    {"offers --profile DIR --server-time 2026-12-20T12:00:00Z --buy StarterPack_2_0",
     0, {"id", "state", "timeLeftMs", "triggerIndex", "wasShown"}},
    {"--headless --services tests/cli/social --social-login",
     0, {"asked", "deleted", "friends", "listed", "merge", "restarted"}},
    {"--headless --services tests/cli/social --take-gifts all",
     0, {"deleted", "lives", "refused", "sent", "taken"}},
    {"--headless --show Inbox --tap Panel/FriendsTab --tap Panel/FriendsTab/On/GiftAll --screenshot /tmp/dialog.png",
     0, {"buttons", "frames", "opened", "photos", "problems", "socialDialog"}},
    {"--headless --show NimbrelLoginWindow --context '{\"panel\": \"sureWantToLoseLocalProfileState\", \"socialId\": \"1002\"}' --screenshot /tmp/login.png",
     0, {"buttons", "frames", "opened", "photos", "problems", "stack"}},
    {"bot --level-file data/levels/12_citadel.json --attempts 20 -v",
     0, {}},
    {"--headless --log-level warning --level data/levels/12_citadel.json --autoplay --seed 3",
     0, {"added", "changed", "frames", "frozen", "moves", "reason"}},
    {"bot --case TUT --attempts 200",
     0, {}},
    {"bot --case TUT --level TUT-003 --attempts 50 --seed 2 --json",
     0, {"disableChoreography", "failedCount", "favoreSpecialTiles", "flowerPairs", "freezingTiles", "hiddenTiles"}},
    {"bot --level-file data/levels/12_citadel.json --attempts 100",
     0, {}},
    {"features",
     0, {"level", "locked", "stars", "type"}},
    {"--headless --language French --show SelectLocale --frames 90 --screenshot /tmp/l.png",
     0, {"buttons", "frames", "opened", "problems", "stack", "texts"}},
    {"texts --locale fr_FR --key ui/window/SelectLocale/current --arg Deutsch",
     0, {"found", "key", "locale", "text"}},
    {"--headless --until-map",
     0, {"dailyBonus", "frames", "milestones", "splash"}},
    {"--headless --level data/levels/12_citadel.json --autoplay --track -",
     0, {"event", "parameters", "service"}},
    {"--headless --show map --server-time 2025-12-31T00:00:00Z --screenshot FILE",
     0, {"case", "chapter", "pins"}},
    {"--headless --show map --offline --screenshot FILE",
     0, {"case", "chapter", "pins"}},
    {"--headless --frames 60 --press F8@30 --screenshot cheats.png",
     0, {}},
    {"notifications --profile P --device-time 2026-03-02T12:00:00Z",
     0, {}},
    {"share-link --type CaseSolved --case KZQ --locale fr",
     0, {"link"}},
};

// Returns a pointer into the constant table, or null if no row has this text.
const Expected* ExpectedFor(const std::string& command) {
  for (const Expected& e : kExpected) {
    if (command == e.command) return &e;
  }
  return nullptr;
}

// A shell word: single quotes around anything but the plainest text.
std::string Quoted(const std::string& word) {
  // The whole word must match, so an empty one falls through and comes out as '', which keeps it
  // as an argument.
  if (std::regex_match(word, std::regex(R"([A-Za-z0-9_./=@,:+-]+)"))) return word;
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// GoogleTest finds this by argument lookup and uses it to name the block in its messages, in place
// of a dump of the object's bytes.
void PrintTo(const Block& b, std::ostream* os) { *os << b.page << "'s line " << b.line; }

// The parameter is a whole block, not one example, because later lines may read what earlier ones
// wrote.
class ReadmeBlockTest : public ::testing::TestWithParam<Block> {};

TEST(ReadmeExamplesTest, TheReadmeShowsExamplesAndEachHasAnExpectation) {
  size_t count = 0;
  std::set<std::string> pages;
  for (const Block& b : ReadmeBlocks()) {
    pages.insert(b.page);
    for (const Example& e : b.examples) {
      ++count;
      // A non-fatal check, so one run lists all the examples that lack a row.
      EXPECT_NE(ExpectedFor(e.command), nullptr)
          << "no expectation for " << b.page << "'s \"tilecase " << e.command
          << "\": add one to kExpected";
    }
  }
  // With a wrong path the loops above would run zero times and pass, so these lower bounds make
  // sure something was read.
  EXPECT_GT(count, 20u) << "the pages' code blocks were not found";
  // The front page's own example and those of the pages it links to.
  EXPECT_TRUE(pages.count("README.md"));
  EXPECT_GT(pages.size(), 3u) << "the pages under docs/ were not read";
}

// Runs one example in `dir`; its exit status, standard output and the end of its log.
struct Ran {
  // Stays -1 if the shell cannot be started. Otherwise it is the wait status from pclose, which
  // has to be decoded with WIFEXITED and WEXITSTATUS.
  int status = -1;
  std::string out;
  std::string log;
};
Ran RunExample(const Example& e, const fs::path& dir) {
  // The folder changes only in the child shell, so this process keeps its own. SDL's dummy drivers
  // let the program run without a display or a sound device.
  std::string command = "cd " + Quoted(dir.string()) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                        Quoted(TC_TILECASE);
  // Works on a copy of each word, so the example's text still matches its row. Only whole words
  // are replaced.
  for (std::string a : e.args) {
    if (a == "FILE") a = "out.png";
    if (a == "DIR") a = "dir";
    if (a == "P") a = "profile";
    // "/tmp/p" becomes "tmp/p" and then DIR/tmp/p inside the scratch folder. With the leading
    // slash kept, joining the paths would discard `dir` altogether.
    if (a.rfind("/tmp/", 0) == 0) a = (dir / a.substr(1)).string();
    command += " " + Quoted(a);
  }
  // The log goes to a file of its own so that standard output holds only what the test parses.
  // Each example overwrites the one before.
  command += " 2>" + Quoted((dir / "stderr.txt").string());
  Ran ran;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  // The pipe is drained before pclose, since a child with much to print would otherwise be cut off
  // or never finish.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
  ran.status = pclose(pipe);
  std::ifstream errFile(dir / "stderr.txt");
  std::stringstream err;
  err << errFile.rdbuf();
  // Keeps the last 2000 characters: of a log of 5000 the first 3000 are dropped.
  ran.log = err.str().size() > 2000 ? err.str().substr(err.str().size() - 2000) : err.str();
  return ran;
}

TEST_P(ReadmeBlockTest, EachLineRunsAsShown) {
  // A scratch folder with the data and test files beside it: the examples' relative paths
  // resolve there, and their pictures and profiles land in it (/tmp/ is moved into it too).
  // A folder of its own each run: test runs of other checkouts on this machine share /tmp/.
  std::string pattern = (fs::path(::testing::TempDir()) /
                         ("readme-" + fs::path(GetParam().page).stem().string() + "-" +
                          std::to_string(GetParam().line) + "-XXXXXX"))
                            .string();
  // mkdtemp replaces the X's in place, so it needs the writable buffer, and `pattern` holds the
  // real path afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
  const fs::path dir = pattern;
  // A failed ASSERT returns at once, so the folder is removed by a destructor. The error code
  // keeps remove_all from throwing there.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{dir};
  // A real folder, not a link, so pictures an example saves under docs/ do not overwrite those of
  // the source tree.
  fs::create_directories(dir / "docs");
  fs::create_directories(dir / "tmp");
  const fs::path root = fs::path(TC_DATA_DIR).parent_path();
  // Links save copying the files. Removing the scratch folder later deletes the links and not what
  // they point to.
  fs::create_directory_symlink(root / "data", dir / "data");
  fs::create_directory_symlink(root / "tests", dir / "tests");
  for (const Example& e : GetParam().examples) {
    SCOPED_TRACE("tilecase " + e.command);
    const Expected* expected = ExpectedFor(e.command);
    if (!expected) continue;  // reported by the test above
    const Ran ran = RunExample(e, dir);
    // A process ended by a signal has no exit code to compare. The assertion also stops the block,
    // as its later lines may build on this one.
    ASSERT_TRUE(WIFEXITED(ran.status)) << ran.log;
    EXPECT_EQ(WEXITSTATUS(ran.status), expected->code) << ran.log;
    // Every JSON line parses; one of them holds all the keys (a run may print event lines too).
    std::istringstream lines(ran.out);
    int jsonLines = 0;
    bool keysFound = false;
    for (std::string l; std::getline(lines, l);) {
      // Plain text lines are skipped; only a line that begins with a brace is held to be JSON.
      if (l.empty() || l.front() != '{') continue;
      ++jsonLines;
      // With exceptions off, bad input gives a discarded value, which is not an object and so
      // fails the next line.
      const nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
      ASSERT_TRUE(j.is_object()) << "not JSON: " << l;
      // Once true it stays true, but the keys are never pooled: two lines holding half of them
      // each do not count.
      keysFound = keysFound || std::all_of(expected->keys.begin(), expected->keys.end(),
                                           [&j](const std::string& key) { return j.contains(key); });
    }
    if (expected->keys.empty()) {
      EXPECT_EQ(jsonLines, 0) << ran.out;
    } else {
      EXPECT_TRUE(keysFound) << "no JSON line holds every expected key:\n" << ran.out;
    }
  }
  // On the normal path a failure to remove the folder throws and so shows up. The destructor then
  // finds nothing left.
  fs::remove_all(dir);
}

std::string BlockName(const ::testing::TestParamInfo<Block>& info) {
  std::string name = fs::path(info.param.page).stem().string() + "_line" +
                     std::to_string(info.param.line) + "_";
  // GoogleTest accepts only letters, digits and underscores in a test name, so a hyphen in a
  // page's name has to go.
  std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; });
  for (const std::string& a : info.param.examples.front().args) {
    for (char c : a) {
      if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    // Checked after a whole word, so the name can pass 50 characters by the length of the last
    // one.
    if (name.size() > 50) break;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeBlockTest, ::testing::ValuesIn(ReadmeBlocks()), BlockName);

}  // namespace
}  // namespace tc

// The saved player record at the size of a long-time player's: 5 cases of 300 levels, 200
// trail runs and 500 life gifts (about 150 KB of text). Writing and loading the text, one
// write transaction of it in the service's store on disk, and the store's size on disk
// (database and its log) after 10,000 such writes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AllocCounter.h"
#include "QuietLog.h"
#include "gameplay/profile/PrivateGameState.h"
#include "platform/sdk/NimbrelStore.h"

namespace {

using namespace tc;
namespace fs = std::filesystem;

// Measures what it costs to turn a large player record into JSON, to read it back and to store it.
// The sample is assembled by hand and then passed through FromJson and ToJson, so the benchmarks
// use the text the record class itself writes. Text() keeps that one copy for them all. The two
// store benchmarks each open a database in a temporary folder, alter one character before each
// write so that no two writes in a row are the same, and delete the folder afterwards.
std::string BigRecordText() {
  std::string text = R"({"CaseStats":[)";
  for (int c = 0; c < 5; ++c) {
    if (c) text += ',';
    text += R"({"id":)" + std::to_string(c) + R"(,"levelStats":[)";
    for (int i = 0; i < 300; ++i) {
      if (i) text += ',';
      text += R"({"score":)" + std::to_string(10000 + i * 37) + R"(,"stars":3,"winsCount":)" +
              std::to_string(i % 7 + 1) + R"(,"attemptsCount":)" + std::to_string(i % 11 + 1) +
              R"(,"rewardReceived":10})";
    }
    text += R"(],"storyLineState":{"levelId":{"caseId":0,"index":299},"type":30,"storyObjectIndex":1,"storyObjectStep":2,"shown":true},"lastStateViewedByUser":3,"newCaseNotificationShown":true})";
  }
  text += R"(],"SegmentName":"whales","LastCompletedMilestone":"RUV-300_level_completion_completed","ChallengeTrailsEventStats":[)";
  for (int t = 0; t < 200; ++t) {
    if (t) text += ',';
    text += R"({"id":)" + std::to_string(101 + t % 20) +
            R"(,"rewardGrantedIndex":2,"introDialogWasShown":true,"wasRead":true,"startTime":)" +
            std::to_string(1700000000 + t * 86400) + R"(,"gameplayTimeLeft":3600})";
  }
  text += R"(],"DatesOfFacebookHeartGifts":{)";
  for (int g = 0; g < 500; ++g) {
    if (g) text += ',';
    text += "\"10" + std::to_string(2000000000000LL + g * 7919) + "\":" + std::to_string(1700000000 + g);
  }
  text += R"(},"IsDirty":false})";
  return PrivateGameState::FromJson(text).ToJson();
}

const std::string& Text() {
  static const std::string text = BigRecordText();
  return text;
}

// One currency, id 2, is declared because the size benchmark makes balance changes to it.
platform::ServiceCatalogue Catalogue() {
  return platform::ServiceCatalogue::Parse(
      R"({"gameData": {"Currencies": [{"id": 2, "name": "Coins"}]}, "newAccount": []})", "bench");
}

// A fresh folder of its own under the temporary folder ($TMPDIR): the benchmark leaves nothing
// where it was started. Point TMPDIR at a disk to have the file system's cost in the figures.
fs::path StoreDir(const char* name) {
  std::string pattern =
      (fs::temp_directory_path() / (std::string("tc-record-bench-") + name + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so pattern must be a writable buffer and holds the real
  // folder name afterwards.
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "record_bench: no temporary folder: %s\n", pattern.c_str());
    std::exit(1);
  }
  return fs::path(pattern);
}

void BM_RecordWrite(benchmark::State& state) {
  // Parsed before the loop, so the timing holds only ToJson.
  const PrivateGameState record = PrivateGameState::FromJson(Text());
  for (auto _ : state) {
    std::string out = record.ToJson();
    benchmark::DoNotOptimize(out);
  }
  state.counters["KB"] = static_cast<double>(Text().size()) / 1024.0;
}
BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMicrosecond);

void BM_RecordLoad(benchmark::State& state) {
  for (auto _ : state) {
    PrivateGameState record = PrivateGameState::FromJson(Text());
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_RecordLoad)->Unit(benchmark::kMicrosecond);

void BM_ServiceWriteTransaction(benchmark::State& state) {
  const fs::path dir = StoreDir("write");
  {
    // The inner block ends the store's life before the folder under it is removed.
    platform::NimbrelStore store;
    if (!store.Open((dir / "service.db").string(), Catalogue()).ok) {
      state.SkipWithError("the store cannot be opened");
      fs::remove_all(dir);
      return;
    }
    std::string text = Text();
    size_t n = 0;
    for (auto _ : state) {
      // In the text as BigRecordText lays it out, the 20th character from the end is the tens
      // digit of the last gift's time (1700000499). Swapping one digit for another keeps the
      // length and leaves the JSON valid; a change to the end of the record would move this
      // position.
      text[text.size() - 20] = static_cast<char>('0' + n++ % 10);  // a different record each time
      if (!store.SetGameState("private", text).ok) state.SkipWithError("the write was refused");
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ServiceWriteTransaction)->Unit(benchmark::kMicrosecond);

void BM_StoreSizeAfter10000Writes(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path dir = StoreDir("size");
    platform::NimbrelStore store;
    if (!store.Open((dir / "service.db").string(), Catalogue()).ok) {
      state.SkipWithError("the store cannot be opened");
      fs::remove_all(dir);
      return;
    }
    std::string text = Text();
    for (int i = 0; i < 10000; ++i) {
      text[text.size() - 20] = static_cast<char>('0' + i % 10);
      store.SetGameState("private", text);
      // True for 1,000 of the 10,000 passes, so balance changes are mixed in with the record
      // writes.
      if (i % 10 == 0) {
        store.Change(platform::EntityKind::Currency, 2, 5, true, {"Level Complete", "None", "", ""});
      }
    }
    uintmax_t bytes = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      // A file that does not exist sets ec and adds nothing; without ec, file_size would throw.
      std::error_code ec;
      const auto size = fs::file_size(dir / (std::string("service.db") + suffix), ec);
      if (!ec) bytes += size;
    }
    state.counters["MB_on_disk"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    // Closed only after the sizes are read, so a write-ahead log that closing would fold into the
    // database is still counted.
    store.Close();
    fs::remove_all(dir);
  }
}
// One pass already does 10,000 writes, and the result is the MB_on_disk counter rather than the
// time.
BENCHMARK(BM_StoreSizeAfter10000Writes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

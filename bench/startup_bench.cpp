// Start-up to an interactive main menu, measured as a whole process: each iteration starts
// `tilecase --headless --until-main-menu`, which stops at the "main_menu_opened" milestone and
// prints when it came. Target: under 150 ms.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// Runs the game once; false when it did not reach the main menu. `menuMs` is what the game
// itself reports (from the start of main to the milestone).
bool RunOnce(double& menuMs) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
  char program[] = TC_TILECASE;
  char headless[] = "--headless";
  char until[] = "--until-main-menu";
  char* argv[] = {program, headless, until, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const size_t at = text.find("main_menu_opened at frame ");
  if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  const size_t comma = text.find(", ", at);
  menuMs = comma == std::string::npos ? 0.0 : std::strtod(text.c_str() + comma + 2, nullptr);
  return true;
}

void BM_StartUpToMainMenu(benchmark::State& state) {
  double total = 0.0;
  for (auto _ : state) {
    double menuMs = 0.0;
    if (!RunOnce(menuMs)) {
      state.SkipWithError("tilecase did not reach the main menu");
      return;
    }
    total += menuMs;
  }
  state.counters["menu_ms_in_process"] =
      benchmark::Counter(total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StartUpToMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

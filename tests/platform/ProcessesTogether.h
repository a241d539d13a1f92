#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tc::testing {

// Runs `step` in `count` forked processes that all start it at the same moment, as game
// instances started side by side would; how many of them failed.
inline int FailuresSideBySide(int count, const std::function<bool()>& step) {
  int gate[2];
  if (::pipe(gate) != 0) return count;
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      // Returns when the parent closes its end: every process is let go at once.
      (void)!::read(gate[0], &c, 1);
      ::_exit(step() ? 0 : 1);
    }
    pids.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  int failures = 0;
  for (const pid_t pid : pids) {
    int status = 0;
    const bool ok = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0;
    failures += ok ? 0 : 1;
  }
  return failures;
}

// Rounds of `processes` side by side each opening a new SQLite database file `name` in the
// test folder with `open`, then `check` on it in this process; the first round that failed,
// or -1. A failing process says why on standard error.
inline int FirstRoundOpeningTogetherFailed(const std::string& name, int rounds, int processes,
                                           const std::function<bool(const std::string&)>& open,
                                           const std::function<bool(const std::string&)>& check = {}) {
  const std::string path = ::testing::TempDir() + name;
  for (int round = 0; round < rounds; ++round) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
    if (FailuresSideBySide(processes, [&] { return open(path); }) > 0) return round;
    if (check && !check(path)) return round;
  }
  return -1;
}

struct KilledWriter {
  bool killed = false;  // it died of the kill, not by itself
  int64_t last = -1;    // the last step it reported, or the `last` given when none
};

// Forks `writer`, which reports each step it has finished as an int64_t on the descriptor it is
// given and never returns; reads `steps` reports (none: it dies while it starts), waits `extraUs`
// microseconds more and kills it at once. A crash at a random moment, for crash-safety tests.
inline KilledWriter KillWriterAfter(const std::function<void(int out)>& writer, int steps,
                                    unsigned extraUs, int64_t last) {
  KilledWriter result;
  result.last = last;
  int fds[2];
  if (::pipe(fds) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    writer(fds[1]);
    ::_exit(8);
  }
  ::close(fds[1]);
  for (int n = 0; n < steps; ++n) {
    int64_t i = 0;
    if (::read(fds[0], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) break;
    result.last = i;
  }
  if (extraUs > 0) ::usleep(extraUs);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.killed = WIFSIGNALED(status);
  for (int64_t i = 0; ::read(fds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i);) result.last = i;
  ::close(fds[0]);
  return result;
}

}  // namespace tc::testing

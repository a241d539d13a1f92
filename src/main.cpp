#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintHelp() {
  std::printf(
      "usage: tilecase [options]\n"
      "\n"
      "A mahjong-solitaire detective game.\n"
      "\n"
      "options:\n"
      "  --help       show this text and exit\n"
      "  --version    print the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      std::printf("tilecase %s\n", TC_VERSION);
      return 0;
    }
    std::fprintf(stderr, "tilecase: unknown option '%s' (see --help)\n", arg.c_str());
    return 2;
  }
  std::printf("tilecase %s: the game window is not built yet; see --help\n", TC_VERSION);
  return 0;
}

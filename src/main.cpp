/*
 * Runs the command named by the process arguments, minus the program name, and returns its result
 * as the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "runtime/CommandLine.h"

int main(int argc, char** argv) {
  tc::CommandLine cli("tilecase", "A mahjong-solitaire detective game.", std::cout, std::cerr);
  tc::RegisterCommands(cli, TC_DATA_DIR);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return cli.Run(args);
}

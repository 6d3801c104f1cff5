// drovik-scores: reads the environment and the arguments, leaves the work to RunScoresTool.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/scores/scores_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return drovik::RunScoresTool(args, std::cout, std::cerr, drovik::ProcessEnvironment());
}

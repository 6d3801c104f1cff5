// drovik-scores: reads the environment and the arguments, leaves the work to RunScoresTool.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "scores/scores_tool.h"

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const drovik::Environment env{Variable("XDG_DATA_HOME"), Variable("HOME")};
  return drovik::RunScoresTool(args, std::cout, std::cerr, env);
}

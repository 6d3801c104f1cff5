#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "game/rules_version.h"

namespace drovik {
namespace {

// The fixed texts are held to the rules version as they compile; the check must tell a text that
// shows another version from one that shows this one.
TEST(RulesVersionTest, AFixedTextPassesOnlyWhenItShowsTheRulesVersionAfterItsLead) {
  const std::string_view version = kRulesVersion;
  const std::string shown = "\r   Drovik Ver." + std::string(version) + "\r   credit";
  EXPECT_TRUE(ShowsRulesVersion(shown, "Drovik Ver."));
  EXPECT_TRUE(ShowsRulesVersion("Drovik Version " + std::string(version), "Drovik Version "));
  struct Case {
    std::string text;
    std::string_view lead;
  };
  const Case wrong[] = {
      {"\r   Drovik Ver.1.99\r", "Drovik Ver."},
      {"Drovik Version " + std::string(version) + "1\r", "Drovik Version "},
      {"Drovik Version " + std::string(version) + ".1", "Drovik Version "},
      {"Drovik Version " + std::string(version.substr(0, version.size() - 1)), "Drovik Version "},
      {shown, "Drovik Version "},  // the lead itself is missing
  };
  for (const Case& c : wrong) EXPECT_FALSE(ShowsRulesVersion(c.text, c.lead)) << c.text;
}

}  // namespace
}  // namespace drovik

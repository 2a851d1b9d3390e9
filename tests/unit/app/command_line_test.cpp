/*
 * Checks how after_pid reads the number behind "--after" and how has_switch looks for a switch,
 * both on plain argument lists.
 */
#include <gtest/gtest.h>

#include "app/command_line.hpp"

namespace app {
namespace {

using Args = std::vector<std::string>;

// The value must be decimal digits with an optional plus and must fit 32 bits: 4294967295 is
// accepted, while one more gives nothing instead of wrapping to 0. Leading zeros don't mean octal,
// so 0042 is 42.
TEST(CommandLine, AfterPid) {
  struct Case {
    Args args;
    std::optional<std::uint32_t> pid;
  };
  const Case cases[] = {
      {{"quorb-chat", "--after", "123"}, 123u},
      {{"quorb-chat", "--after", "+123"}, 123u},
      {{"quorb-chat", "--after", "4294967295"}, 4294967295u},
      {{"quorb-chat", "--after", "4294967296"}, std::nullopt},
      {{"quorb-chat", "--after", "99999999999999999999999"}, std::nullopt},
      {{"quorb-chat", "--after", "-1"}, std::nullopt},
      {{"quorb-chat", "--after", "12x"}, std::nullopt},
      {{"quorb-chat", "--after", "+"}, std::nullopt},
      {{"quorb-chat", "--after", ""}, std::nullopt},
      {{"quorb-chat", "--after", " 12"}, std::nullopt},
      {{"quorb-chat", "--after"}, std::nullopt},
      {{"quorb-chat", "--after", "7", "--after", "8"}, 7u},
      {{"quorb-chat", "--after", "x", "--after", "8"}, std::nullopt},  // only the first counts
      {{"quorb-chat", "--tray", "--after", "0042"}, 42u},
      {{"quorb-chat"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The joined arguments name the failing row.
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(after_pid(c.args), c.pid);
  }
}

// The comparison covers the whole argument and its case, so "--probe-send" can't set off
// "--probe".
TEST(CommandLine, SwitchesMatchWholeArguments) {
  EXPECT_TRUE(has_switch({"quorb-chat", "--tray", "--probe"}, "--probe"));
  EXPECT_TRUE(has_switch({"--probe"}, "--probe"));  // the program path counts too
  EXPECT_FALSE(has_switch({"quorb-chat", "--probe-send"}, "--probe"));
  EXPECT_FALSE(has_switch({"quorb-chat", "--PROBE"}, "--probe"));
}

}  // namespace
}  // namespace app

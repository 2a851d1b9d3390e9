#include "call_window/device_list.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DeviceLines, KindTabNameAndLineFeed) {
  const struct {
    const char* name;
    std::string in;
    std::string line;
  } cases[] = {
      {"plain", "Built-in Audio", "in\tBuilt-in Audio\n"},
      {"empty name", "", "in\t\n"},
      {"tab stays", "Left\tRight", "in\tLeft\tRight\n"},
      {"line breaks become blanks", "a\r\nb\nc", "in\ta  b c\n"},
      {"non-ASCII as is", "Mikrofon \xc3\xbc \xd7\x90", "in\tMikrofon \xc3\xbc \xd7\x90\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(callwin::device_line("in", c.in), c.line);
  }
}

TEST(DeviceLines, InputsComeFirst) {
  const callwin::AudioDevices devices{{"Mic", "Mic"}, {"Speakers"}};
  EXPECT_EQ(callwin::device_lines(devices), "in\tMic\nin\tMic\nout\tSpeakers\n");
  EXPECT_EQ(callwin::device_lines({}), "");
}

}  // namespace

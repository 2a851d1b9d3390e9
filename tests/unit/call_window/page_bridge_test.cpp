#include "call_window/page_bridge.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PageBridge, ScriptEndsWithTheAppObjectLine) {
  const std::string script = callwin::bridge_script();
  EXPECT_TRUE(script.ends_with(
      "window.QUORBApp={ended:function(){window.quorb_ended()},state:function(s){window.quorb_state(s)}};"));
  // The tags are written as escapes; a raw control byte inside the script would be a fault.
  EXPECT_EQ(script.find('\x01'), std::string::npos);
}

TEST(PageBridge, ConsoleMessagesBecomeBridgeCallsOnlyWithTheTag) {
  using Kind = callwin::BridgeCall::Kind;
  const std::string state = std::string(callwin::kStateTag);
  const std::string ended = std::string(callwin::kEndedTag);
  const struct {
    const char* name;
    std::string message;
    std::optional<Kind> kind;
    std::string args;
  } cases[] = {
      {"ended", ended, Kind::Ended, ""},
      {"ended with more after it", ended + "x", std::nullopt, ""},
      {"a state report", state + "[\"{\\\"standby\\\":true}\"]", Kind::State, "[\"{\\\"standby\\\":true}\"]"},
      {"an empty argument list", state + "[]", Kind::State, "[]"},
      {"not an array", state + "\"x\"", std::nullopt, ""},
      {"a raw line feed", state + "[\"a\nstate [1]\"]", std::nullopt, ""},
      {"a raw carriage return", state + "[\"a\r\"]", std::nullopt, ""},
      {"the page's own logging", "state [\"x\"]", std::nullopt, ""},
      {"empty", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = callwin::read_bridge_message(c.message, callwin::kBridgeSource);
    ASSERT_EQ(got.has_value(), c.kind.has_value());
    if (got) {
      EXPECT_EQ(got->kind, *c.kind);
      EXPECT_EQ(got->args_json, c.args);
    }
  }
}

TEST(PageBridge, OnlyTheBridgeScriptSpeaksForThePage) {
  const std::string state = std::string(callwin::kStateTag) + "[\"x\"]";
  for (const char* source : {"http://127.0.0.1:8080/", "http://other.example/frame.html", "",
                             "userscript:other", "userscript:quorb-call-bridge "}) {
    SCOPED_TRACE(source);
    EXPECT_FALSE(callwin::read_bridge_message(state, source));
    EXPECT_FALSE(callwin::read_bridge_message(callwin::kEndedTag, source));
  }
  EXPECT_TRUE(callwin::read_bridge_message(state, "userscript:" + std::string(callwin::kBridgeScriptName)));
}

TEST(PageBridge, StateLine) {
  EXPECT_EQ(callwin::state_line("[\"x\"]"), "state [\"x\"]\n");
  EXPECT_EQ(callwin::state_line("[]"), "state []\n");
}

}  // namespace

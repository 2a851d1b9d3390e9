#include "call_window/page_bridge.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef";

TEST(PageBridge, ScriptEndsWithTheAppObjectLine) {
  const std::string script = callwin::bridge_script(kSecret);
  EXPECT_TRUE(script.ends_with(
      "window.QUORBApp={ended:function(){window.quorb_ended()},state:function(s){window.quorb_state(s)}};"));
  // The tags are written as escapes; a raw control byte inside the script would be a fault.
  EXPECT_EQ(script.find('\x01'), std::string::npos);
  // Said once, as the closure's tag: the functions' own source text does not show it.
  const auto at = script.find(kSecret);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(script.find(kSecret, at + 1), std::string::npos);
  EXPECT_LT(at, script.find("def('quorb_ended'"));
}

TEST(PageBridge, EachStartHasItsOwnSecret) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    const std::string secret = callwin::make_bridge_secret();
    ASSERT_EQ(secret.size(), 32u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
    seen.insert(secret);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(PageBridge, ConsoleMessagesBecomeBridgeCallsOnlyWithTheTagAndTheSecret) {
  using Kind = callwin::BridgeCall::Kind;
  const std::string tag = callwin::bridge_message_prefix(kSecret);
  const std::string state = tag + "state ";
  const std::string ended = tag + "ended";
  std::string near_miss = kSecret;
  near_miss.back() = '0';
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
      // What a frame could forge without the secret.
      {"the tag without a secret: ended", "\x01quorb-call:ended", std::nullopt, ""},
      {"the tag without a secret: state", "\x01quorb-call:state [\"x\"]", std::nullopt, ""},
      {"an empty secret", "\x01quorb-call::ended", std::nullopt, ""},
      {"a wrong secret", "\x01quorb-call:" + near_miss + ":ended", std::nullopt, ""},
      {"a secret cut short", "\x01quorb-call:" + kSecret.substr(0, 31) + ":ended", std::nullopt, ""},
      {"a secret with more after it", "\x01quorb-call:" + kSecret + "0:ended", std::nullopt, ""},
      {"the secret and nothing else", "\x01quorb-call:" + kSecret, std::nullopt, ""},
      {"the secret without its colon", "\x01quorb-call:" + kSecret + "ended", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = callwin::read_bridge_message(c.message, callwin::kBridgeSource, kSecret);
    ASSERT_EQ(got.has_value(), c.kind.has_value());
    if (got) {
      EXPECT_EQ(got->kind, *c.kind);
      EXPECT_EQ(got->args_json, c.args);
    }
  }
}

TEST(PageBridge, OnlyTheBridgeScriptSpeaksForThePage) {
  const std::string tag = callwin::bridge_message_prefix(kSecret);
  const std::string state = tag + "state [\"x\"]";
  for (const char* source : {"http://127.0.0.1:8080/", "http://other.example/frame.html", "",
                             "userscript:other", "userscript:quorb-call-bridge "}) {
    SCOPED_TRACE(source);
    EXPECT_FALSE(callwin::read_bridge_message(state, source, kSecret));
    EXPECT_FALSE(callwin::read_bridge_message(tag + "ended", source, kSecret));
  }
  EXPECT_TRUE(
      callwin::read_bridge_message(state, "userscript:" + std::string(callwin::kBridgeScriptName), kSecret));
  // A program that could make no secret accepts nothing, not everything.
  EXPECT_FALSE(callwin::read_bridge_message("\x01quorb-call::ended", callwin::kBridgeSource, ""));
}

TEST(PageBridge, StateLine) {
  EXPECT_EQ(callwin::state_line("[\"x\"]"), "state [\"x\"]\n");
  EXPECT_EQ(callwin::state_line("[]"), "state []\n");
}

}  // namespace

#pragma once

// The page bridge: the script that every document of the call window gets at its creation, and
// the reading of what that script reports. The page's two native functions, quorb_ended and
// quorb_state, travel to native code as console messages that start with a fixed tag; the
// engine delivers console messages in order and synchronously with the page's calls, and this
// needs no library inside the page. Plain logic, used by main.cpp and covered by unit tests.

#include <optional>
#include <string>
#include <string_view>

namespace callwin {

// The document-creation script's name; the engine reports console messages of that script's
// code with the source "userscript:" + this name.
inline constexpr std::string_view kBridgeScriptName = "quorb-call-bridge";
inline constexpr std::string_view kBridgeSource = "userscript:quorb-call-bridge";

inline constexpr std::string_view kEndedTag = "\x01quorb-call:ended";
inline constexpr std::string_view kStateTag = "\x01quorb-call:state ";

// The page-side object the call page calls; this exact line is what pages rely on.
inline constexpr std::string_view kAppObjectScript =
    "window.QUORBApp={ended:function(){window.quorb_ended()},state:function(s){window.quorb_state(s)}};";

// The document-creation script: the two native functions, then the QUORBApp line.
std::string bridge_script();

struct BridgeCall {
  enum Kind { Ended, State } kind;
  std::string args_json;  // State: the JSON array of the call's arguments
};

// A console message from the page, read as a bridge call, or none when it is anything else.
// Only messages that the bridge's own functions logged count: a frame of another origin inside
// the page can log the same text, but not from the bridge script (which only the top document
// gets), so it can neither end the call nor speak for the page.
std::optional<BridgeCall> read_bridge_message(std::string_view message, std::string_view source);

// "state " + the arguments + "\n".
std::string state_line(std::string_view args_json);

}  // namespace callwin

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

// Every bridge message is kTagStart, the secret of this start, ':' and then "ended" or
// "state " and the arguments. \x01 keeps them apart from anything a page logs.
inline constexpr std::string_view kTagStart = "\x01quorb-call:";
inline constexpr std::string_view kEndedWord = "ended";
inline constexpr std::string_view kStateWord = "state ";

// The page-side object the call page calls; this exact line is what pages rely on.
inline constexpr std::string_view kAppObjectScript =
    "window.QUORBApp={ended:function(){window.quorb_ended()},state:function(s){window.quorb_state(s)}};";

// A new secret for one start of the program: 32 lower-case hex digits from the kernel's random
// source, or an empty text when that cannot be read.
std::string make_bridge_secret();

// The document-creation script: the two native functions, which alone know the secret, then the
// QUORBApp line. The secret is hex digits only.
std::string bridge_script(std::string_view secret);

// What the bridge logs for a call, as read_bridge_message expects it.
std::string bridge_message_prefix(std::string_view secret);

struct BridgeCall {
  enum Kind { Ended, State } kind;
  std::string args_json;  // State: the JSON array of the call's arguments
};

// A console message from the page, read as a bridge call, or none when it is anything else.
// The source name alone proves nothing (any script can name itself with a sourceURL comment), so
// a message counts only when it also carries this start's secret. The secret is in the script
// of the top document only (frames get no bridge) and lives in a closure the page cannot read,
// so a frame of another origin can neither end the call nor speak for the page.
std::optional<BridgeCall> read_bridge_message(std::string_view message, std::string_view source,
                                              std::string_view secret);

// "state " + the arguments + "\n".
std::string state_line(std::string_view args_json);

}  // namespace callwin

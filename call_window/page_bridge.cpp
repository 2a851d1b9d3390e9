#include "call_window/page_bridge.hpp"

namespace callwin {

namespace {

// The tags as JavaScript string literals: \x01 keeps them apart from anything a page logs.
std::string js_literal(std::string_view tag) {
  std::string out = "\"";
  for (char c : tag) {
    if (c == '\x01') {
      out += "\\u0001";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string bridge_script() {
  // The functions keep their own references to console.debug and JSON.stringify, so a page that
  // replaces those later cannot turn its own reports into something else. Each call returns a
  // promise that resolves with no value.
  std::string s;
  s += "(function(){var log=console.debug.bind(console),json=JSON.stringify,slice=Array.prototype.slice;";
  s += "var def=function(n,f){Object.defineProperty(window,n,{value:f,writable:false,configurable:false});};";
  s += "def('quorb_ended',function(){log(" + js_literal(kEndedTag) + ");return Promise.resolve();});";
  s += "def('quorb_state',function(){log(" + js_literal(kStateTag) +
       "+json(slice.call(arguments)));return Promise.resolve();});";
  s += "})();";
  s += kAppObjectScript;
  return s;
}

std::optional<BridgeCall> read_bridge_message(std::string_view message, std::string_view source) {
  if (source != kBridgeSource) return std::nullopt;
  if (message == kEndedTag) return BridgeCall{BridgeCall::Ended, {}};
  if (message.starts_with(kStateTag)) {
    std::string_view args = message.substr(kStateTag.size());
    // The stringified argument list never holds a raw line break; a message that does was not
    // made by the bridge and must not split the output into two lines.
    if (args.find_first_of("\r\n") != std::string_view::npos || !args.starts_with('[')) return std::nullopt;
    return BridgeCall{BridgeCall::State, std::string(args)};
  }
  return std::nullopt;
}

std::string state_line(std::string_view args_json) {
  std::string line = "state ";
  line.append(args_json);
  line += '\n';
  return line;
}

}  // namespace callwin

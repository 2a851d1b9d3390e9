#include "call_window/page_bridge.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace callwin {

namespace {

// A JavaScript string literal: \x01 is written as an escape so that the script holds no raw
// control byte.
std::string js_literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\x01') {
      out += "\\u0001";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

bool fill_random(unsigned char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::getrandom(p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Compares without stopping at the first difference, so the time taken tells nothing about
// how much of a guess was right.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string make_bridge_secret() {
  std::array<unsigned char, 16> bytes{};
  if (!fill_random(bytes.data(), bytes.size())) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) {
    secret += kHex[b >> 4];
    secret += kHex[b & 0xF];
  }
  return secret;
}

std::string bridge_message_prefix(std::string_view secret) {
  std::string prefix(kTagStart);
  prefix.append(secret).append(":");
  return prefix;
}

std::string bridge_script(std::string_view secret) {
  // The functions keep their own references to console.debug and JSON.stringify, so a page that
  // replaces those later cannot turn its own reports into something else. The tag is a closure
  // variable, not a literal inside the functions, so their source text does not show it. Each
  // call returns a promise that resolves with no value.
  std::string s;
  s += "(function(){var log=console.debug.bind(console),json=JSON.stringify,slice=Array.prototype.slice,";
  s += "tag=" + js_literal(bridge_message_prefix(secret)) + ";";
  s += "var def=function(n,f){Object.defineProperty(window,n,{value:f,writable:false,configurable:false});};";
  s += "def('quorb_ended',function(){log(tag+" + js_literal(kEndedWord) + ");return Promise.resolve();});";
  s += "def('quorb_state',function(){log(tag+" + js_literal(kStateWord) +
       "+json(slice.call(arguments)));return Promise.resolve();});";
  s += "})();";
  s += kAppObjectScript;
  return s;
}

std::optional<BridgeCall> read_bridge_message(std::string_view message, std::string_view source,
                                              std::string_view secret) {
  // Without a secret nothing could tell the bridge from a forgery.
  if (secret.empty() || source != kBridgeSource || !message.starts_with(kTagStart)) return std::nullopt;
  message.remove_prefix(kTagStart.size());
  if (message.size() <= secret.size() || message[secret.size()] != ':' ||
      !same_secret(message.substr(0, secret.size()), secret)) {
    return std::nullopt;
  }
  message.remove_prefix(secret.size() + 1);
  if (message == kEndedWord) return BridgeCall{BridgeCall::Ended, {}};
  if (message.starts_with(kStateWord)) {
    std::string_view args = message.substr(kStateWord.size());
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

// Standard input of the call program, cut into reads at places the input chooses: the first
// byte gives the read size. Every byte comes out again as part of a line or as what still
// waits, and only whole UTF-8 control lines become scripts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "call_window/control_lines.hpp"
#include "call_window/utf8_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 17 + 1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  callwin::LineSplitter splitter;
  std::string seen;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    for (const auto& line : splitter.feed(input.substr(at, piece))) {
      if (line.find('\n') != std::string::npos) __builtin_trap();
      seen += line;
      seen += '\n';
      if (const auto script = callwin::control_script(line)) {
        if (!line.starts_with(callwin::kControlPrefix) || !callwin::is_valid_utf8(line) ||
            *script != "try{" + line + "}catch(e){}") {
          __builtin_trap();
        }
      }
    }
  }
  if (seen.size() + splitter.pending() != input.size() || input.substr(0, seen.size()) != seen)
    __builtin_trap();
  return 0;
}

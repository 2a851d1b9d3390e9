// The call program's command line comes from whoever starts it: arbitrary bytes, split at NUL
// bytes into arguments, go through the argument rules and the token wipe.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "call_window/call_args.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0;;) {
    const auto nul = text.find('\0', start);
    args.push_back(text.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
    if (nul == std::string::npos) break;
    start = nul + 1;
  }
  for (auto& a : args) {
    if (callwin::parse_colour(a) > 0xFFFFFFu) __builtin_trap();
    (void)callwin::parse_decimal(a);
    // The wipe stays inside the argument and keeps its length.
    std::string copy = a;
    const std::size_t wiped = callwin::wipe_handoff_token(copy.data());
    if (copy.size() != a.size() || wiped > std::strlen(copy.c_str())) __builtin_trap();
  }
  const auto invocation = callwin::parse_arguments(args);
  if (invocation && invocation->mode == callwin::Mode::Window) {
    const auto& w = invocation->window;
    if (w.page_url.empty() || w.background > 0xFFFFFFu || (!w.has_background && w.background != 0)) {
      __builtin_trap();
    }
  }
  return 0;
}

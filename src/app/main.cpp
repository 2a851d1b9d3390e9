/*
 * Runs the self-test and returns 0 when an argument is --probe, whatever the test prints;
 * otherwise writes a notice to stderr and returns 1.
 */
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/self_test.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  for (const auto& arg : args) {
    if (arg != "--probe") continue;
    app::run_self_test(args, [](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    });
    return 0;
  }
  std::fputs("quorb-chat: the window is not built yet\n", stderr);
  return 1;
}

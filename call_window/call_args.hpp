#pragma once

// The command line of quorb-call: which mode it runs in, the call window's six arguments, and
// the exit codes it gives back. Plain logic, used by main.cpp and covered by unit tests.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace callwin {

enum ExitCode : int {
  kExitOk = 0,
  kExitNoSoundServer = 1,
  kExitUsage = 2,
  kExitNoSuchParent = 3,
  kExitEngineFailed = 4,
};

// A page address argument of "-": the address is standard input's first line. The chat program
// hands the address this way because it holds the one-time hand-off token, and a command line
// is readable by every local user.
inline constexpr std::string_view kAddressFromInput = "-";
inline constexpr std::size_t kLongestAddress = 64 * 1024;

struct WindowArgs {
  std::string page_url;  // "about:blank" when the argument was empty; may be kAddressFromInput
  std::string title;
  std::string data_dir;
  std::string trusted_origin;
  std::int64_t parent = 0;       // 0: a window of its own
  std::uint32_t background = 0;  // 0xRRGGBB, opaque
  bool has_background = false;
};

enum class Mode { Devices, Window };

struct Invocation {
  Mode mode = Mode::Window;
  WindowArgs window;
};

// args are the arguments after the program name. On a usage error the value is the exit code.
std::expected<Invocation, int> parse_arguments(std::span<const std::string> args);

// A signed decimal number: leading blanks and one sign allowed, reading stops at the first
// non-digit, no digits give 0, out of range saturates.
std::int64_t parse_decimal(std::string_view text);

// Hexadecimal colour: leading blanks, an optional sign and "0x", reading stops at the first
// non-hex digit; no digits give 0 (black); only the low 24 bits are kept.
std::uint32_t parse_colour(std::string_view text);

// Overwrites the one-time hand-off token inside a page address in place (the part after
// "/api/handoff/" up to "?", "#" or the end) so that the process's argument memory no longer
// holds it. Returns how many bytes were overwritten.
std::size_t wipe_handoff_token(char* address);

}  // namespace callwin

/*
 * Turns the arguments after the program name into an Invocation or a usage exit code.
 * parse_arguments picks the mode and sends the optional fifth and sixth arguments through the two
 * number readers, which accept whatever text they get and report no error. wipe_handoff_token
 * works apart from these and changes its caller's buffer, so an address still needed must be
 * copied first.
 */
#include "call_window/call_args.hpp"

#include <cstring>
#include <limits>

namespace callwin {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int64_t parse_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so that the most negative value fits.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Division truncates toward zero, which makes this the exact limit for value * 10 - digit. At
    // value -922337203685477580, digit 8 passes and lands on kMin, while digit 9 gives a limit of
    // -922337203685477579 and saturates.
    if (value < (kMin + digit) / 10) {
      return negative ? kMin : std::numeric_limits<std::int64_t>::max();
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  // Negating kMin would overflow, so 9223372036854775808 without a minus gives the maximum.
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::uint32_t parse_colour(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The prefix is skipped only when a hex digit follows. "0xg" is read as the digit 0 and stops at
  // the x.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      i + 2 < text.size() && hex_value(text[i + 2]) >= 0) {
    i += 2;
  }
  // A 32-bit unsigned reading that saturates on overflow, as the colour has always been read.
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && hex_value(text[i]) >= 0; ++i) {
    value = value * 16 + static_cast<unsigned>(hex_value(text[i]));
    // Clamping at each step keeps the 64-bit value from wrapping, however many digits follow.
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  auto v = static_cast<std::uint32_t>(value);
  // A minus wraps modulo 2^32, so "-1" ends as 0xFFFFFF; after an overflow the sign is ignored.
  if (!overflow && negative) v = 0u - v;
  return v & 0xFFFFFFu;
}

std::expected<Invocation, int> parse_arguments(std::span<const std::string> args) {
  if (args.empty()) return std::unexpected(kExitUsage);
  Invocation inv;
  if (args[0] == "--devices") {
    inv.mode = Mode::Devices;
    return inv;
  }
  // The first four arguments are required; the parent and the background may be left out.
  if (args.size() < 4) return std::unexpected(kExitUsage);
  inv.mode = Mode::Window;
  WindowArgs& w = inv.window;
  w.page_url = args[0].empty() ? "about:blank" : args[0];
  w.title = args[1];
  w.data_dir = args[2];
  w.trusted_origin = args[3];
  if (args.size() >= 5) w.parent = parse_decimal(args[4]);
  if (args.size() >= 6) {
    w.background = parse_colour(args[5]);
    w.has_background = true;
  }
  return inv;
}

std::size_t wipe_handoff_token(char* address) {
  if (address == nullptr) return 0;
  static constexpr char kMarker[] = "/api/handoff/";
  char* at = std::strstr(address, kMarker);
  if (at == nullptr) return 0;
  char* p = at + sizeof(kMarker) - 1;
  std::size_t n = 0;
  for (; *p != '\0' && *p != '?' && *p != '#'; ++p, ++n) *p = '*';
  return n;
}

}  // namespace callwin

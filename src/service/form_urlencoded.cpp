/*
 * Both public encoders run the same byte loop, `encode`, and differ only in which punctuation they
 * keep and in whether a blank becomes "+" or "%20".
 */
#include "service/form_urlencoded.hpp"

namespace svc {

namespace {

bool ascii_alnum(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

// Keeps the bytes `kept` allows, a blank as "+" when `blank_as_plus`, and "%XX" for the rest.
template <class Kept>
std::string encode(std::string_view bytes, Kept kept, bool blank_as_plus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // The unsigned value matters where char is signed: byte 0xE9 would be negative and index
    // `kHex` out of range. As unsigned it gives 14 and 9, so "%E9".
    const auto b = static_cast<unsigned char>(ch);
    if (kept(b)) {
      out.push_back(ch);
    } else if (blank_as_plus && b == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

}  // namespace

std::string form_urlencode(std::string_view bytes) {
  return encode(
      bytes, [](unsigned char b) { return ascii_alnum(b) || b == '*' || b == '-' || b == '.' || b == '_'; },
      true);
}

std::string percent_encode(std::string_view bytes) {
  return encode(
      bytes, [](unsigned char b) { return ascii_alnum(b) || b == '-' || b == '.' || b == '_' || b == '~'; },
      false);
}

}  // namespace svc

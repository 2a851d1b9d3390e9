#include "window_bridge/key_map.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace wb {
namespace {

using tk::Key;

constexpr std::pair<std::string_view, Key> kNamedCodes[] = {
    {"ArrowDown", Key::ArrowDown},
    {"ArrowLeft", Key::ArrowLeft},
    {"ArrowRight", Key::ArrowRight},
    {"ArrowUp", Key::ArrowUp},
    {"Escape", Key::Escape},
    {"Tab", Key::Tab},
    {"Backspace", Key::Backspace},
    {"Insert", Key::Insert},
    {"Delete", Key::Delete},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Space", Key::Space},
    {"Enter", Key::Enter},
    {"NumpadEnter", Key::Enter},
    {"Comma", Key::Comma},
    {"Period", Key::Period},
    {"Semicolon", Key::Semicolon},
    {"Backslash", Key::Backslash},
    {"Quote", Key::Quote},
    {"Slash", Key::Slash},
    {"NumpadDivide", Key::Slash},
    {"BracketLeft", Key::OpenBracket},
    {"BracketRight", Key::CloseBracket},
    {"Backquote", Key::Backtick},
    {"Minus", Key::Minus},
    {"NumpadSubtract", Key::Minus},
    {"NumpadAdd", Key::Plus},
    {"Equal", Key::Equals},
    {"Cut", Key::Cut},
    {"Copy", Key::Copy},
    {"Paste", Key::Paste},
};

constexpr std::pair<std::string_view, Key> kNamedLogical[] = {
    {"Enter", Key::Enter},         {"Tab", Key::Tab},
    {"Space", Key::Space},         {"ArrowDown", Key::ArrowDown},
    {"ArrowLeft", Key::ArrowLeft}, {"ArrowRight", Key::ArrowRight},
    {"ArrowUp", Key::ArrowUp},     {"End", Key::End},
    {"Home", Key::Home},           {"PageDown", Key::PageDown},
    {"PageUp", Key::PageUp},       {"Backspace", Key::Backspace},
    {"Copy", Key::Copy},           {"Cut", Key::Cut},
    {"Delete", Key::Delete},       {"Insert", Key::Insert},
    {"Paste", Key::Paste},         {"Escape", Key::Escape},
};

std::optional<Key> function_key(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return std::nullopt;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (name[1] == '0' || n < 1 || n > 35) return std::nullopt;
  return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
}

std::optional<Key> digit_key(char c) {
  if (c < '0' || c > '9') return std::nullopt;
  return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
}

// Decodes UTF-8 leniently: a broken sequence yields U+FFFD and moves on by one byte.
template <class F>
void for_each_code_point(std::string_view s, F&& f) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b >> 5) == 0x6 || (b >> 4) == 0xE || (b >> 3) == 0x1E) {
      len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
      if (i + len <= s.size()) {
        cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < len; ++k) {
          const auto c = static_cast<unsigned char>(s[i + k]);
          if ((c >> 6) != 0x2) {
            cp = 0xFFFD;
            len = 1;
            break;
          }
          cp = (cp << 6) | (c & 0x3F);
        }
      } else {
        len = 1;
      }
    }
    f(cp);
    i += len;
  }
}

}  // namespace

std::optional<tk::Key> physical_key_from_code(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
  }
  if (code.size() == 6 && code.starts_with("Digit")) return digit_key(code[5]);
  if (code.size() == 7 && code.starts_with("Numpad")) return digit_key(code[6]);
  if (auto f = function_key(code)) return f;
  for (const auto& [name, key] : kNamedCodes) {
    if (name == code) return key;
  }
  return std::nullopt;
}

std::optional<tk::Key> logical_key_to_toolkit(const LogicalKey& key) {
  switch (key.kind) {
    case LogicalKey::Kind::Named:
      if (auto f = function_key(key.value)) return f;
      for (const auto& [name, k] : kNamedLogical) {
        if (name == key.value) return k;
      }
      return std::nullopt;
    case LogicalKey::Kind::Character: return tk::key_from_name(key.value);
    case LogicalKey::Kind::Unidentified:
    case LogicalKey::Kind::Dead: return std::nullopt;
  }
  return std::nullopt;
}

bool is_printable_text(std::string_view utf8) {
  bool printable = true;
  for_each_code_point(utf8, [&](std::uint32_t cp) {
    const bool private_use = (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000 && cp <= 0xFFFFD) ||
                             (cp >= 0x100000 && cp <= 0x10FFFD);
    const bool control = cp <= 0x1F || cp == 0x7F;
    if (private_use || control) printable = false;
  });
  return printable;
}

}  // namespace wb

/*
 * Translates native key identities into toolkit keys and decides whether typed text counts as
 * printable. A physical key is looked up by its code string, a logical key by its name or the
 * character it types, and both paths share one parser for function keys. Letters, digits and
 * function keys are computed as offsets from a first enumerator; the rest come from two constant
 * tables. Nothing is stored between calls, and an unknown key gives an empty result.
 */
#include "window_bridge/key_map.hpp"

#include "unicode/utf8.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace wb {
namespace {

using tk::Key;

// Several codes may share one toolkit key: NumpadEnter gives Enter and NumpadSubtract gives Minus,
// so the result no longer tells the numpad key from the main one.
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

// Accepts F1 to F35: "F12" builds n = 1, then 12, and gives F1 + 11. This relies on the toolkit's
// enumerators from F1 to F35 being consecutive.
std::optional<Key> function_key(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return std::nullopt;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  // "F05" would otherwise parse as 5, so a leading zero is refused here.
  if (name[1] == '0' || n < 1 || n > 35) return std::nullopt;
  return static_cast<Key>(static_cast<int>(Key::F1) + n - 1);
}

std::optional<Key> digit_key(char c) {
  if (c < '0' || c > '9') return std::nullopt;
  return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
}

}  // namespace

std::optional<tk::Key> physical_key_from_code(std::string_view code) {
  // The cast needs Key::A to Key::Z to be consecutive; "KeyC" gives A + 2.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
  }
  if (code.size() == 6 && code.starts_with("Digit")) return digit_key(code[5]);
  // The length test keeps longer names such as "NumpadEnter" out of the digit path, so they reach
  // the table below.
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

bool is_printable_text(std::string_view text) {
  // Empty text has no offending character and therefore counts as printable.
  bool printable = true;
  utf8::for_each_code_point(text, [&](char32_t cp, std::size_t, std::size_t) {
    const bool private_use = (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000 && cp <= 0xFFFFD) ||
                             (cp >= 0x100000 && cp <= 0x10FFFD);
    const bool control = cp <= 0x1F || cp == 0x7F;
    if (private_use || control) printable = false;
  });
  return printable;
}

}  // namespace wb

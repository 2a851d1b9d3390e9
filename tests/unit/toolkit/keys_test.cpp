/*
 * Checks the lookup from text to key: single letters match in either case, symbols and full names
 * both work, and unknown text gives nullopt. A second test sends each key through its name and
 * back, which would expose a name shared by two keys.
 */
#include "toolkit/keys.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Keys, LookupByNameOrSymbol) {
  struct Case {
    const char* name;
    std::optional<tk::Key> expected;
  };
  // Case counts in longer names: F35 is found, while f1 is not.
  const Case cases[] = {
      {"a", tk::Key::A},
      {"A", tk::Key::A},
      {"z", tk::Key::Z},
      {"7", tk::Key::Num7},
      {" ", tk::Key::Space},
      {"Space", tk::Key::Space},
      {",", tk::Key::Comma},
      {"/", tk::Key::Slash},
      {"[", tk::Key::OpenBracket},
      {"`", tk::Key::Backtick},
      {"Enter", tk::Key::Enter},
      {"F35", tk::Key::F35},
      {"ArrowUp", tk::Key::ArrowUp},
      {"\xd7\x90", std::nullopt},  // Hebrew alef: no key
      {"ab", std::nullopt},
      {"", std::nullopt},
      {"f1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tk::key_from_name(c.name), c.expected);
  }
}

TEST(Keys, EveryKeyNameLooksUpToItself) {
  // Relies on the key values running from 0 to kKeyCount - 1 without gaps.
  for (int i = 0; i < tk::kKeyCount; ++i) {
    const auto key = static_cast<tk::Key>(i);
    SCOPED_TRACE(std::string(tk::key_name(key)));
    EXPECT_EQ(tk::key_from_name(tk::key_name(key)), key);
  }
}

}  // namespace

#pragma once

// The twelve person colours of people and groups, by colour number taken modulo 12 (the
// non-negative remainder, so -1 is the last). Header-only: the application core uses it too.

#include <array>
#include <cstdint>

#include "toolkit/color.hpp"

namespace ui {

inline constexpr std::array<std::uint32_t, 12> kPersonColors = {0xe06c75, 0xd19a66, 0xd9b44a, 0x98c379,
                                                                0x4fb39f, 0x56b6c2, 0x61afef, 0x7e8ce0,
                                                                0xc678dd, 0xd16f9e, 0x8d9aa6, 0xa68a64};

constexpr tk::Color32 person_color(std::int64_t color) {
  const auto rgb = kPersonColors[static_cast<std::size_t>(((color % 12) + 12) % 12)];
  return tk::Color32::from_rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                               static_cast<std::uint8_t>(rgb));
}

}  // namespace ui

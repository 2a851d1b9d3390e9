#pragma once

// Finding and loading the system's sans-serif face.

#include <filesystem>
#include <optional>
#include <vector>

#include "toolkit/fonts.hpp"

namespace theme {

// Files to try for the system face, in order: fontconfig's match for sans-serif, then a few
// common sans faces. Only outline font files (TrueType, OpenType, collections) are listed.
std::vector<std::filesystem::path> system_font_candidates();

// The first candidate that reads whole; nothing when none does.
std::optional<tk::FontData> load_system_font(const std::vector<std::filesystem::path>& candidates);

}  // namespace theme

#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "toolkit/image.hpp"

namespace screens {

// Writes the picture as an 8-bit RGBA PNG; the file appears whole or not at all.
std::expected<void, std::string> write_png(const std::filesystem::path& path, const tk::ColorImage& image);

}  // namespace screens

/*
 * Finds a sans-serif font file on this machine and loads it. system_font_candidates() only lists
 * paths, fontconfig's answer first, without looking whether the files exist; load_system_font()
 * then tries them in that order and skips those that do not load.
 */
#include "theme/system_font.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace theme {
namespace {

bool is_outline_font(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold. "Sans.TTF" passes as ".ttf".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

std::optional<std::filesystem::path> fontconfig_sans() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::nullopt;
  std::optional<std::filesystem::path> out;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"))) {
    // Both substitutions have to run before FcFontMatch: they add the configured aliases for
    // "sans-serif" and the default values the match relies on.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        // The string belongs to the match pattern, so it is copied into the path before the
        // pattern is destroyed.
        out = std::filesystem::path(reinterpret_cast<const char*>(file));
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  // This configuration was loaded for this call and is owned here, so it is released on the way
  // out, after the patterns.
  FcConfigDestroy(config);
  return out;
}

}  // namespace

std::vector<std::filesystem::path> system_font_candidates() {
  std::vector<std::filesystem::path> out;
  if (auto p = fontconfig_sans(); p && is_outline_font(*p)) out.push_back(*p);
  for (const char* common : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                             "/usr/share/fonts/opentype/noto/NotoSans-Regular.otf"}) {
    const std::filesystem::path p(common);
    // When fontconfig already answered with DejaVuSans.ttf from this list, it is not added twice
    // and the result has four entries, not five.
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

std::optional<tk::FontData> load_system_font(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& path : candidates) {
    if (auto data = tk::FontData::from_file(path)) {
      // Its own emoji glyphs must not win over the emoji face.
      data->emoji = false;
      return std::move(*data);
    }
  }
  return std::nullopt;
}

}  // namespace theme

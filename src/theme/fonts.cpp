/*
 * Builds the toolkit's font set: the embedded faces and, when one loads, the system face are
 * stored under short names, and the families list those names in fallback order. set_fonts() runs
 * the whole path from candidate files to installed set. font_regular() and font_medium() pick
 * families by name, so their names must match the ones registered in font_definitions().
 */
#include "theme/fonts.hpp"

#include <algorithm>

#include "resources/embedded_fonts.hpp"
#include "theme/system_font.hpp"

namespace theme {
namespace {

constexpr const char* kSystem = "system";
constexpr const char* kEmoji = "noto-emoji";

struct Embedded {
  const char* name;
  res::FontFace face;
};
// The names are the keys the fallback lists use: font_fallback_list() joins "outfit-" and "heebo-"
// with the weight, so a new weight needs an entry here for both.
constexpr Embedded kEmbedded[] = {
    {"outfit-300", res::FontFace::OutfitLight},  {"outfit-400", res::FontFace::OutfitRegular},
    {"outfit-500", res::FontFace::OutfitMedium}, {"heebo-300", res::FontFace::HeeboLight},
    {"heebo-400", res::FontFace::HeeboRegular},  {"heebo-500", res::FontFace::HeeboMedium},
    {kEmoji, res::FontFace::NotoEmoji},
};

}  // namespace

std::vector<std::string> trailing_font_names() {
  return {kEmoji, tk::FontDefinitions::kDefaultEmoji};
}

std::vector<std::string> font_fallback_list(std::string_view weight,
                                            const std::optional<std::string>& system_name,
                                            const std::vector<std::string>& trailing) {
  // Weight "400" gives outfit-400 and heebo-400, then the system name if there is one, then the
  // trailing names.
  std::vector<std::string> out = {"outfit-" + std::string(weight), "heebo-" + std::string(weight)};
  if (system_name) out.push_back(*system_name);
  out.insert(out.end(), trailing.begin(), trailing.end());
  return out;
}

tk::FontDefinitions font_definitions(std::optional<tk::FontData> system) {
  tk::FontDefinitions d = tk::FontDefinitions::defaults();
  for (const Embedded& e : kEmbedded) {
    tk::FontData data = tk::FontData::borrowed(res::font_data(e.face));
    data.emoji = e.face == res::FontFace::NotoEmoji;
    d.font_data[e.name] = std::move(data);
  }
  // Stays empty unless the face is stored, so no list names a system face that is absent.
  std::optional<std::string> system_name;
  if (system) {
    d.font_data[kSystem] = std::move(*system);
    system_name = kSystem;
  }
  const auto trailing = trailing_font_names();
  d.families[tk::FontFamily::proportional()] = font_fallback_list("300", system_name, trailing);
  d.families[tk::FontFamily::named("regular")] = font_fallback_list("400", system_name, trailing);
  d.families[tk::FontFamily::named("medium")] = font_fallback_list("500", system_name, trailing);
  std::vector<std::string>& mono = d.families[tk::FontFamily::monospace()];
  // Index 1 is right after the first monospace face; for an empty list min(1, 0) gives 0, since
  // inserting past the end is undefined behaviour.
  mono.insert(mono.begin() + std::min<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(mono.size())), kEmoji);
  return d;
}

void set_fonts(tk::Context& ctx) {
  ctx.set_fonts(font_definitions(load_system_font(system_font_candidates())));
}

tk::FontId font_regular(float size) {
  return tk::FontId(size, tk::FontFamily::named("regular"));
}
tk::FontId font_medium(float size) {
  return tk::FontId(size, tk::FontFamily::named("medium"));
}

}  // namespace theme

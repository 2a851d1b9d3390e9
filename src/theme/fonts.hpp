#pragma once

// The program's font families and their fallback chains, installed into the toolkit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/context.hpp"
#include "toolkit/fonts.hpp"

namespace theme {

// The faces after the program's own in every family: the embedded emoji face, then the
// toolkit's default emoji face. (The toolkit carries no icon face.)
std::vector<std::string> trailing_font_names();

// One family's faces in fallback order for a weight ("300", "400", "500"): Outfit, Heebo,
// the system face when one was loaded, then the trailing names.
std::vector<std::string> font_fallback_list(std::string_view weight,
                                            const std::optional<std::string>& system_name,
                                            const std::vector<std::string>& trailing);

// The font set: the toolkit's defaults plus the embedded faces and the system face, the
// proportional family at weight 300, "regular" at 400, "medium" at 500, and the emoji face
// second in the monospace family; `system` is the system face, when one was found.
tk::FontDefinitions font_definitions(std::optional<tk::FontData> system);

// Builds the font set with this machine's system face and installs it (once, at start).
void set_fonts(tk::Context& ctx);

tk::FontId font_regular(float size);
tk::FontId font_medium(float size);

}  // namespace theme

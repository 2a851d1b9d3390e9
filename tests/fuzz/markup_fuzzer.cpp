// Message markup comes from other people: any bytes must parse without a fault, and every
// styled character's link index must name an address that was found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "richtext/markup/markup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const richtext::MentionMap kMentions = {
      {"ab", {7, "Ab Cd"}}, {"dana", {42, "דנה"}}, {"x.y-z", {9, "**not markup**"}}};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const richtext::ParsedMarkup parsed = richtext::parse_markup(text, kMentions);
  for (const auto& item : parsed.items) {
    if (const auto* line = std::get_if<richtext::MarkupLine>(&item)) {
      for (const auto& c : line->chars)
        if (c.style.link && *c.style.link >= parsed.links.size()) std::abort();
      const auto runs = richtext::click_runs(line->chars, parsed.links);
      for (const auto& r : runs)
        if (r.start >= r.end || r.end > line->chars.size()) std::abort();
    }
  }
  (void)richtext::body_font_size(text);
  return 0;
}

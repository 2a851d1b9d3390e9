/*
 * Builds text jobs, in which sections give formats to byte ranges of one shared string, and hashes
 * a job from its contents. The simple factories build on single_section() and then set the wrap
 * width.
 */
#include "toolkit/layout_job.hpp"

#include <bit>
#include <functional>

namespace tk {
namespace {

void mix(std::size_t& h, std::size_t v) {
  // Shifting the running hash into each step makes the result depend on the order of the values,
  // not just on which they are.
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}
void mix_float(std::size_t& h, float f) {
  // Hashes the bits, so 0.0 and -0.0 count as different.
  mix(h, std::bit_cast<std::uint32_t>(f));
}
void mix_color(std::size_t& h, Color32 c) {
  mix(h, (std::size_t(c.r()) << 24) | (std::size_t(c.g()) << 16) | (std::size_t(c.b()) << 8) | c.a());
}

}  // namespace

void LayoutJob::append(std::string_view more, float leading_space, TextFormat format) {
  // Taken before the text grows: appending "cde" to "ab" gives the section bytes 2 to 5, end
  // excluded.
  const std::size_t begin = text.size();
  text.append(more);
  sections.push_back(LayoutSection{leading_space, begin, text.size(), std::move(format)});
}

LayoutJob LayoutJob::single_section(std::string text, TextFormat format) {
  LayoutJob job;
  // The size must be read before the next line moves the text away.
  job.sections.push_back(LayoutSection{0.0f, 0, text.size(), std::move(format)});
  job.text = std::move(text);
  return job;
}

LayoutJob LayoutJob::simple(std::string text, FontId font, Color32 color, float wrap_width) {
  LayoutJob job = single_section(std::move(text), TextFormat::simple(std::move(font), color));
  job.wrap.max_width = wrap_width;
  return job;
}

LayoutJob LayoutJob::simple_singleline(std::string text, FontId font, Color32 color) {
  return simple(std::move(text), std::move(font), color, std::numeric_limits<float>::infinity());
}

std::size_t LayoutJob::hash() const {
  std::size_t h = std::hash<std::string>{}(text);
  for (const auto& s : sections) {
    mix_float(h, s.leading_space);
    mix(h, s.byte_begin);
    mix(h, s.byte_end);
    const TextFormat& f = s.format;
    mix_float(h, f.font.size);
    mix(h, std::size_t(f.font.family.kind));
    mix(h, std::hash<std::string>{}(f.font.family.name));
    mix_float(h, f.extra_letter_spacing);
    // An absent line height hashes as -1, which keeps it apart from a height of 0.
    mix_float(h, f.line_height.value_or(-1.0f));
    mix_color(h, f.color);
    mix_color(h, f.background);
    mix(h, f.italics);
    mix_float(h, f.underline.width);
    mix_color(h, f.underline.color);
    mix_float(h, f.strikethrough.width);
    mix_color(h, f.strikethrough.color);
    mix(h, std::size_t(f.valign));
  }
  // A field left out of this function would let jobs that differ only there hash alike.
  mix_float(h, wrap.max_width);
  mix(h, wrap.max_rows);
  mix(h, wrap.break_anywhere);
  mix(h, wrap.overflow_character);
  mix_float(h, first_row_min_height);
  mix(h, break_on_newline);
  return h;
}

}  // namespace tk

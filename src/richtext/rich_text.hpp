#pragma once

// A message's markup laid out into blocks that the message row paints: one block per line,
// per code block, and per display row of a right-to-left line.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "richtext/markup/markup.hpp"
#include "theme/palette.hpp"
#include "toolkit/color.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"

namespace richtext {

struct RichTextContext {
  theme::Palette palette = theme::Palette::dark();
  float body_size = kBodySize;
  bool revealed = false;  // the message's spoilers are shown
};

enum class BlockKind : std::uint8_t { Plain = 0, Quote = 1, Code = 2 };

struct RichTextBlock {
  std::vector<ClickRun> click_runs;
  std::shared_ptr<const tk::Galley> galley;
  float top_space = 0.0f;  // extra space above the block
  bool rtl = false;        // aligned to the right edge of the available width
  BlockKind kind = BlockKind::Plain;
};

struct RichTextLayout {
  std::vector<RichTextBlock> blocks;
  float height = 0.0f;  // blocks' heights and top spaces, plus 20 per code block
  // The layout comes out the same at any width from this one up: no line of it wrapped, and
  // its widest line fits. None when a line wrapped, since it may wrap elsewhere at another width.
  std::optional<float> same_from_width;
};

inline constexpr float kCodeBlockPadding = 20.0f;

RichTextLayout rich_text_job(tk::Fonts& fonts, std::string_view text, float width,
                             const theme::Palette& palette, const MentionMap& mentions, bool revealed);

// A message's markup parsed once, kept so that another width only wraps it again: each line's
// layout job without a wrap width and its click runs; a right-to-left line keeps its
// characters, since its display rows are made after wrapping.
struct PreparedLine {
  tk::LayoutJob job;
  std::vector<ClickRun> click_runs;
  std::vector<StyledChar> rtl_chars;  // only for a line holding right-to-left script
  bool quote = false;
  bool rtl = false;
};
struct PreparedRichText {
  std::vector<std::variant<PreparedLine, MarkupCode>> items;
  LinkList links;
  RichTextContext ctx;
};
PreparedRichText prepare_rich_text(std::string_view text, const theme::Palette& palette,
                                   const MentionMap& mentions, bool revealed);
// What rich_text_job gives for the prepared text at that width.
RichTextLayout lay_out_rich_text(tk::Fonts& fonts, const PreparedRichText& text, float width);

// Copies of the indexed characters in that order, brackets mirrored when rtl is set.
std::vector<StyledChar> mirror_brackets(std::span<const std::size_t> indices,
                                        std::span<const StyledChar> chars, bool rtl);

// One section per run of equal style; an empty list gives one blank in the plain style.
tk::LayoutJob styled_chars_to_job(std::span<const StyledChar> chars, const RichTextContext& ctx, bool quote,
                                  std::optional<float> wrap_width);

tk::TextFormat char_text_format(const RichTextContext& ctx, const CharStyle& style, bool quote);

}  // namespace richtext

/*
 * Lays out message text in two steps. prepare_rich_text parses the markup and builds what doesn't
 * depend on the width; lay_out_rich_text wraps the result to a width, so the same prepared text
 * can be laid out again without parsing. A line holding right-to-left characters becomes one block
 * per row, put into display order here, while other lines and code blocks become one block each.
 * Along the way the layout collects its height and the least width at which it would come out the
 * same.
 */
#include "richtext/rich_text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/bidi_runs.hpp"
#include "bidi_edit/input_filters.hpp"

namespace richtext {
namespace {

constexpr float kCodeSize = 13.0f;
constexpr float kQuoteIndent = 13.0f;
constexpr float kCodeIndent = 24.0f;
constexpr float kCodeMinWrap = 40.0f;
constexpr float kSpaceAfterCode = 4.0f;
// Kept between a line's widest row and the width it is taken to fit, against rounding.
constexpr float kSameWidthMargin = 0.5f;

tk::Color32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return tk::Color32::from_rgba_premultiplied(r, g, b, a);
}

std::uint8_t scaled(std::uint8_t c, float f) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(c * f), 0L, 255L));
}

bool line_has_rtl(std::span<const StyledChar> chars) {
  return std::any_of(chars.begin(), chars.end(),
                     [](const StyledChar& c) { return bidi::is_rtl_code_point(c.ch); });
}

bool is_space(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

// The narrowest width of the whole text at which a galley laid out at `wrap` comes out the
// same, given how much narrower than the whole its wrap is; none when one of its rows was
// wrapped. Rows break only where a glyph passes the wrap width, so rows that did not break and
// fit stay as they are.
std::optional<float> same_from(const tk::Galley& galley, float inset) {
  float widest = 0.0f;
  for (std::size_t i = 0; i < galley.rows.size(); ++i) {
    const tk::Row& row = galley.rows[i];
    if (i + 1 < galley.rows.size() && !row.ends_with_newline) return std::nullopt;
    widest = std::max(widest, row.rect.max.x);
  }
  return widest + inset + kSameWidthMargin;
}

// The bound can only grow or vanish: 133.5 followed by 90 stays 133.5, and once one block has no
// bound the whole layout has none for good.
void narrow_down(std::optional<float>& bound, std::optional<float> block) {
  if (!bound) return;
  bound = block ? std::optional(std::max(*bound, *block)) : std::nullopt;
}

RichTextBlock line_block(tk::Fonts& fonts, std::span<const StyledChar> chars, const RichTextContext& ctx,
                         bool quote, std::optional<float> wrap, const LinkList& links, float top_space) {
  RichTextBlock block;
  block.galley = fonts.layout(styled_chars_to_job(chars, ctx, quote, wrap));
  block.click_runs = click_runs(chars, links);
  block.top_space = top_space;
  block.kind = quote ? BlockKind::Quote : BlockKind::Plain;
  return block;
}

// A line holding right-to-left script: wrapped as typed to find its row breaks, then every row
// laid out again from its characters in display order.
void rtl_line_blocks(tk::Fonts& fonts, std::span<const StyledChar> chars, bool quote,
                     const RichTextContext& ctx, float wrap, const LinkList& links, float top_space,
                     std::vector<RichTextBlock>& out, std::optional<float>& same_from_width, float inset) {
  const auto logical = fonts.layout(styled_chars_to_job(chars, ctx, quote, wrap));
  // The display rows are laid out unwrapped; only the breaks of the logical rows depend on the
  // width.
  narrow_down(same_from_width, same_from(*logical, inset));
  std::u32string cps;
  cps.reserve(chars.size());
  for (const StyledChar& c : chars) cps.push_back(c.ch);
  // Analysed over the whole line, since the direction of a neutral character may depend on text
  // that wrapped to another row. The rows then ask for their own ranges.
  const bidi::BidiLine analysis(cps);
  const bool rtl = analysis.first_paragraph_rtl();

  std::size_t s = 0;
  bool first = true;
  for (const tk::Row& row : logical->rows) {
    // The row lengths add up to positions in chars, so s walks through the line with the rows; the
    // clamp keeps e from running past its end.
    const std::size_t e = std::min(cps.size(), s + row.char_count_including_newline());
    std::vector<StyledChar> visual;
    visual.reserve(e - s);
    for (const bidi::BidiRun& run : analysis.visual_runs(s, e)) {
      std::vector<std::size_t> indices;
      indices.reserve(run.end - run.begin);
      for (std::size_t k = run.begin; k < run.end; ++k) indices.push_back(k);
      // A right-to-left run over 3 to 5 is read as 5, 4, 3. Characters carry their styles along,
      // so formatting follows them into display order.
      if (run.rtl) std::reverse(indices.begin(), indices.end());
      const auto part = mirror_brackets(indices, chars, run.rtl);
      visual.insert(visual.end(), part.begin(), part.end());
    }
    while (!visual.empty() && is_space(visual.back().ch)) visual.pop_back();
    // The space a row broke at can land on either side in display order, so both ends are trimmed.
    // A row left empty still gets a block, because styled_chars_to_job puts in a space.
    std::size_t lead = 0;
    while (lead < visual.size() && is_space(visual[lead].ch)) ++lead;
    visual.erase(visual.begin(), visual.begin() + static_cast<std::ptrdiff_t>(lead));

    // Click ranges are worked out again from the displayed characters, so they match this row's
    // positions and not the typed line's. The top space goes to the first row alone, or the rows
    // would drift apart.
    RichTextBlock block =
        line_block(fonts, visual, ctx, quote, std::nullopt, links, first ? top_space : 0.0f);
    // The direction is that of the line's first paragraph, so all rows of a wrapped line agree
    // even if one holds no right-to-left text.
    block.rtl = rtl;
    out.push_back(std::move(block));
    first = false;
    s = e;
  }
}

}  // namespace

// Later settings override earlier ones, so the order is the priority: code replaces the bold font,
// a mention replaces the font and colour of both, and the spoiler comes last to cover whatever was
// set before.
tk::TextFormat char_text_format(const RichTextContext& ctx, const CharStyle& style, bool quote) {
  const theme::Palette& p = ctx.palette;
  tk::TextFormat f;
  f.font = tk::FontId::proportional(ctx.body_size);
  // The normal size 15 gives a line height of 22, the emoji size 40 gives 48.
  f.line_height = ctx.body_size > 20.0f ? 1.2f * ctx.body_size : 22.0f;
  f.color = quote ? p.text_dim : p.text;
  f.background = tk::Color32::kTransparent;
  if (style.bold) f.font = tk::FontId(ctx.body_size, tk::FontFamily::named("medium"));
  if (style.italic) f.italics = true;
  if (style.underline) f.underline = {1.0f, f.color};
  if (style.strikethrough) f.strikethrough = {1.0f, f.color};
  if (style.code) {
    f.font = tk::FontId::monospace(kCodeSize);
    f.background = p.button;
  }
  if (style.link) f.color = p.link;
  if (style.mention) {
    f.font = tk::FontId(ctx.body_size, tk::FontFamily::named("regular"));
    f.color = p.text;
    // The colour is premultiplied, so its channels are scaled by the same 0.2 as the alpha: 0x33
    // is 51, a fifth of 255. A channel of 200 becomes 40.
    f.background = rgba(scaled(p.link.r(), 0.2f), scaled(p.link.g(), 0.2f), scaled(p.link.b(), 0.2f), 0x33);
  }
  if (style.spoiler && ctx.revealed) f.background = p.button;
  // Text and background share one colour while the font stays as it was, so revealing the spoiler
  // doesn't move any text.
  if (style.spoiler && !ctx.revealed) {
    f.color = p.text;
    f.background = p.text;
  }
  return f;
}

tk::LayoutJob styled_chars_to_job(std::span<const StyledChar> chars, const RichTextContext& ctx, bool quote,
                                  std::optional<float> wrap_width) {
  tk::LayoutJob job;
  job.break_on_newline = true;
  // No width means an infinite one, so rows then end at line feeds alone.
  job.wrap.max_width = wrap_width.value_or(std::numeric_limits<float>::infinity());
  job.wrap.max_rows = std::numeric_limits<std::size_t>::max();
  job.wrap.overflow_character = U'\u2026';
  // One space gives an empty line a row, and with it a height.
  if (chars.empty()) {
    job.append(" ", 0.0f, char_text_format(ctx, CharStyle{}, quote));
    return job;
  }
  std::u32string run;
  std::size_t i = 0;
  while (i < chars.size()) {
    // Neighbours of equal style go into one section. The character at i equals itself, so j moves
    // at least one step and the loop ends.
    std::size_t j = i;
    run.clear();
    while (j < chars.size() && chars[j].style == chars[i].style) run.push_back(chars[j++].ch);
    job.append(bidi::chars_to_string(run), 0.0f, char_text_format(ctx, chars[i].style, quote));
    i = j;
  }
  return job;
}

// Picks the characters in the order of the indices, leaving out any past the end. In a
// right-to-left run "(" becomes ")", since reversing the order alone would leave brackets facing
// the wrong way.
std::vector<StyledChar> mirror_brackets(std::span<const std::size_t> indices,
                                        std::span<const StyledChar> chars, bool rtl) {
  std::vector<StyledChar> out;
  out.reserve(indices.size());
  for (std::size_t k : indices) {
    if (k >= chars.size()) continue;
    StyledChar c = chars[k];
    if (rtl) c.ch = bidi::mirror_bracket(c.ch);
    out.push_back(c);
  }
  return out;
}

PreparedRichText prepare_rich_text(std::string_view text, const theme::Palette& palette,
                                   const MentionMap& mentions, bool revealed) {
  ParsedMarkup parsed = parse_markup(text, mentions);
  PreparedRichText out;
  out.ctx = RichTextContext{palette, body_font_size(text), revealed};
  out.items.reserve(parsed.items.size());
  for (MarkupItem& item : parsed.items) {
    if (auto* code = std::get_if<MarkupCode>(&item)) {
      out.items.emplace_back(std::move(*code));
      continue;
    }
    auto& line = std::get<MarkupLine>(item);
    PreparedLine prepared;
    prepared.quote = line.quote;
    prepared.rtl = line_has_rtl(line.chars);
    // Built without a wrap width, which lay_out_rich_text fills in on its own copy.
    prepared.job = styled_chars_to_job(line.chars, out.ctx, line.quote, std::nullopt);
    prepared.click_runs = click_runs(line.chars, parsed.links);
    // Comes after the job and the click ranges, which both read these characters. They are kept
    // for right-to-left lines alone, as those must be reordered once the row breaks are known.
    if (prepared.rtl) prepared.rtl_chars = std::move(line.chars);
    out.items.emplace_back(std::move(prepared));
  }
  // Moved out last, because click_runs reads the addresses in the loop.
  out.links = std::move(parsed.links);
  return out;
}

RichTextLayout lay_out_rich_text(tk::Fonts& fonts, const PreparedRichText& text, float width) {
  const RichTextContext& ctx = text.ctx;
  RichTextLayout out;
  // Starts at 0, "the same at any width", which is what a text without items keeps.
  out.same_from_width = 0.0f;
  bool after_code = false;
  for (const auto& item : text.items) {
    if (const auto* code = std::get_if<MarkupCode>(&item)) {
      RichTextBlock block;
      block.galley =
          fonts.layout(tk::LayoutJob::simple(code->text, tk::FontId::monospace(kCodeSize), ctx.palette.text,
                                             std::max(width - kCodeIndent, kCodeMinWrap)));
      block.top_space = kSpaceAfterCode;
      block.kind = BlockKind::Code;
      // Its wrap never goes below the least one, which then holds at every width.
      if (const auto from = same_from(*block.galley, kCodeIndent)) {
        // A widest row of 30 gives 54.5, and 30.5 after the indent, which is within 40, so the
        // block sets no limit. A row of 100 gives 124.5 and counts.
        narrow_down(out.same_from_width, *from - kCodeIndent <= kCodeMinWrap ? std::optional(0.0f) : from);
      } else {
        out.same_from_width.reset();
      }
      out.blocks.push_back(std::move(block));
      after_code = true;
      continue;
    }
    const auto& line = std::get<PreparedLine>(item);
    const float top = after_code ? kSpaceAfterCode : 0.0f;
    // A quote at width 300 wraps at 287; the inset of 13 is added back when the bound is worked
    // out, so bounds of all blocks refer to the full width.
    const float wrap = line.quote ? width - kQuoteIndent : width;
    const float inset = line.quote ? kQuoteIndent : 0.0f;
    if (line.rtl) {
      rtl_line_blocks(fonts, line.rtl_chars, line.quote, ctx, wrap, text.links, top, out.blocks,
                      out.same_from_width, inset);
    } else {
      RichTextBlock block;
      // Copied, since the prepared text is const and must still be whole for the next width.
      tk::LayoutJob job = line.job;
      job.wrap.max_width = wrap;
      block.galley = fonts.layout(std::move(job));
      block.click_runs = line.click_runs;
      block.top_space = top;
      block.kind = line.quote ? BlockKind::Quote : BlockKind::Plain;
      narrow_down(out.same_from_width, same_from(*block.galley, inset));
      out.blocks.push_back(std::move(block));
    }
    after_code = false;
  }
  for (const RichTextBlock& b : out.blocks) {
    out.height += b.galley->rect.height() + b.top_space;
    if (b.kind == BlockKind::Code) out.height += kCodeBlockPadding;
  }
  return out;
}

RichTextLayout rich_text_job(tk::Fonts& fonts, std::string_view text, float width,
                             const theme::Palette& palette, const MentionMap& mentions, bool revealed) {
  return lay_out_rich_text(fonts, prepare_rich_text(text, palette, mentions, revealed), width);
}

}  // namespace richtext

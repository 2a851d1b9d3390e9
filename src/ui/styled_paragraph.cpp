/*
 * Translates styled pieces, lets the toolkit wrap them in reading order, then rebuilds each row in
 * display order when the text holds right-to-left letters. The wrapped layout supplies the row
 * breaks and heights, ICU supplies the visual runs within each row, and a table ties each
 * character back to its piece so that its format survives the reordering. Text without such
 * letters skips all this and keeps the first layout as a single galley. The result stores offsets
 * from the paragraph's corner, so painting needs just a position.
 */
#include "ui/styled_paragraph.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>

#include "bidi_edit/bidi_display.hpp"
#include "i18n/translate.hpp"

namespace ui {

namespace {

using BidiPtr = std::unique_ptr<UBiDi, void (*)(UBiDi*)>;

BidiPtr open_bidi() {
  return BidiPtr(ubidi_open(), ubidi_close);
}

void append_utf8(std::string& out, char32_t c) {
  icu::UnicodeString u(static_cast<UChar32>(c));
  u.toUTF8String(out);
}

// The paragraph's characters with their pieces, and where each starts in UTF-16.
struct Chars {
  // One entry per code point, at the same index as its start in u16.
  std::vector<PieceChar> table;
  std::vector<int32_t> u16;  // one more entry than characters: the end
  icu::UnicodeString text;
};

// ICU counts UTF-16 units while the toolkit's rows count characters, so both are kept. For an "a",
// a character outside the basic plane and a "b", u16 is {0, 1, 3, 4}.
Chars char_table(const std::vector<StyledPiece>& pieces) {
  Chars c;
  for (std::uint32_t p = 0; p < pieces.size(); ++p) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(pieces[p].text);
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
      c.u16.push_back(c.text.length());
      const UChar32 ch = u.char32At(i);
      c.table.push_back({static_cast<char32_t>(ch), p});
      c.text.append(ch);
    }
  }
  c.u16.push_back(c.text.length());
  return c;
}

// The toolkit breaks rows only at line feeds, while the bidi algorithm ends a paragraph at every
// paragraph separator; a row holding one mid-line makes the per-row bidi call fail. So every
// other paragraph separator (U+2029, U+0085, CR, U+001C..U+001E) becomes a line feed first, a
// CR LF pair one line feed.
std::string with_line_feeds(std::string text) {
  std::string out;
  out.reserve(text.size());
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  bool after_cr = false;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 ch = u.char32At(i);
    const bool cr = ch == 0x0D;
    // The CR has already written the line feed for this pair. Clearing the flag lets a second line
    // feed through, so CR LF LF gives two line breaks.
    if (ch == 0x0A && after_cr) {
      after_cr = false;
      continue;
    }
    after_cr = cr;
    if (ch != 0x0A && u_charDirection(ch) == U_BLOCK_SEPARATOR) {
      out += '\n';
    } else {
      append_utf8(out, static_cast<char32_t>(ch));
    }
  }
  return out;
}

// Finds the first character starting at or after the unit: with starts {0, 1, 3, 4}, unit 3 gives
// character 2. A position past the end gives the size of u16, so callers must bound the result.
std::size_t char_at_u16(const Chars& c, int32_t u16) {
  return static_cast<std::size_t>(std::lower_bound(c.u16.begin(), c.u16.end(), u16) - c.u16.begin());
}

}  // namespace

std::vector<StyledPiece> translate_sections(const std::vector<StyledPiece>& pieces) {
  std::vector<StyledPiece> out;
  out.reserve(pieces.size());
  for (const auto& p : pieces) out.push_back({i18n::translate(p.text), p.format});
  return out;
}

void reorder_mirrored_chars(const std::vector<std::size_t>& chars, const std::vector<PieceChar>& table,
                            bool rtl, std::vector<PieceChar>& out) {
  for (const std::size_t i : chars) {
    if (i >= table.size()) continue;
    PieceChar e = table[i];
    // The bidi reordering only moves characters; in a right-to-left run an opening bracket must
    // also change shape to still face its contents.
    if (rtl) e.chr = bidi::mirror_bracket(e.chr);
    out.push_back(e);
  }
}

StyledParagraph styled_paragraph(tk::Ui& ui, const std::vector<StyledPiece>& pieces, float wrap_width) {
  return styled_paragraph(ui.ctx().fonts(), pieces, wrap_width);
}

StyledParagraph styled_paragraph(tk::Fonts& fonts, const std::vector<StyledPiece>& pieces, float wrap_width) {
  std::vector<StyledPiece> translated = translate_sections(pieces);
  // Done after translation, which may bring in separators of its own, and before both the layout
  // and the character table, so that the two count the same characters.
  for (auto& p : translated) p.text = with_line_feeds(std::move(p.text));
  tk::LayoutJob job;
  for (const auto& p : translated) job.append(p.text, 0, p.format);
  job.wrap.max_width = wrap_width;
  // Rows are broken in reading order first, because bidi reordering works on finished lines;
  // reordering before wrapping would put words on the wrong rows.
  const auto logical = fonts.layout(job);

  StyledParagraph out;
  if (!bidi::has_rtl(job.text)) {
    out.rows.push_back({logical, {0, 0}});
    out.width = logical->size().x;
    out.height = logical->size().y;
    return out;
  }

  // Built from the same pieces in the same order as the job, which is what lets the rows'
  // character counts index this table.
  const Chars chars = char_table(translated);
  const std::size_t count = chars.table.size();
  BidiPtr para = open_bidi();
  UErrorCode status = U_ZERO_ERROR;
  // The direction comes from the first strong character, or left to right if there is none. ICU
  // keeps a pointer to the text instead of copying it, so chars must outlive para and stay
  // unchanged.
  ubidi_setPara(para.get(), chars.text.getBuffer(), chars.text.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
  UBiDiLevel para_level = 0;
  if (U_SUCCESS(status)) ubidi_getParagraphByIndex(para.get(), 0, nullptr, nullptr, &para_level, &status);
  // The first paragraph decides the alignment of the whole block, including rows after a line feed
  // that read the other way. A bidi failure counts as left to right.
  const bool rtl_block = U_SUCCESS(status) && (para_level & 1) != 0;

  float y = 0;
  std::size_t start = 0;
  for (const tk::Row& row : logical->rows) {
    // Counting the newline makes the next row start after it, and the cap keeps the indices inside
    // the table. The extra last entry of u16 makes u16[end] valid even when end equals count.
    const std::size_t end = std::min(start + row.char_count_including_newline(), count);
    std::vector<PieceChar> shown;
    BidiPtr line = open_bidi();
    UErrorCode ls = U_ZERO_ERROR;
    if (U_SUCCESS(status) && end > start)
      ubidi_setLine(para.get(), chars.u16[start], chars.u16[end], line.get(), &ls);
    if (U_SUCCESS(status) && U_SUCCESS(ls) && end > start) {
      const int32_t runs = ubidi_countRuns(line.get(), &ls);
      for (int32_t r = 0; U_SUCCESS(ls) && r < runs; ++r) {
        int32_t logical_start = 0, length = 0;
        ubidi_getVisualRun(line.get(), r, &logical_start, &length);
        const bool odd = (ubidi_getLevelAt(line.get(), logical_start) & 1) != 0;
        // Run positions are relative to the row: in a row starting at unit 10, a run at 4 of
        // length 3 covers units 14 to 16 of the paragraph.
        const int32_t from = chars.u16[start] + logical_start;
        std::vector<std::size_t> run;
        for (std::size_t i = char_at_u16(chars, from); i < end && chars.u16[i] < from + length; ++i)
          run.push_back(i);
        // Runs arrive from left to right, but their characters are collected in reading order. An
        // odd level reads right to left, so {4, 5, 6} must become {6, 5, 4}.
        if (odd && run.size() > 1) std::reverse(run.begin(), run.end());
        reorder_mirrored_chars(run, chars.table, odd, shown);
      }
    }
    // Should the bidi step still refuse the row, it shows in text order rather than not at all.
    if (shown.empty()) {
      for (std::size_t i = start; i < end; ++i) shown.push_back(chars.table[i]);
    }
    auto blank = [](const PieceChar& c) { return u_isUWhiteSpace(static_cast<UChar32>(c.chr)) != 0; };
    while (!shown.empty() && blank(shown.back())) shown.pop_back();
    // Blanks are trimmed at both ends because reordering can move a row's trailing space or line
    // feed to its left side, where it would upset the alignment. A row of blanks ends up empty but
    // still takes its height below.
    const auto first = std::find_if_not(shown.begin(), shown.end(), blank);
    shown.erase(shown.begin(), first);

    tk::LayoutJob row_job;
    // The row was already wrapped, so a finite width here could break it a second time.
    row_job.wrap.max_width = std::numeric_limits<float>::infinity();
    // Neighbouring characters of one piece form one section with that piece's format. A piece
    // split by the reordering simply yields several sections.
    for (std::size_t i = 0; i < shown.size();) {
      std::string text;
      const std::uint32_t piece = shown[i].piece;
      for (; i < shown.size() && shown[i].piece == piece; ++i) append_utf8(text, shown[i].chr);
      row_job.append(text, 0, translated[piece].format);
    }
    auto galley = fonts.layout(std::move(row_job));
    // In a right-to-left block a 150-point row in a 200-point width starts at 50; a row wider than
    // the wrap width starts at 0 rather than left of the paragraph.
    const float x = rtl_block ? std::max(0.0f, wrap_width - galley->size().x) : 0.0f;
    out.rows.push_back({galley, {x, y}});
    if (!rtl_block) out.width = std::max(out.width, x + galley->size().x);
    // The height comes from the wrapped row, not the rebuilt galley, so a row left empty by the
    // trimming keeps its space.
    y += row.rect.height();
    start = end;
  }
  out.height = y;
  // Right-aligned rows are measured from the wrap width, so the block takes all of it even when
  // its rows are short.
  if (rtl_block) out.width = wrap_width;
  return out;
}

void paint_positioned_galleys(const StyledParagraph& paragraph, const tk::Painter& painter, float x,
                              float y) {
  for (const auto& row : paragraph.rows) {
    if (!row.galley || row.galley->is_empty()) continue;
    painter.galley(tk::Vec2{x, y} + row.offset, row.galley, tk::Color32::kWhite);
  }
}

}  // namespace ui

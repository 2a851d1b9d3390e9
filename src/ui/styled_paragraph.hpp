#pragma once

// One wrapped paragraph made of pieces in different styles (a lead in medium, then plain text),
// laid out row by row in display order, so that Hebrew reads right to left and every piece keeps
// its own font and colour wherever the reordering puts it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/painter.hpp"
#include "toolkit/ui.hpp"

namespace ui {

// An English text in one format, in reading order.
struct StyledPiece {
  std::string text;
  tk::TextFormat format;
};

struct PositionedGalley {
  std::shared_ptr<const tk::Galley> galley;
  tk::Vec2 offset;  // from the paragraph's top-left corner
};

struct StyledParagraph {
  std::vector<PositionedGalley> rows;
  float width = 0.0f;
  float height = 0.0f;
};

// One character of the paragraph and the piece it came from.
struct PieceChar {
  char32_t chr = 0;
  std::uint32_t piece = 0;
  bool operator==(const PieceChar&) const = default;
};

StyledParagraph styled_paragraph(tk::Ui& ui, const std::vector<StyledPiece>& pieces, float wrap_width);
StyledParagraph styled_paragraph(tk::Fonts& fonts, const std::vector<StyledPiece>& pieces, float wrap_width);

// Each text translated, its format kept.
std::vector<StyledPiece> translate_sections(const std::vector<StyledPiece>& pieces);

// Appends the table's entries for the character numbers in the given order; right to left, a
// bracket is replaced by its mirrored partner.
void reorder_mirrored_chars(const std::vector<std::size_t>& chars, const std::vector<PieceChar>& table,
                            bool rtl, std::vector<PieceChar>& out);

// Paints every non-empty row at (x, y) plus its offset, in its pieces' colours.
void paint_positioned_galleys(const StyledParagraph& paragraph, const tk::Painter& painter, float x, float y);

}  // namespace ui

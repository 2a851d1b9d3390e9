/*
 * Works out the left-to-right screen order of a range of characters. The constructor converts the
 * text to UTF-16, builds index tables both ways and runs ICU's paragraph analysis once;
 * visual_runs then cuts a row out of it and display_order expands the runs into single characters.
 * Queries are const yet overwrite the shared line object, so one BidiLine must not be queried from
 * two threads at once.
 */
#include "bidi_edit/bidi_runs.hpp"

#include <unicode/ubidi.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <limits>

namespace bidi {

// For the characters U+0061, U+1F600, U+0062 the tables become char_to_unit_ 0,1,3,4 and
// unit_to_char_ 0,1,1,2,3. The last entry of each lets an exclusive end be looked up like any
// other index.
BidiLine::BidiLine(std::u32string_view chars) {
  units_.reserve(chars.size());
  unit_to_char_.reserve(chars.size() + 1);
  char_to_unit_.reserve(chars.size() + 1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    // Replacing a value that is not a valid code point, instead of dropping it, keeps the caller's
    // character indices unchanged.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    char_to_unit_.push_back(static_cast<std::int32_t>(units_.size()));
    if (c > 0xFFFF) {
      units_.push_back(U16_LEAD(c));
      units_.push_back(U16_TRAIL(c));
      unit_to_char_.push_back(i);
      unit_to_char_.push_back(i);
    } else {
      units_.push_back(static_cast<std::uint16_t>(c));
      unit_to_char_.push_back(i);
    }
  }
  char_to_unit_.push_back(static_cast<std::int32_t>(units_.size()));
  unit_to_char_.push_back(chars.size());

  // Every early return leaves ok_ unset, and visual_runs then treats the row as one left-to-right
  // run.
  if (units_.empty() ||
      units_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2))
    return;
  para_ = ubidi_open();
  line_ = ubidi_open();
  if (para_ == nullptr || line_ == nullptr) return;
  UErrorCode status = U_ZERO_ERROR;
  // ICU keeps a pointer to these units, so units_ must not change or move while para_ is in use.
  ubidi_setPara(para_, reinterpret_cast<const UChar*>(units_.data()),
                static_cast<std::int32_t>(units_.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) return;
  paragraphs_ = ubidi_countParagraphs(para_);
  if (paragraphs_ > 0) {
    UBiDiLevel level = 0;
    ubidi_getParagraphByIndex(para_, 0, nullptr, nullptr, &level, &status);
    if (U_FAILURE(status)) return;
    first_rtl_ = (level & 1) != 0;
  }
  ok_ = true;
}

BidiLine::~BidiLine() {
  // The line object refers to the paragraph object, so it is closed first.
  if (line_ != nullptr) ubidi_close(line_);
  if (para_ != nullptr) ubidi_close(para_);
}

void BidiLine::append_runs(std::int32_t ub, std::int32_t ue, std::vector<BidiRun>& out) const {
  UErrorCode status = U_ZERO_ERROR;
  // ubidi_setLine keeps a pointer into the paragraph object; the line object is reused.
  ubidi_setLine(para_, ub, ue, line_, &status);
  const std::int32_t runs = U_SUCCESS(status) ? ubidi_countRuns(line_, &status) : 0;
  if (U_FAILURE(status)) {
    out.push_back(
        {unit_to_char_[static_cast<std::size_t>(ub)], unit_to_char_[static_cast<std::size_t>(ue)], false});
    return;
  }
  for (std::int32_t r = 0; r < runs; ++r) {
    std::int32_t start = 0, length = 0;
    const UBiDiDirection dir = ubidi_getVisualRun(line_, r, &start, &length);
    // ICU counts run positions from the start of the line, so ub is added before the lookup.
    const std::size_t b = unit_to_char_[static_cast<std::size_t>(ub + start)];
    const std::size_t e = unit_to_char_[static_cast<std::size_t>(ub + start + length)];
    if (e > b) out.push_back({b, e, dir == UBIDI_RTL});
  }
}

std::vector<BidiRun> BidiLine::visual_runs(std::size_t begin, std::size_t end) const {
  std::vector<BidiRun> out;
  end = std::min(end, size());
  if (begin >= end) return out;
  if (!ok_ || paragraphs_ == 0) {
    out.push_back({begin, end, false});
    return out;
  }
  std::int32_t ub = char_to_unit_[begin];
  const std::int32_t ue = char_to_unit_[end];
  // A display row may not cross a paragraph boundary for ICU; split it there.
  while (ub < ue) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t p_limit = 0;
    ubidi_getParagraph(para_, ub, nullptr, &p_limit, nullptr, &status);
    // Guarantees progress: without a limit beyond ub the loop would never end.
    if (U_FAILURE(status) || p_limit <= ub) p_limit = ue;
    const std::int32_t piece_end = std::min(p_limit, ue);
    append_runs(ub, piece_end, out);
    ub = piece_end;
  }
  return out;
}

std::vector<BidiLine::Slot> BidiLine::display_order(std::size_t begin, std::size_t end) const {
  std::vector<Slot> out;
  for (const BidiRun& run : visual_runs(begin, end)) {
    if (run.rtl) {
      // A right-to-left run over 2 to 5 yields 4, 3, 2. Testing before the decrement also lets a
      // run beginning at 0 stop correctly.
      for (std::size_t k = run.end; k-- > run.begin;) out.push_back({k, true});
    } else {
      for (std::size_t k = run.begin; k < run.end; ++k) out.push_back({k, false});
    }
  }
  return out;
}

}  // namespace bidi

#include "bidi_edit/bidi_display.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace bidi {
namespace {

// One forward step over UTF-8: the code point (U+FFFD for an ill-formed sequence) and the
// offset after it. Every caller segments text through this, so the character boundaries of the
// offset table, the bidi index table and the reversal always agree.
struct Step {
  char32_t cp;
  std::size_t next;
};

Step next_char(std::string_view s, std::size_t i) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int64_t>(s.size());
  std::int64_t j = static_cast<std::int64_t>(i);
  UChar32 c = 0;
  U8_NEXT_OR_FFFD(p, j, n, c);
  return {static_cast<char32_t>(c), static_cast<std::size_t>(j)};
}

void append_utf8(std::string& out, char32_t cp) {
  char buf[4];
  std::int32_t len = 0;
  UBool err = false;
  U8_APPEND(reinterpret_cast<std::uint8_t*>(buf), len, 4, static_cast<UChar32>(cp), err);
  if (!err) out.append(buf, static_cast<std::size_t>(len));
}

// Appends one character of `text`, mirrored when it is a table bracket. Characters that map to
// themselves are copied byte for byte, so ill-formed input is kept as it was.
void append_char(std::string& out, std::string_view chr, char32_t cp, bool mirror) {
  const char32_t m = mirror ? mirror_bracket(cp) : cp;
  if (m != cp) {
    append_utf8(out, m);
  } else {
    out.append(chr);
  }
}

// Appends characters [first, last) of `text` (by its offset table) from last to first, mirrored.
void append_reversed(std::string_view text, std::span<const std::size_t> starts, std::size_t first,
                     std::size_t last, std::string& out) {
  for (std::size_t c = last; c-- > first;) {
    const std::string_view chr = text.substr(starts[c], starts[c + 1] - starts[c]);
    append_char(out, chr, next_char(chr, 0).cp, true);
  }
}

struct UBiDiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};
using UBiDiPtr = std::unique_ptr<UBiDi, UBiDiCloser>;

// The text as UTF-16 for ICU, with the way back: the character each UTF-16 unit belongs to and
// the byte offset at which each character begins (plus one end entry in both tables).
struct TextIndex {
  std::vector<UChar> units;
  std::vector<std::uint32_t> unit_to_char;
  CharOffsets char_to_byte;

  explicit TextIndex(std::string_view text) {
    units.reserve(text.size());
    unit_to_char.reserve(text.size() + 1);
    char_to_byte.reserve(text.size() + 1);
    std::size_t i = 0;
    std::uint32_t ch = 0;
    while (i < text.size()) {
      const Step st = next_char(text, i);
      char_to_byte.push_back(i);
      if (st.cp > 0xFFFF) {
        units.push_back(U16_LEAD(st.cp));
        units.push_back(U16_TRAIL(st.cp));
        unit_to_char.push_back(ch);
        unit_to_char.push_back(ch);
      } else {
        units.push_back(static_cast<UChar>(st.cp));
        unit_to_char.push_back(ch);
      }
      ++ch;
      i = st.next;
    }
    char_to_byte.push_back(text.size());
    unit_to_char.push_back(ch);
  }

  std::size_t char_at_unit(std::int32_t unit) const { return unit_to_char[static_cast<std::size_t>(unit)]; }
  std::size_t byte_at_unit(std::int32_t unit) const { return char_to_byte[char_at_unit(unit)]; }
};

// ICU objects grow to the largest text seen; keeping one pair per thread saves two
// allocations per call on the every-frame path.
UBiDi* thread_bidi(bool line) {
  thread_local UBiDiPtr para{ubidi_open()};
  thread_local UBiDiPtr row{ubidi_open()};
  return line ? row.get() : para.get();
}

}  // namespace

bool is_rtl_code_point(char32_t cp) {
  return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF);
}

bool has_rtl(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // ASCII never counts; skip it without decoding.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Step st = next_char(text, i);
    if (is_rtl_code_point(st.cp)) return true;
    i = st.next;
  }
  return false;
}

char32_t mirror_bracket(char32_t cp) {
  switch (cp) {
    case U'(': return U')';
    case U')': return U'(';
    case U'<': return U'>';
    case U'>': return U'<';
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    case U'\u00AB': return U'\u00BB';
    case U'\u00BB': return U'\u00AB';
    case U'\u2039': return U'\u203A';
    case U'\u203A': return U'\u2039';
    default: return cp;
  }
}

void reverse_mirrored(std::string_view run, std::string& out) {
  const CharOffsets starts = char_offsets(run);
  append_reversed(run, starts, 0, starts.size() - 1, out);
}

std::string to_visual(std::string_view text) {
  if (!has_rtl(text)) return std::string(text);
  // ICU indexes with 32-bit lengths; such a text is never an interface string.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
    return std::string(text);
  }

  const TextIndex index(text);
  const auto length = static_cast<std::int32_t>(index.units.size());
  UBiDi* para = thread_bidi(false);
  UBiDi* line = thread_bidi(true);
  if (para == nullptr || line == nullptr) return std::string(text);

  UErrorCode status = U_ZERO_ERROR;
  // Each paragraph takes its direction from its own first strong character, left to right
  // when it has none.
  ubidi_setPara(para, index.units.data(), length, UBIDI_DEFAULT_LTR, nullptr, &status);
  if (U_FAILURE(status)) return std::string(text);

  std::string out;
  out.reserve(text.size());
  const std::int32_t paragraphs = ubidi_countParagraphs(para);
  for (std::int32_t p = 0; p < paragraphs; ++p) {
    std::int32_t start = 0, limit = 0;
    ubidi_getParagraphByIndex(para, p, &start, &limit, nullptr, &status);
    if (U_FAILURE(status)) return std::string(text);

    // The separator that ends a paragraph stays at the end of its display text: reversed
    // with a right-to-left paragraph it would open the row and glue this paragraph's text to
    // the next one once the layout breaks rows at the line feed.
    std::int32_t body_end = limit;
    while (body_end > start && u_charDirection(index.units[body_end - 1]) == U_BLOCK_SEPARATOR) --body_end;

    if (body_end > start) {
      ubidi_setLine(para, start, body_end, line, &status);
      const std::int32_t runs = ubidi_countRuns(line, &status);
      if (U_FAILURE(status)) return std::string(text);
      for (std::int32_t r = 0; r < runs; ++r) {
        std::int32_t run_start = 0, run_length = 0;
        const UBiDiDirection dir = ubidi_getVisualRun(line, r, &run_start, &run_length);
        const std::size_t first = index.char_at_unit(start + run_start);
        const std::size_t last = index.char_at_unit(start + run_start + run_length);
        if (dir == UBIDI_RTL) {
          append_reversed(text, index.char_to_byte, first, last, out);
        } else {
          out.append(
              text.substr(index.char_to_byte[first], index.char_to_byte[last] - index.char_to_byte[first]));
        }
      }
    }
    const std::size_t sep_from = index.byte_at_unit(body_end);
    const std::size_t sep_to = index.byte_at_unit(limit);
    out.append(text.substr(sep_from, sep_to - sep_from));
  }
  return out;
}

CharOffsets char_offsets(std::string_view text) {
  CharOffsets offsets;
  offsets.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); i = next_char(text, i).next) offsets.push_back(i);
  offsets.push_back(text.size());
  return offsets;
}

std::size_t char_index_at(std::span<const std::size_t> offsets, std::size_t byte) {
  return static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), byte) - offsets.begin());
}

std::string visual_line_text(std::span<const VisualSlot> slots, std::string_view text,
                             std::span<const std::size_t> offsets) {
  std::string out;
  out.reserve(slots.size());
  for (const VisualSlot& slot : slots) {
    // A stale slot (index past the table, or a table longer than the text) shows a blank
    // rather than reading outside the text.
    if (offsets.empty() || slot.index >= offsets.size() - 1 || offsets[slot.index + 1] > text.size() ||
        offsets[slot.index] >= offsets[slot.index + 1]) {
      out.push_back(' ');
      continue;
    }
    const std::size_t from = offsets[slot.index];
    const std::size_t to = offsets[slot.index + 1];
    const std::string_view chr = text.substr(from, to - from);
    append_char(out, chr, next_char(chr, 0).cp, slot.rtl);
  }
  return out;
}

std::vector<std::uint64_t> collect_char_offsets(std::string_view piece, std::size_t begin, std::size_t end,
                                                std::size_t piece_start,
                                                std::span<const std::size_t> offsets) {
  std::vector<std::uint64_t> indices;
  end = std::min(end, piece.size());
  for (std::size_t i = begin; i < end; i = next_char(piece, i).next) {
    indices.push_back(char_index_at(offsets, piece_start + i));
  }
  return indices;
}

}  // namespace bidi

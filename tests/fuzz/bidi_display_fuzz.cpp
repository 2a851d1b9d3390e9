// Reordering must keep every byte of its input (a permutation of characters with brackets
// swapped for brackets of the same length) and the row helpers must stay inside the text.
#include "bidi_edit/bidi_display.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string visual = bidi::to_visual(text);
  if (visual.size() != text.size()) std::abort();
  if (!bidi::has_rtl(text) && visual != text) std::abort();

  const auto offsets = bidi::char_offsets(text);
  if (offsets.front() != 0 || offsets.back() != text.size()) std::abort();
  const auto indices = bidi::collect_char_offsets(text, 0, text.size(), 0, offsets);
  if (indices.size() + 1 != offsets.size()) std::abort();

  std::vector<bidi::VisualSlot> slots;
  for (std::size_t i = 0; i < size && i < 64; ++i) slots.push_back({data[i], (data[i] & 1) != 0});
  const std::string row = bidi::visual_line_text(slots, text, offsets);
  if (slots.empty() != row.empty()) std::abort();

  std::string reversed;
  bidi::reverse_mirrored(text, reversed);
  if (reversed.size() != text.size()) std::abort();
  return 0;
}

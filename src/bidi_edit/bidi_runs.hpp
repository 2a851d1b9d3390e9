#pragma once

// The bidirectional analysis of one logical line held as code points, and the visual runs of
// any stretch of it (one row of a wrapped layout), in character indices.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct UBiDi;

namespace bidi {

// A run of characters [begin, end) of one direction; runs come in display order.
struct BidiRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool rtl = false;

  bool operator==(const BidiRun&) const = default;
};

class BidiLine {
 public:
  // Runs paragraph and level resolution over the line; each paragraph takes its direction
  // from its first strong character, left to right when it has none.
  explicit BidiLine(std::u32string_view chars);
  ~BidiLine();
  BidiLine(const BidiLine&) = delete;
  BidiLine& operator=(const BidiLine&) = delete;

  std::size_t size() const { return char_to_unit_.empty() ? 0 : char_to_unit_.size() - 1; }
  // The analysis succeeded and the line holds at least one paragraph.
  bool has_paragraph() const { return ok_ && paragraphs_ > 0; }
  // The first paragraph's level is odd.
  bool first_paragraph_rtl() const { return first_rtl_; }

  // Levels and visual runs (reordering rules L1 and L2) of characters [begin, end) taken as one
  // display row. A stretch that crosses a paragraph separator is reordered paragraph by
  // paragraph, the pieces kept in text order. Without an analysis the stretch is one run.
  std::vector<BidiRun> visual_runs(std::size_t begin, std::size_t end) const;

  // The character indices of [begin, end) in display order, each with its run's direction.
  struct Slot {
    std::size_t index = 0;
    bool rtl = false;
  };
  std::vector<Slot> display_order(std::size_t begin, std::size_t end) const;

 private:
  void append_runs(std::int32_t unit_begin, std::int32_t unit_end, std::vector<BidiRun>& out) const;

  std::vector<std::uint16_t> units_;
  std::vector<std::size_t> unit_to_char_;
  std::vector<std::int32_t> char_to_unit_;
  UBiDi* para_ = nullptr;
  UBiDi* line_ = nullptr;
  bool ok_ = false;
  bool first_rtl_ = false;
  std::int32_t paragraphs_ = 0;
};

}  // namespace bidi

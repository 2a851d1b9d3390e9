#pragma once

// A paint sink that keeps what a frame painted, so headless tests can ask what was shown where:
// texts with their rectangle, colour and font, and every shape in painting order. Attach it to a
// context with Context::set_paint_recorder and clear it before each frame.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/fonts.hpp"
#include "toolkit/painter.hpp"

namespace tk {

// One painted galley: its text, where it landed, the colour and font of its first section.
struct PaintedText {
  std::string text;
  Rect rect;
  Color32 color;
  FontId font;
  float extra_letter_spacing = 0.0f;
  Rect clip;
};

struct PaintedShape {
  Shape shape;
  Rect clip;
};

class PaintRecord : public PaintSink {
 public:
  void paint(const Shape& shape, const Rect& clip) override;
  void clear();

  // Every shape, galleys included, in the order it was painted.
  const std::vector<PaintedShape>& shapes() const { return shapes_; }
  const std::vector<PaintedText>& texts() const { return texts_; }

  // The first text painted exactly so, or none.
  std::optional<PaintedText> text(std::string_view exact) const;
  // Every text that contains the piece.
  std::vector<PaintedText> texts_containing(std::string_view piece) const;

  // The shapes of one kind (RectShape, CircleShape, PathShape, ...), in painting order.
  template <class S>
  std::vector<S> all() const {
    std::vector<S> out;
    for (const auto& s : shapes_) {
      if (const auto* p = std::get_if<S>(&s.shape)) out.push_back(*p);
    }
    return out;
  }

 private:
  std::vector<PaintedShape> shapes_;
  std::vector<PaintedText> texts_;
};

}  // namespace tk

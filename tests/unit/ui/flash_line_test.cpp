// The flash line's lifetime, placement and look.

#include "ui/flash_line.hpp"

#include <gtest/gtest.h>

#include "i18n/ui_language.hpp"
#include "richtext/translated_display.hpp"
#include "tests/support/screen_harness.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using screentest::Frames;

// A fixed instant in place of the real time. Ages are added to it and passed in as "now", which
// makes the edge of the lifetime testable to the nanosecond.
const Clock::time_point kSet = Clock::time_point(std::chrono::hours(10));

TEST(FlashLine, ShownUntilItIsOlderThanThreeAndAHalfSeconds) {
  struct Case {
    const char* name;
    Clock::duration age;
    bool shown;
  };
  const Case cases[] = {
      {"new", {}, true},
      {"exactly 3.5 s", std::chrono::milliseconds(3500), true},
      {"a nanosecond later", std::chrono::milliseconds(3500) + std::chrono::nanoseconds(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames f;
    // Passed on by reference: showing an expired line also clears the optional, so the caller's
    // state is checked as well as the picture.
    std::optional<ui::Flash> flash = ui::Flash{"Sent a new code", kSet};
    const auto& out =
        f.frame([&](tk::Context& ctx) { ui::show_flash(ctx, f.palette(), flash, kSet + c.age); });
    EXPECT_EQ(flash.has_value(), c.shown);
    EXPECT_EQ(f.record().text("Sent a new code").has_value(), c.shown);
    if (c.shown) {
      // Without this request an idle window would not be drawn again, and the line would stay on
      // the screen past its time.
      ASSERT_TRUE(out.repaint_after);
      EXPECT_LE(*out.repaint_after, 0.3);
      EXPECT_GT(*out.repaint_after, 0.2) << "asks to be drawn again in 300 ms";
    }
  }
}

TEST(FlashLine, APillAboveTheBottomCentreInTheTooltipLayer) {
  Frames f({1000, 700});
  std::optional<ui::Flash> flash = ui::Flash{"Up to 10 files per message", kSet};
  f.frame([&](tk::Context& ctx) { ui::show_flash(ctx, f.palette(), flash, kSet); });
  const auto text = f.record().text("Up to 10 files per message");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->font, tk::FontId::proportional(14));
  EXPECT_EQ(text->color, f.palette().text);
  const auto rects = f.record().all<tk::RectShape>();
  // Just the shadow and the pill, in painting order: the shadow has to come first to lie behind.
  ASSERT_EQ(rects.size(), 2u);
  const tk::Rect pill = rects[1].rect;
  EXPECT_EQ(rects[0].rect, pill.translate({0, 8})) << "the shadow";
  EXPECT_EQ(rects[0].blur, 24.0f);
  EXPECT_EQ(rects[1].fill, f.palette().button);
  EXPECT_EQ(rects[1].stroke, (tk::Stroke{1.0f, f.palette().border}));
  EXPECT_EQ(rects[1].rounding, 999.0f);
  EXPECT_FLOAT_EQ(pill.bottom(), 700 - 86);
  EXPECT_FLOAT_EQ(pill.center().x, 500);
  // The padding is 16 at each side and 9 above and below, hence 32 and 18 in all; the text's
  // corner below confirms that it is split evenly.
  EXPECT_FLOAT_EQ(pill.width(), text->rect.width() + 32);
  EXPECT_FLOAT_EQ(pill.height(), text->rect.height() + 18);
  EXPECT_EQ(text->rect.min, pill.min + tk::Vec2(16, 9));
}

TEST(FlashLine, AHebrewInterfaceShowsTheTranslatedLine) {
  // The language is a global setting. It is switched back before the checks, so a failing one
  // cannot leave later tests in Hebrew, and the expected text is made while it is still on.
  i18n::set_ui_hebrew(true);
  Frames f;
  std::optional<ui::Flash> flash = ui::Flash{"Profile saved", kSet};
  f.frame([&](tk::Context& ctx) { ui::show_flash(ctx, f.palette(), flash, kSet); });
  const std::string shown = richtext::translated_visual("Profile saved");
  i18n::set_ui_hebrew(false);
  // If the line had no translation, finding it in the picture would say nothing about translating.
  EXPECT_NE(shown, "Profile saved");
  EXPECT_TRUE(f.record().text(shown));
}

}  // namespace

// Hostile names and texts (very long, direction overrides, joiners, replacement characters,
// lone combining marks) through the kit's text paths: no crash, and what is drawn stays in its box.

#include <gtest/gtest.h>

#include "tests/support/screen_harness.hpp"
#include "ui/avatars.hpp"
#include "ui/styled_paragraph.hpp"
#include "ui/text_field.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace {

using screentest::Frames;

std::vector<std::string> hostile_texts() {
  std::string long_name;
  for (int i = 0; i < 50; ++i) long_name += "Bartholomew";
  std::string long_hebrew;
  for (int i = 0; i < 100; ++i) long_hebrew += "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ";
  return {
      long_name.substr(0, 500),
      long_hebrew,
      "\xe2\x80\xae"
      "evil override\xe2\x80\xac text",                              // RLO ... PDF
      "\xe2\x80\x8f\xe2\x80\x8e\xe2\x81\xa6 isolates \xe2\x81\xa9",  // RLM LRM RLI ... PDI
      "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 family",  // joiners
      "\xef\xbf\xbd\xef\xbf\xbd broken",  // what the reader left of bad bytes
      "\xcc\x81\xcc\x81 lone marks",
      "(\xd7\x90]{<\xc2\xbb",
      "",
      "   ",
  };
}

TEST(HostileText, EveryTextPathStaysInsideItsBox) {
  Frames f;
  for (const auto& text : hostile_texts()) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_FALSE(ui::initials(text).empty());
    const auto cut = ui::visual_truncated_galley(f.ctx().fonts(), text, tk::FontId::proportional(14),
                                                 tk::Color32::kWhite, 120);
    EXPECT_LE(cut->size().x, 121.0f);
    EXPECT_LE(cut->rows.size(), 1u);
    const auto para = ui::styled_paragraph(
        f.ctx().fonts(), {{text, tk::TextFormat::simple(tk::FontId::proportional(14), tk::Color32::kWhite)}},
        200);
    for (const auto& row : para.rows) {
      EXPECT_GE(row.offset.x, 0.0f);
      // A single unbreakable word may overflow a row; it never starts left of the box.
      if (row.galley->rows.size() == 1 && !text.starts_with("Bartholomew")) {
        EXPECT_LE(row.offset.x + row.galley->size().x, 200.5f);
      }
    }
    std::string field = text;
    const tk::Rect box({20, 20}, {320, 64});
    f.frame_ui(
        [&](tk::Ui& ui) { ui::bidi_text_field(ui, box, field, "Name", f.palette(), false, "hostile"); });
    EXPECT_EQ(field, text) << "drawing never changes the text";
    for (const auto& t : f.record().texts()) {
      EXPECT_TRUE(box.contains_rect(t.clip.intersect(t.rect))) << "what the field shows lies inside it";
    }
    f.frame_ui([&](tk::Ui& ui) {
      ui::section_header(ui, f.palette(), text, true);
      svc::User u;
      u.name = text;
      ui::paint_avatar(ui.ctx().fonts(), ui.painter(), 400, 40, 38, u);
    });
  }
}

}  // namespace

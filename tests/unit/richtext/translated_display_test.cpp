#include "richtext/translated_display.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/ui_language.hpp"
#include "toolkit/galley.hpp"

namespace {

struct Recorder : tk::PaintSink {
  std::vector<tk::GalleyShape> galleys;
  void paint(const tk::Shape& shape, const tk::Rect&) override {
    if (const auto* g = std::get_if<tk::GalleyShape>(&shape)) galleys.push_back(*g);
  }
};

struct HebrewInterface {
  explicit HebrewInterface(bool on) { i18n::set_ui_hebrew(on); }
  ~HebrewInterface() { i18n::set_ui_hebrew(false); }
};

TEST(TranslatedDisplay, TranslatesThenReordersThenPaintsAtTheAnchor) {
  struct Case {
    const char* name;
    bool hebrew;
    std::string text;
    tk::Align2 anchor;
    std::string painted;
  };
  const std::vector<Case> cases = {
      {"english interface keeps the text", false, "Members", tk::Align2::left_top(), "Members"},
      {"hebrew interface, translated and reversed", true, "Members", tk::Align2::center_center(),
       "\xD7\x9D\xD7\x99\xD7\xA8\xD7\x91\xD7\x97"},  // םירבח
      {"right-to-left names are reordered in either language", false, "(\xD7\x90\xD7\x91)",
       tk::Align2::right_top(), "(\xD7\x91\xD7\x90)"},
      {"untranslated text stays", true, "Hello there", tk::Align2::center_bottom(), "Hello there"},
  };
  tk::Fonts fonts;
  fonts.begin_frame(1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HebrewInterface lang(c.hebrew);
    Recorder rec;
    const tk::Painter painter(rec, tk::Rect::everything());
    const tk::Vec2 pos{100.0f, 50.0f};
    const tk::Rect rect = richtext::layout_translated(painter, fonts, pos, c.anchor, c.text,
                                                      tk::FontId::proportional(14.0f), tk::Color32::kWhite);
    ASSERT_EQ(rec.galleys.size(), 1u);
    EXPECT_EQ(rec.galleys[0].galley->text(), c.painted);
    EXPECT_EQ(rec.galleys[0].pos, rect.min);
    EXPECT_EQ(rect.size(), rec.galleys[0].galley->size());
    EXPECT_FLOAT_EQ(rect.min.x + c.anchor.x * rect.width(), pos.x);
    EXPECT_FLOAT_EQ(rect.min.y + c.anchor.y * rect.height(), pos.y);
    EXPECT_EQ(rec.galleys[0].galley->rows.size(), 1u);  // never wrapped
  }
}

TEST(TranslatedDisplay, AllMembersShowTheSameText) {
  HebrewInterface lang(true);
  tk::Fonts fonts;
  fonts.begin_frame(1.0f);
  Recorder rec;
  const tk::Painter painter(rec, tk::Rect::everything());
  const std::string owned = "Members";
  const tk::FontId font = tk::FontId::proportional(14.0f);
  richtext::layout_translated(painter, fonts, {}, tk::Align2::left_top(), "Members", font,
                              tk::Color32::kWhite);
  richtext::layout_translated_string(painter, fonts, {}, tk::Align2::left_top(), owned, font,
                                     tk::Color32::kWhite);
  richtext::layout_translated_fmt(painter, fonts, {}, tk::Align2::left_top(), owned, font,
                                  tk::Color32::kWhite);
  ASSERT_EQ(rec.galleys.size(), 3u);
  for (const auto& g : rec.galleys) EXPECT_EQ(g.galley->text(), richtext::translated_visual("Members"));
  // A response without a context (nothing hovered) comes back as it was.
  const tk::Response r;
  EXPECT_EQ(richtext::hover_translated(r, "Members").id, r.id);
}

}  // namespace

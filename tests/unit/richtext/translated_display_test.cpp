/*
 * Checks that interface text is translated, put into display order and then painted, both when
 * laid out directly on a painter and when shown as hover text. A recording sink stands where the
 * screen would be, so the tests read back the text and position of what was painted. The interface
 * language is switched by a scoped guard, which has to be alive while the text is laid out. The
 * painter tests begin a font frame first, while the hover test runs two frames through a real
 * context.
 */
#include "richtext/translated_display.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "i18n/ui_language.hpp"
#include "toolkit/context.hpp"
#include "toolkit/galley.hpp"

namespace {

// Keeps a copy of the galley shapes and drops other shapes, so that backgrounds or frames painted
// around a text don't disturb the counts below.
struct Recorder : tk::PaintSink {
  std::vector<tk::GalleyShape> galleys;
  void paint(const tk::Shape& shape, const tk::Rect&) override {
    if (const auto* g = std::get_if<tk::GalleyShape>(&shape)) galleys.push_back(*g);
  }
};

// Holds the interface language for one scope. The destructor goes back to English, not to the
// earlier setting, so these guards must not be nested: an inner one would end the Hebrew of the
// outer one.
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
  // Hebrew letters are given as UTF-8 bytes, two to a letter, and painted text holds them from
  // left to right as seen. The word's first letter, D7 97, is therefore last in the painted bytes.
  // In the bracketed name the two letters swap places, yet '(' still comes first and ')' last.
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
    // The shape is placed by its top-left corner, not by the anchor point, so it has to match the
    // corner of the returned rectangle.
    EXPECT_EQ(rec.galleys[0].pos, rect.min);
    EXPECT_EQ(rect.size(), rec.galleys[0].galley->size());
    // The anchor says which point of the text lands on pos. With a fraction of 0.5, a text 40 wide
    // would start at x 80, since 80 + 0.5 * 40 = 100.
    EXPECT_FLOAT_EQ(rect.min.x + c.anchor.x * rect.width(), pos.x);
    EXPECT_FLOAT_EQ(rect.min.y + c.anchor.y * rect.height(), pos.y);
    EXPECT_EQ(rec.galleys[0].galley->rows.size(), 1u);  // never wrapped
  }
}

constexpr const char* kMembersVisual = "\xD7\x9D\xD7\x99\xD7\xA8\xD7\x91\xD7\x97";  // םירבח

TEST(TranslatedDisplay, EveryFormPaintsTheTranslatedVisualText) {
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
  // All three calls paint into the same recorder, so a form that painted nothing would leave fewer
  // than three.
  ASSERT_EQ(rec.galleys.size(), 3u);
  for (const auto& g : rec.galleys) EXPECT_EQ(g.galley->text(), kMembersVisual);
  EXPECT_EQ(richtext::translated_visual("Members"), kMembersVisual);
}

// The hover text of a hovered widget, painted through a real context: every form shows the
// translation in display order, and nothing shows while the widget is not hovered.
TEST(TranslatedDisplay, HoverTextIsTranslatedAndReordered) {
  using Hover = std::function<tk::Response(const tk::Response&)>;
  struct Case {
    const char* name;
    bool hebrew;
    bool pointer_over;
    Hover hover;
    // Empty when no text may be painted at all.
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"hebrew, by view", true, true,
       [](const tk::Response& r) { return richtext::hover_translated(r, "Members"); }, kMembersVisual},
      {"hebrew, owned string", true, true,
       [](const tk::Response& r) { return richtext::hover_translated_string(r, std::string("Members")); },
       kMembersVisual},
      {"hebrew, formatted", true, true,
       [](const tk::Response& r) { return richtext::hover_translated_fmt(r, std::string("Members")); },
       kMembersVisual},
      {"english keeps the text", false, true,
       [](const tk::Response& r) { return richtext::hover_translated(r, "Members"); }, "Members"},
      {"a right-to-left name is reordered in english too", false, true,
       [](const tk::Response& r) { return richtext::hover_translated(r, "(\xD7\x90\xD7\x91)"); },
       "(\xD7\x91\xD7\x90)"},
      {"not hovered: no hover text", true, false,
       [](const tk::Response& r) { return richtext::hover_translated(r, "Members"); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HebrewInterface lang(c.hebrew);
    tk::Context ctx;
    Recorder rec;
    // Spans x 20 to 100 and y 20 to 50, with its centre at (60, 35). The other pointer place,
    // (250, 150), lies outside it but still inside the area.
    const tk::Rect widget = tk::Rect::from_min_size({20, 20}, {80, 30});
    tk::Id returned;
    auto draw = [&](tk::Context& cx) {
      tk::Area(tk::Id("area")).fixed_pos({0, 0}).fixed_size({300, 200}).show(cx, [&](tk::Ui& ui) {
        const auto r = ui.interact(widget, tk::Id("widget"), tk::Sense::click_only());
        returned = c.hover(r).id;
      });
    };
    auto frame = [&](double time) {
      tk::RawInput in;
      in.screen_rect = tk::Rect({0, 0}, {800, 600});
      in.time = time;
      in.events.push_back(tk::ev::PointerMoved{c.pointer_over ? widget.center() : tk::Vec2{250, 150}});
      ctx.run(std::move(in), draw);
    };
    frame(1.0);
    // Attached after the first frame, so the galleys checked below come from the second frame
    // alone.
    ctx.set_paint_recorder(&rec);
    frame(1.1);
    EXPECT_EQ(returned, tk::Id("widget"));  // the response comes back as it was
    std::optional<std::string> shown;
    // Ends with the last galley's text, or stays empty if none was painted, which is what the case
    // without hover expects.
    for (const auto& g : rec.galleys) shown = g.galley->text();
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace

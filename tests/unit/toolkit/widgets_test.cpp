/*
 * Draws labels and a single-line text field through whole frames and checks what comes out:
 * vertices and texture ids in the draw data, glyph atlas changes in the texture delta, and the
 * field's text, focus and platform output. Pointer moves, presses and keys are queued on the frame
 * driver first and take effect in the frames drawn after them, so the order of queueing and
 * drawing is part of each test.
 */
#include "toolkit/widgets.hpp"

#include "toolkit/text_edit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frame_driver.hpp"
#include "toolkit/context_impl.hpp"

namespace {

using tktest::FrameDriver;

TEST(Label, PaintsGlyphsFromTheGlyphAtlasAndUploadsIt) {
  FrameDriver d;
  tk::Response r;
  d.frame_ui([&](tk::Ui& ui) {
    r = tk::label(ui, "Hello \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", tk::FontId::proportional(16),
                  tk::Color32::kWhite);
  });
  EXPECT_GT(r.rect.width(), 20.0f);
  EXPECT_GT(r.rect.height(), 10.0f);
  ImDrawData* data = tk::frame_draw_data(d.ctx());
  int atlas_vertices = 0;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
      // ElemCount counts indices, six for a glyph's two triangles. Five Latin and four Hebrew
      // letters make nine visible glyphs, so 54 are expected.
      if (cmd.TextureId == tk::to_im(d.ctx().font_texture()))
        atlas_vertices += static_cast<int>(cmd.ElemCount);
    }
  }
  EXPECT_EQ(atlas_vertices, 6 * 9) << "two triangles per visible glyph, none for the space";
  const auto delta = d.ctx().textures().take_delta();
  ASSERT_FALSE(delta.set.empty());
  // Order matters here: the entry that creates the atlas texture must come before the patch that
  // fills part of it.
  EXPECT_EQ(delta.set.front().first, d.ctx().font_texture());
  EXPECT_TRUE(delta.set.front().second.image.rgba.empty()) << "the atlas starts cleared";
  EXPECT_TRUE(delta.set.back().second.pos) << "then gets the rows in use";
}

// The glyph atlas texture: one byte a texel, small at first, and resized when the atlas grows.
TEST(Label, GlyphAtlasTextureIsOneChannelAndFollowsTheAtlasSize) {
  FrameDriver d;
  // Taking the delta empties the queue, so each call returns the atlas changes since the previous
  // call and throws away those of other textures.
  auto atlas_changes = [&] {
    std::vector<tk::ImageDelta> out;
    for (auto& [id, change] : d.ctx().textures().take_delta().set) {
      if (id == d.ctx().font_texture()) out.push_back(std::move(change));
    }
    return out;
  };
  d.frame_ui([&](tk::Ui& ui) { tk::label(ui, "Hello", tk::FontId::proportional(16), tk::Color32::kWhite); });
  auto first = atlas_changes();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().options.format, tk::TextureFormat::Coverage8);
  EXPECT_EQ(first.front().texture_width, std::uint32_t(tk::GlyphAtlas::kInitialSide));
  ASSERT_TRUE(first.back().pos);
  const auto& patch = first.back().coverage;
  // One byte a texel: the byte count equals width times height, with no factor of four.
  EXPECT_EQ(patch.coverage.size(), std::size_t(patch.width) * patch.height);
  EXPECT_TRUE(first.back().image.rgba.empty());

  // Large text needs more room than the first size has.
  std::string alphabet;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet.push_back(c);
  d.frame_ui([&](tk::Ui& ui) { tk::label(ui, alphabet, tk::FontId::proportional(90), tk::Color32::kWhite); });
  d.frame_ui([&](tk::Ui& ui) { tk::label(ui, alphabet, tk::FontId::proportional(90), tk::Color32::kWhite); });
  const auto grown = atlas_changes();
  ASSERT_FALSE(grown.empty());
  // A change without a position covers the whole texture, which is how the resize is told apart
  // from the glyph patches around it.
  const auto resized = std::ranges::find_if(grown, [](const tk::ImageDelta& c) { return !c.pos; });
  ASSERT_NE(resized, grown.end());
  EXPECT_GT(resized->texture_width, std::uint32_t(tk::GlyphAtlas::kInitialSide));
  EXPECT_EQ(resized->texture_width, std::uint32_t(d.ctx().fonts().atlas().width()));
  EXPECT_EQ(d.ctx().textures().meta(d.ctx().font_texture())->width,
            std::uint32_t(d.ctx().fonts().atlas().width()));
}

TEST(Label, FallbackColourAndOpacityReachTheVertices) {
  FrameDriver d;
  d.frame_ui([&](tk::Ui& ui) {
    // The job carries the fallback colour, which gives way to the shape's red when painted.
    // Opacity 0.5 turns alpha 255 into 127.5, rounded to 128.
    auto g = ui.ctx().layout(
        tk::LayoutJob::simple("Ab", tk::FontId::proportional(16), tk::kTextFallbackColor, 1e9f));
    ui.painter().add(tk::GalleyShape{{10, 10}, g, tk::Color32::from_rgb(255, 0, 0), 0.5f});
  });
  ImDrawData* data = tk::frame_draw_data(d.ctx());
  int red = 0;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if (v.col == IM_COL32(255, 0, 0, 128)) ++red;
    }
  }
  // Two letters with four corners each give at least 8 vertices.
  EXPECT_GE(red, 8);
}

// Holds the string and the last output between frames, because draw builds the editor anew each
// time. The fixed id lets the toolkit recognise it as the same field from frame to frame, so it
// can keep the focus.
struct Field {
  std::string text;
  tk::TextEditOutput r;
  void draw(tk::Ui& ui) {
    auto edit = tk::TextEdit::singleline(text).id(tk::Id("field")).char_limit(5).desired_width(200);
    r = edit.show(ui);
  }
};

TEST(TextEditWidget, PressFocusesThenTypingCopyingAndImeReachTheFrame) {
  FrameDriver d;
  Field f;
  auto draw = [&](tk::Ui& ui) { f.draw(ui); };
  // Hovering alone, even for two frames, must not give the field the focus.
  d.move({20, 10});
  d.frame_ui(draw);
  d.frame_ui(draw);
  EXPECT_FALSE(f.r.response.has_focus);
  d.press();
  d.frame_ui(draw);
  d.release();
  d.frame_ui(draw);
  ASSERT_TRUE(f.r.response.has_focus);
  // Seven characters against a limit of five, so "ef" is cut. The emoji is four bytes but counts
  // as one character; a limit in bytes would stop right after it. The literal is split because the
  // hex escape would otherwise swallow the "b".
  d.event(
      tk::ev::Text{"a\xf0\x9f\x98\x80"
                   "bcdef"});
  const auto typed = d.frame_ui(draw);
  EXPECT_EQ(f.text,
            "a\xf0\x9f\x98\x80"
            "bcd")
      << "five characters, the emoji whole";
  ASSERT_TRUE(typed.platform_output.ime);
  EXPECT_EQ(typed.platform_output.ime->rect, f.r.response.rect);
  // Select-all is queued ahead of the copy, so the copied text is the whole field.
  d.key(tk::Key::A, true, {.ctrl = true, .command = true});
  d.event(tk::ev::Copy{});
  const auto copied = d.step_ui(draw).output;  // a keystroke each, in the frames the window runs
  EXPECT_EQ(copied.platform_output.copied_text, f.text);
  // A press elsewhere ends the editing: no more input-method area.
  d.move({500, 500});
  d.frame_ui(draw);
  d.press();
  d.frame_ui(draw);
  d.release();
  const auto after = d.frame_ui(draw);
  EXPECT_FALSE(f.r.response.has_focus);
  EXPECT_FALSE(after.platform_output.ime);
}

TEST(TextEditWidget, UnfocusedFieldLeavesKeysToOthers) {
  FrameDriver d;
  Field f;
  bool later_saw = false;
  // Nothing has the focus when these arrive, so the text must not reach the field, and Backspace
  // must still be there for code that runs after it.
  d.event(tk::ev::Text{"x"});
  d.key(tk::Key::Backspace);
  d.step_ui([&](tk::Ui& ui) {
    f.draw(ui);
    // The |= keeps a sighting from an earlier frame, since step_ui may draw more than one.
    later_saw |= ui.input().key_pressed(tk::Key::Backspace);
  });
  EXPECT_EQ(f.text, "");
  EXPECT_TRUE(later_saw);
}

}  // namespace

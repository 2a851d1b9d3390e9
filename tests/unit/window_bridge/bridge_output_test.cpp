/*
 * Passes toolkit output to BridgeState frame by frame and checks what reaches the window, the
 * clipboard and the URL opener. The fake window logs its calls as strings, and the tests empty
 * that log between frames to see what one frame caused. Much of this concerns calls that must not
 * happen: the bridge remembers the cursor and the input method state it last sent and repeats them
 * just under certain conditions. Pasting and its newline conversion, which run the other way, are
 * checked at the end.
 */
#include <gtest/gtest.h>

#include "tests/unit/window_bridge/bridge_fakes.hpp"
#include "window_bridge/bridge_state.hpp"

namespace wb {
namespace {

using testing::FakeClipboard;
using testing::FakeToolkit;
using testing::FakeWindow;
using V = std::vector<std::string>;

// The URL opener captures this, so a Harness must stay where it was built; a copy would write into
// the first object's list. The list is declared above the bridge and so outlives it.
struct Harness {
  std::shared_ptr<FakeToolkit> toolkit = std::make_shared<FakeToolkit>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  FakeWindow window;
  std::vector<std::string> opened;
  BridgeState bridge =
      BridgeState::create(toolkit, tk::kRootViewport, Clipboard(clipboard), 1.0f, std::nullopt, {});
  Harness() {
    bridge.set_url_opener([this](const std::string& url) { opened.push_back(url); });
  }
  void frame(tk::PlatformOutput out) { bridge.apply_ui_output(window, out); }
  // Hands back the log and leaves it empty, so the next check sees just the calls made after this
  // one.
  V take_calls() { return std::exchange(window.calls, {}); }
};

tk::PlatformOutput cursor(tk::CursorIcon icon) {
  tk::PlatformOutput o;
  o.cursor_icon = icon;
  return o;
}

std::string shape(NativeCursor c) {
  return "cursor " + std::to_string(static_cast<int>(c));
}

// The Text cursor asked for while the pointer is outside is not remembered as sent; otherwise the
// same request after the move would look unchanged and be skipped. Hiding needs one call, while
// showing a shape takes two, visibility first.
TEST(BridgeOutput, CursorIsSetOnlyOnAChangeAndOnlyOverTheWindow) {
  Harness h;
  h.frame(cursor(tk::CursorIcon::Text));  // pointer not over the window yet
  EXPECT_EQ(h.take_calls(), V{});
  h.bridge.translate_window_event(h.window, ne::CursorMoved{{5, 5}});
  h.frame(cursor(tk::CursorIcon::Text));
  EXPECT_EQ(h.take_calls(), (V{"cursor shown", shape(NativeCursor::Text)}));
  h.frame(cursor(tk::CursorIcon::Text));
  EXPECT_EQ(h.take_calls(), V{});
  h.frame(cursor(tk::CursorIcon::None));
  EXPECT_EQ(h.take_calls(), V{"cursor hidden"});
  h.frame(cursor(tk::CursorIcon::PointingHand));
  EXPECT_EQ(h.take_calls(), (V{"cursor shown", shape(NativeCursor::Pointer)}));

  // Leaving forgets what was sent, so the same kind is applied again on return.
  h.bridge.translate_window_event(h.window, ne::CursorLeft{});
  // The pointer is outside again, so even a wanted shape makes no call here.
  h.frame(cursor(tk::CursorIcon::PointingHand));
  EXPECT_EQ(h.take_calls(), V{});
  h.bridge.translate_window_event(h.window, ne::CursorMoved{{5, 5}});
  h.frame(cursor(tk::CursorIcon::PointingHand));
  EXPECT_EQ(h.take_calls(), (V{"cursor shown", shape(NativeCursor::Pointer)}));
}

TEST(BridgeOutput, CursorKindsMapToTheirCssShapes) {
  const std::pair<tk::CursorIcon, NativeCursor> cases[] = {
      {tk::CursorIcon::Default, NativeCursor::Default},
      {tk::CursorIcon::ResizeHorizontal, NativeCursor::EwResize},
      {tk::CursorIcon::ResizeVertical, NativeCursor::NsResize},
      {tk::CursorIcon::ResizeNeSw, NativeCursor::NeswResize},
      {tk::CursorIcon::ResizeNwSe, NativeCursor::NwseResize},
      {tk::CursorIcon::ResizeNorthEast, NativeCursor::NeResize},
      {tk::CursorIcon::ResizeColumn, NativeCursor::ColResize},
      {tk::CursorIcon::ResizeRow, NativeCursor::RowResize},
      {tk::CursorIcon::NotAllowed, NativeCursor::NotAllowed},
      {tk::CursorIcon::ZoomOut, NativeCursor::ZoomOut},
  };
  for (auto [icon, native] : cases) EXPECT_EQ(native_cursor(icon), native);
  // None has no native shape, which is why the cursor test above sees it handled by hiding the
  // cursor.
  EXPECT_EQ(native_cursor(tk::CursorIcon::None), std::nullopt);
}

TEST(BridgeOutput, LinksAndCopiedText) {
  Harness h;
  tk::PlatformOutput o;
  o.open_url = tk::OpenUrl{"https://example.org/a b", true};
  h.frame(o);
  EXPECT_EQ(h.opened, V{"https://example.org/a b"});

  h.clipboard->text = "keep";
  h.frame(tk::PlatformOutput{});  // nothing copied: the clipboard stays untouched
  // The count of writes matters as well as the text, since writing the same text back would also
  // leave "keep" in place.
  EXPECT_EQ(h.clipboard->sets, 0);
  EXPECT_EQ(h.clipboard->text, "keep");
  o = {};
  o.copied_text = "a\r\nb";
  h.frame(o);
  EXPECT_EQ(h.clipboard->text, "a\r\nb");  // unchanged on the way out
}

// Both rectangles are the same, so the expected area does not depend on which of them the bridge
// uses.
tk::PlatformOutput ime(tk::Rect r) {
  tk::PlatformOutput o;
  o.ime = tk::ImeOutput{r, r};
  return o;
}

TEST(BridgeOutput, ImeAllowedAndItsArea) {
  Harness h;
  h.toolkit->zoom = 1.25f;
  h.window.scale = 2.0;
  // 2.0 * 1.25 gives 2.5 pixels per point: the corner 10,20 becomes 25,50 and the 100x20 size
  // becomes 250x50.
  const tk::Rect field({10, 20}, {110, 40});
  h.frame(ime(field));
  EXPECT_EQ(h.take_calls(), (V{"ime on", "ime area 25,50 250x50"}));
  h.frame(ime(field));  // unchanged and no input events: no call
  EXPECT_EQ(h.take_calls(), V{});
  h.toolkit->input_events = 3;  // typing: set again every frame
  h.frame(ime(field));
  EXPECT_EQ(h.take_calls(), V{"ime area 25,50 250x50"});
  h.toolkit->input_events = 0;
  // Two frames without a field switch the input method off once. The remembered area is dropped
  // with it, so the same field later sends its area again.
  h.frame(tk::PlatformOutput{});
  h.frame(tk::PlatformOutput{});
  EXPECT_EQ(h.take_calls(), V{"ime off"});
  h.frame(ime(field));  // the field takes the focus again
  EXPECT_EQ(h.take_calls(), (V{"ime on", "ime area 25,50 250x50"}));
}

TEST(BridgeOutput, RunnerPasteNormalisesLineEnds) {
  Harness h;
  h.clipboard->text = "x\r\ny";
  h.bridge.add_paste_from_clipboard();
  h.clipboard->text = "";
  h.bridge.add_paste_from_clipboard();
  // One event from two pastes: the empty clipboard adds nothing, not even an empty paste.
  ASSERT_EQ(h.bridge.pending_input().events.size(), 1u);
  EXPECT_EQ(std::get<tk::ev::Paste>(h.bridge.pending_input().events[0]).text, "x\ny");
  EXPECT_EQ(h.bridge.clipboard_text(), "");
}

// A CR goes just when an LF directly follows it, and the result is not scanned again. So CR CR LF
// loses its second CR and ends as CR LF, while LF CR and a lone CR stay as they are.
TEST(NormalizePastedNewlines, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},        {"\r\n", "\n"}, {"\r", "\r"}, {"\r\r\n", "\r\n"}, {"a\r\nb\rc\n", "a\nb\rc\n"},
      {"\n\r", "\n\r"}};
  for (auto [in, out] : cases) EXPECT_EQ(normalize_pasted_newlines(in), out) << in;
}

}  // namespace
}  // namespace wb

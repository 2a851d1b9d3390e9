// The composer of a signed-in application object against the stand-in service, with the real
// workers: typed markup is posted and comes back over the live session laid out in bold; ArrowUp
// opens it in the inline edit box; a file picked through QUORB_PICK is uploaded, sent and shown as
// a file card.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "chat/composer.hpp"
#include "chat/conversation_pane.hpp"
#include "chat/inline_edit.hpp"
#include "richtext/rich_text.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/screen_harness.hpp"
#include "tests/support/standin.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The result points into the app's own message list, so it holds only until that list changes.
// Callers look the message up again on each check and copy out its id before more frames run. When
// nothing matches, the result is null.
const svc::Message* find_message(app::ChatApp& a, std::int64_t channel,
                                 const std::function<bool(const svc::Message&)>& is) {
  for (const auto& m : a.messages[channel]) {
    if (is(m)) return &m;
  }
  return nullptr;
}

// The font families the laid-out text of a message gives the piece.
std::vector<std::string> families_of(app::ChatApp& a, std::int64_t message_id, std::string_view piece) {
  // A message that has no laid-out text yet gives an empty list, so callers first wait for its
  // entry in rich_text_cache.
  std::vector<std::string> out;
  const auto it = a.rich_text_cache.find(message_id);
  if (it == a.rich_text_cache.end()) return out;
  for (const auto& block : it->second.layout->blocks) {
    const auto& job = *block.galley->job;
    // Only the first occurrence in each block counts, and a block without the piece adds nothing.
    const auto at = job.text.find(piece);
    if (at == std::string::npos) continue;
    for (const auto& s : job.sections) {
      // Section ranges are half open: a section that ends exactly where the piece begins is passed
      // over, and the next one gives the family. Only the piece's first byte is looked up, so a
      // style change further inside it would not show.
      if (s.byte_begin <= at && at < s.byte_end) out.push_back(s.format.font.family.name);
    }
  }
  return out;
}

TEST(ComposerEndToEnd, TypedMarkupIsPostedShownBoldEditedAndAFileGoesWithTheNext) {
  quorb_test::StandIn service;
  ASSERT_FALSE(service.url().empty()) << "the stand-in did not start";
  // This directory becomes APPDATA, so it has to exist before the settings are written below. The
  // process id in its name keeps test processes running side by side apart.
  const auto root = std::filesystem::temp_directory_path() / fmt::format("quorb-composer-e2e-{}", ::getpid());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  ::setenv("APPDATA", root.c_str(), 1);
  ::setenv("QUORB_SERVER", service.url().c_str(), 1);
  const auto file = root / "report.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the picker hands it on. 1843 bytes is about 1.8 KB, which the file card rounds to
  // "2 KB".
  std::ofstream(file) << std::string(1843, 'x');
  ::setenv("QUORB_PICK", file.c_str(), 1);

  const auto eve = service.call("POST", "/_test/users", {{"name", "Eve"}, {"handle", "eve"}});
  const auto eve_id = eve["user"]["id"].get<std::int64_t>();
  const auto group = service.call("POST", "/_test/servers",
                                  {{"owner", eve_id},
                                   {"name", "Book club"},
                                   {"channels", json::array({{{"kind", "text"}, {"name", "general"}}})}});
  const auto group_id = group["server"]["id"].get<std::int64_t>();
  const auto channel_id = group["server"]["channels"][0]["id"].get<std::int64_t>();
  // The token has to be stored before ChatApp::create, which starts from the stored session; no
  // sign-in form is involved.
  app::write_setting("session", eve["token"].get<std::string>());
  app::write_setting("lang", "en");

  auto chat = app::ChatApp::create(app::AppSetup{});
  auto& a = *chat;
  screentest::Frames f({800, 500});
  const tk::Rect pane({0, 0}, {800, 500});
  const auto draw = [&](tk::Ui& ui) { chat::conversation_pane(a, ui, pane, channel_id); };

  // select_server needs the group to be in a.servers, and the posted message can only come back
  // once the live session is connected.
  ASSERT_TRUE(
      support::drawn_frames_until(f, a, draw, [&] { return a.live_connected && !a.servers.empty(); }));
  a.select_server(group_id, false, 0);
  ASSERT_EQ(a.open_channel, channel_id);
  // Typed text and keys go to the focused widget, so nothing is typed until the composer really
  // holds the focus.
  a.composer_focus = true;
  ASSERT_TRUE(support::drawn_frames_until(
      f, a, draw, [&] { return f.ctx().memory().has_focus(chat::composer_edit_id()); }));

  // The text gets a frame of its own, so it is already in the draft when Enter arrives in the next
  // one.
  f.type("hello **world**");
  f.frame_ui(draw);
  f.key(tk::Key::Enter);
  f.frame_ui(draw);
  EXPECT_EQ(a.draft, "");
  const svc::Message* posted = nullptr;
  // The pointer is fetched anew on every check because the list may change between frames. The
  // wait also covers the layout cache, which is filled later than the message list and which
  // families_of reads.
  ASSERT_TRUE(support::drawn_frames_until(f, a, draw, [&] {
    posted =
        find_message(a, channel_id, [](const svc::Message& m) { return m.content == "hello **world**"; });
    return posted && a.rich_text_cache.contains(posted->id);
  }));
  const std::int64_t posted_id = posted->id;
  EXPECT_EQ(posted->author_id, eve_id);
  // Bold text uses the "medium" family. The stored content keeps its asterisks; only the layout
  // turns them into a style. A list of exactly one entry also means the word was found in a single
  // block.
  EXPECT_EQ(families_of(a, posted_id, "world"), std::vector<std::string>{"medium"});
  EXPECT_NE(families_of(a, posted_id, "hello"), std::vector<std::string>{"medium"});

  // ArrowUp in the empty composer: the row turns into its edit box.
  f.key(tk::Key::ArrowUp);
  f.frame_ui(draw);
  ASSERT_TRUE(a.editing);
  EXPECT_EQ(a.editing->first, posted_id);
  // Escape must reach the edit field, so its focus is awaited first. Afterwards the focus has to
  // return to the composer without composer_focus being set here.
  ASSERT_TRUE(support::drawn_frames_until(
      f, a, draw, [&] { return f.ctx().memory().has_focus(ui::WidgetKey(chat::kEditFieldId).id()); }));
  f.key(tk::Key::Escape);
  ASSERT_TRUE(support::drawn_frames_until(
      f, a, draw, [&] { return !a.editing && f.ctx().memory().has_focus(chat::composer_edit_id()); }));

  // The picker answers with QUORB_PICK's file; once uploaded, Enter sends it alone.
  ASSERT_TRUE(f.click(ui::WidgetKey("attach"), draw));
  // Being listed in pending_uploads is not enough: Enter is held back until the file's upload has
  // finished.
  ASSERT_TRUE(support::drawn_frames_until(
      f, a, draw, [&] { return !a.pending_uploads.empty() && a.pending_uploads[0].uploaded; }));
  EXPECT_TRUE(f.record().text("2 KB"));
  a.composer_focus = true;
  ASSERT_TRUE(support::drawn_frames_until(
      f, a, draw, [&] { return f.ctx().memory().has_focus(chat::composer_edit_id()); }));
  f.key(tk::Key::Enter);
  f.frame_ui(draw);
  EXPECT_TRUE(a.pending_uploads.empty());
  const svc::Message* with_file = nullptr;
  // The first message has no attachments, so this finds only the second. Waiting for the rectangle
  // of its attachment 0 proves that the card was drawn, not merely that the message arrived.
  ASSERT_TRUE(support::drawn_frames_until(f, a, draw, [&] {
    with_file = find_message(a, channel_id, [](const svc::Message& m) { return !m.attachments.empty(); });
    return with_file && f.rect_of(ui::WidgetKey("att", with_file->id, 0)).has_value();
  }));
  EXPECT_EQ(with_file->content, "");
  EXPECT_EQ(with_file->attachments[0].name, "report.txt");
  EXPECT_EQ(with_file->attachments[0].size, 1843);

  a.sign_out();
  std::this_thread::sleep_for(300ms);
  ::unsetenv("QUORB_PICK");
  std::filesystem::remove_all(root);
}

}  // namespace

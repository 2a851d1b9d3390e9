// The conversation pane of a signed-in application object against the stand-in service: a
// message another session posts appears at the bottom of the open channel, and the "Load older
// messages" button brings the page before it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "chat/composer.hpp"
#include "chat/conversation_pane.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/screen_harness.hpp"
#include "tests/support/standin.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(PaneEndToEnd, PostedMessageAppearsAtTheBottomAndOlderPagesLoad) {
  quorb_test::StandIn service;
  ASSERT_FALSE(service.url().empty()) << "the stand-in did not start";
  const auto root = std::filesystem::temp_directory_path() / fmt::format("quorb-pane-e2e-{}", ::getpid());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  ::setenv("APPDATA", root.c_str(), 1);
  ::setenv("QUORB_SERVER", service.url().c_str(), 1);

  service.call("POST", "/_test/config", {{"page_size", 5}});
  const auto eve = service.call("POST", "/_test/users", {{"name", "Eve"}, {"handle", "eve"}});
  const auto bob = service.call("POST", "/_test/users", {{"name", "Bob"}, {"handle", "bob"}});
  const auto eve_id = eve["user"]["id"].get<std::int64_t>();
  const auto bob_id = bob["user"]["id"].get<std::int64_t>();
  const auto group = service.call("POST", "/_test/servers",
                                  {{"owner", eve_id},
                                   {"name", "Book club"},
                                   {"members", json::array({bob_id})},
                                   {"channels", json::array({{{"kind", "text"}, {"name", "general"}}})}});
  const auto group_id = group["server"]["id"].get<std::int64_t>();
  const auto channel_id = group["server"]["channels"][0]["id"].get<std::int64_t>();
  json batch = json::array();
  for (int i = 1; i <= 12; ++i)
    batch.push_back({{"channel", channel_id}, {"author", eve_id}, {"content", fmt::format("note {}", i)}});
  service.call("POST", "/_test/messages", {{"messages", batch}, {"silent", true}});
  app::write_setting("session", eve["token"].get<std::string>());
  app::write_setting("lang", "en");

  auto chat = app::ChatApp::create(app::AppSetup{});
  auto& a = *chat;
  screentest::Frames f({800, 300});
  const tk::Rect pane({0, 0}, {800, 300});
  const auto draw = [&](tk::Ui& ui) { chat::conversation_pane(a, ui, pane, channel_id); };

  ASSERT_TRUE(
      support::drawn_frames_until(f, a, draw, [&] { return a.live_connected && !a.servers.empty(); }));
  a.select_server(group_id, false, 0);
  ASSERT_EQ(a.open_channel, channel_id);
  ASSERT_TRUE(
      support::drawn_frames_until(f, a, draw, [&] { return f.record().text("note 12").has_value(); }));
  // The newest page is shown from its end.
  // The composer with an empty draft: its smallest text height in the box, above the margin.
  const float composer_height = chat::kComposerMargin + chat::kComposerMinTextHeight + chat::kComposerChrome;
  const float list_bottom = pane.max.y - composer_height - chat::kTypingBand;
  f.frame_ui(draw);
  ASSERT_TRUE(f.record().text("note 12"));
  EXPECT_NEAR(f.record().text("note 12")->rect.max.y, list_bottom - 14, 12);

  // The second session posts; the first shows it at the bottom, still scrolled to the end.
  service.call("POST", fmt::format("/api/channels/{}/messages", channel_id),
               {{"attachments", json::array()}, {"content", "hello from Bob"}, {"reply_to", nullptr}},
               {{"Cookie", "chat_session=" + bob["token"].get<std::string>()}, {"Origin", service.url()}});
  ASSERT_TRUE(
      support::drawn_frames_until(f, a, draw, [&] { return f.record().text("hello from Bob").has_value(); }));
  f.frame_ui(draw);
  const auto posted = f.record().text("hello from Bob");
  ASSERT_TRUE(posted);
  EXPECT_NEAR(posted->rect.max.y, list_bottom - 14, 12);

  // Up to the top, then the older page.
  for (int i = 0; i < 10; ++i) {
    f.move({400, 120});
    f.event(tk::ev::MouseWheel{tk::WheelUnit::Line, {0, 10}, {}});
    f.frame_ui(draw);
  }
  ASSERT_TRUE(f.rect_of(ui::WidgetKey("older", channel_id)));
  ASSERT_TRUE(f.click(ui::WidgetKey("older", channel_id), draw));
  ASSERT_TRUE(support::drawn_frames_until(f, a, draw, [&] { return a.messages[channel_id].size() == 11u; }));
  EXPECT_EQ(a.messages[channel_id].front().content, "note 3");

  a.sign_out();
  std::this_thread::sleep_for(300ms);
  std::filesystem::remove_all(root);
}

}  // namespace

// The invite dialog's two requests through the shipped workers against the stand-in service:
// the application signs in from its stored session, and the real frame's clicks start the
// friend invitation and the link reset.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "dialogs/invite_dialog.hpp"
#include "i18n/ui_language.hpp"
#include "service/base_url.hpp"
#include "tests/support/frames_until.hpp"
#include "tests/support/idle_workers.hpp"
#include "tests/support/screen_harness.hpp"
#include "tests/support/standin.hpp"
#include "ui/dialog.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using quorb_test::shared_standin;

class InviteWorkers : public ::testing::Test {
 protected:
  // The order matters: the folder and the server address go into the environment first, then the
  // settings are written, and only then is the app created, so that it starts with the stored
  // session.
  void SetUp() override {
    ASSERT_FALSE(shared_standin().url().empty()) << "the stand-in did not start";
    shared_standin().call("POST", "/_test/reset");
    // The process id keeps test programs running at the same time out of each other's folders.
    root_ = std::filesystem::temp_directory_path() / fmt::format("quorb-invite-workers-{}", ::getpid());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::setenv("APPDATA", root_.c_str(), 1);
    ::setenv("QUORB_SERVER", shared_standin().url().c_str(), 1);

    const json eve = shared_standin().call("POST", "/_test/users", {{"name", "Eve"}, {"handle", "eve"}});
    const json noa = shared_standin().call("POST", "/_test/users", {{"name", "Noa"}, {"handle", "noa"}});
    me_ = eve["user"]["id"].get<std::int64_t>();
    noa_ = noa["user"]["id"].get<std::int64_t>();
    group_ = shared_standin()
                 .call("POST", "/_test/servers", {{"owner", me_}, {"name", "Chess club"}})["server"]["id"]
                 .get<std::int64_t>();
    // Noa is known from another group, so the invite dialog offers her.
    shared_standin().call("POST", "/_test/servers",
                          {{"owner", me_}, {"name", "Friends"}, {"members", {noa_}}});
    // Signs the app in as Eve without a login screen.
    app::write_setting("session", eve["token"].get<std::string>());
    // The tests compare English texts, so the language is fixed and does not depend on the
    // machine.
    app::write_setting("lang", "en");

    app::AppSetup setup;
    setup.desktop = std::make_shared<support::IdleDesktop>();
    setup.os_ui_is_hebrew = [] { return false; };
    app_ = app::ChatApp::create(std::move(setup));
    // Being connected is not enough: the dialog needs the group, and its friend list needs Noa,
    // and these may arrive at different moments.
    ASSERT_TRUE(frames_until([&] {
      return app_->live_connected && app_->users.contains(noa_) &&
             std::ranges::any_of(app_->servers, [&](const svc::Server& s) { return s.id == group_; });
    })) << "signed in with the groups";
    app_->dialog = ui::Dialog{ui::Dialog::Invite{group_}};
    // Two frames, so that the buttons have their final places before a test clicks them.
    frame();
    frame();
  }
  void TearDown() override {
    // Signing out comes before the app is destroyed, and the folder is removed last, when nothing
    // should be using it any more.
    if (app_) app_->sign_out();
    app_.reset();
    i18n::set_ui_hebrew(false);
    std::this_thread::sleep_for(300ms);  // the live-session thread sees its stop flag
    const json refused = shared_standin().call("GET", "/_test/requests?refused=1");
    for (const auto& r : refused["requests"])
      ADD_FAILURE() << r["method"].get<std::string>() << " " << r["path"].get<std::string>() << ": "
                    << r["status"];
    std::filesystem::remove_all(root_);
  }

  // The dialog drawn as the frame draws it, after the frame's events. The whole frame would
  // also start the standby call window once the live connection is up.
  void frame() {
    while (auto event = app_->events_rx.try_recv()) app_->handle_event(std::move(*event), true);
    frames_.frame_ui([&](tk::Ui& ui) {
      tk::Ui content = ui.child_ui(tk::Rect::from_min_size({20, 20}, {430, 2000}), tk::Direction::TopDown);
      dialogs::invite_dialog(*app_, content);
    });
  }
  bool frames_until(const std::function<bool()>& done) {
    // Each round runs frame(), which also handles the workers' events; merely sleeping would never
    // let the condition come true. It gives up after 15 seconds.
    return support::frames_until([&] { frame(); }, done, [] { std::this_thread::sleep_for(20ms); }, 15s);
  }
  bool click(const ui::WidgetKey& key) {
    return frames_.click_with(key, [&] { frame(); });
  }
  // Reads the group from the service and not from the app, so the tests can tell what was really
  // stored. An unknown group is reported as a failure and gives an empty object.
  json group_record() {
    const json state = shared_standin().call("GET", "/_test/state");
    for (const auto& g : state["servers"]) {
      if (g["id"] == group_) return g;
    }
    ADD_FAILURE() << "no group " << group_ << " in " << state.dump();
    return json::object();
  }

  screentest::Frames frames_;
  std::unique_ptr<app::ChatApp> app_;
  std::int64_t me_ = 0, noa_ = 0, group_ = 0;
  std::filesystem::path root_;
};

TEST_F(InviteWorkers, InvitingAFriendSendsTheLinkOnThePublicAddressByDirectMessage) {
  const std::string code = group_record()["invite"].get<std::string>();
  ASSERT_TRUE(frames_.record().text(shared_standin().url() + "/invite/" + code))
      << "the dialog shows the link on the configured address";
  ASSERT_TRUE(click(ui::WidgetKey("inv", static_cast<std::uint64_t>(noa_))));
  // The sent mark is set once the answer is back, so from here on the service's state can be read.
  ASSERT_TRUE(frames_until([&] { return app_->friend_invites_sent.contains({group_, noa_}); }));
  EXPECT_TRUE(app_->friend_invites_pending.empty());

  const json state = shared_standin().call("GET", "/_test/state");
  std::int64_t dm = 0;
  for (const auto& d : state["dms"]) {
    // Picks the conversation of exactly two people with Noa in either place; dm stays 0 if there
    // is none.
    if (d["users"].size() == 2 && (d["users"][0] == noa_ || d["users"][1] == noa_))
      dm = d["id"].get<std::int64_t>();
  }
  ASSERT_NE(dm, 0) << "a conversation with Noa was opened";
  EXPECT_TRUE(std::ranges::any_of(app_->dms, [&](const svc::Dm& d) { return d.id == dm; }));
  bool sent = false;
  for (const auto& m : state["messages"]) {
    if (m["channel_id"] == dm && m["author_id"] == me_) {
      EXPECT_EQ(m["content"], "Join my group \u201cChess club\u201d: https://quorb.chat/invite/" + code);
      sent = true;
    }
  }
  EXPECT_TRUE(sent);
  // One more frame paints the row after the answer, with its label in place of the button.
  frame();
  EXPECT_TRUE(frames_.record().text("Invited"));
}

TEST_F(InviteWorkers, ResettingMakesANewLinkAndNumberAndKeepsTheDialogOpen) {
  // Read before the click, since afterwards the old code and number can no longer be fetched for
  // comparison.
  const json before = group_record();
  ASSERT_TRUE(click(ui::WidgetKey("invite-reset")));
  // The flash message marks the end of the request; reading the group earlier could still give the
  // old values.
  ASSERT_TRUE(frames_until([&] { return app_->flash.has_value(); }));
  EXPECT_EQ(app_->flash->text, "Made a new link and number \u2014 the old ones stop working");
  EXPECT_TRUE(app_->dialog && app_->dialog->as<ui::Dialog::Invite>());
  const json after = group_record();
  EXPECT_NE(after["invite"], before["invite"]);
  EXPECT_NE(after["pin"], before["pin"]);
}

}  // namespace

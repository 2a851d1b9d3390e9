/*
 * Builds the application object from stored settings, the command line and the system's answers,
 * and checks the state it starts in, then how it names people, picks colours and opens
 * conversations. Settings and the fake system's values must be in place before make_app, because
 * they are read during construction. Requests to workers are recorded and get no answer, so the
 * state seen is the one before any reply. Tests that build one app per case from different
 * settings restart the fixture first, so that one case's settings don't reach the next.
 */
#include <gmock/gmock.h>

#include "chat_app_fixture.hpp"

namespace apptest {
namespace {

using ::testing::ElementsAre;

// Window parts and workers write to the same log, so the order between the two kinds is checked as
// well. ElementsAre wants the whole list, so an added or missing start step fails too.
TEST_F(ChatAppTest, StartsItsPartsInTheFixedOrder) {
  make_app();
  EXPECT_THAT(*log,
              ElementsAre("fonts", "picture-loaders", "os-language", "system-theme", "theme dark", "tray",
                          "fetch_me", "clean-up", "autostart refresh", "update-thread", "fetch_country"));
}

// A stored language wins, then the country if it is exactly IL, then the system's language. Just
// the stored language counts as chosen, and the country is looked up exactly when none is stored,
// even if a country is already known.
TEST_F(ChatAppTest, LanguageAtStartFromSettingCountryAndSystem) {
  struct Case {
    const char* name;
    std::optional<std::string> lang, country;
    bool os_hebrew;
    bool hebrew, chosen, country_lookup;
  };
  const Case cases[] = {
      {"lang en beats country IL", "en", "IL", true, false, true, false},
      {"lang he", "he", std::nullopt, false, true, true, false},
      {"lang other text is English", "fr", std::nullopt, true, false, true, false},
      {"country IL without lang", std::nullopt, "IL", false, true, false, true},
      {"country in lower case does not count", std::nullopt, "il", false, false, false, true},
      {"system Hebrew", std::nullopt, std::nullopt, true, true, false, true},
      {"system English", std::nullopt, "US", false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture was set up once for the whole test. Restarting it here gives the case fresh
    // settings, which are then written before make_app reads them.
    TearDown();
    SetUp();
    workers->spawns.clear();
    if (c.lang) put_setting("lang", *c.lang);
    if (c.country) put_setting("country", *c.country);
    auto& a = make_app({}, c.os_hebrew);
    EXPECT_EQ(i18n::ui_is_hebrew(), c.hebrew);
    EXPECT_EQ(a.language_chosen, c.chosen);
    EXPECT_EQ(workers->named("fetch_country").size(), c.country_lookup ? 1u : 0u);
  }
}

// A stored choice and the theme in use are separate: when the app follows the system, theme_choice
// stays empty while dark_theme holds the result.
TEST_F(ChatAppTest, ThemeAtStartFromSettingAndSystem) {
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    std::optional<bool> system_dark;
    std::optional<bool> choice;
    bool dark;
  };
  const Case cases[] = {
      {"dark chosen on a light system", "dark", false, true, true},
      {"light chosen on a dark system", "light", true, false, false},
      {"any other text chooses light", "blue", true, false, false},
      {"no choice follows a light system", std::nullopt, false, std::nullopt, false},
      {"no choice follows a dark system", std::nullopt, true, std::nullopt, true},
      {"no choice and unknown system is dark", std::nullopt, std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    log->clear();
    if (c.setting) put_setting("theme", *c.setting);
    ui->system_dark = c.system_dark;
    auto& a = make_app();
    EXPECT_EQ(a.theme_choice, c.choice);
    EXPECT_EQ(a.dark_theme, c.dark);
    // Counts the log entries, so a theme applied twice during the start fails as well.
    EXPECT_EQ(std::ranges::count(*log, c.dark ? "theme dark" : "theme light"), 1);
  }
}

TEST_F(ChatAppTest, ReadsSessionFlagsAndCommandLine) {
  put_setting("session", "tok-1");
  put_setting("members", "1");
  put_setting("notify", "0");
  put_setting("voice", R"({"mic":"USB","muted":true,"vol":0.5})");
  auto& a = make_app({"quorb-chat", "--tray"});
  EXPECT_EQ(svc::session_token(a.api), "tok-1");
  ASSERT_EQ(workers->named("fetch_me").size(), 1u);
  EXPECT_EQ(workers->named("fetch_me")[0].token, "tok-1");
  // A stored token alone signs nobody in: fetch_me is asked with it, and this stays true because
  // no answer comes in this test.
  EXPECT_TRUE(a.checking_session);
  EXPECT_EQ(a.hide_countdown, 3);
  EXPECT_EQ(a.guest_color, 29 % 12);
  EXPECT_TRUE(a.show_members);
  EXPECT_FALSE(a.notifications_on);
  EXPECT_TRUE(a.sound_on);
  EXPECT_EQ(a.voice_prefs.mic, "USB");
  EXPECT_TRUE(a.voice_prefs.muted);
  EXPECT_FLOAT_EQ(a.voice_prefs.vol, 0.5f);
  EXPECT_EQ(a.tray_window, std::uintptr_t{77});
  EXPECT_FALSE(a.stop_flag->load());
  EXPECT_EQ(a.notify_state->snapshot(), svc::NotifyState{});
}

// Each flag has one word that moves it from its default. Members are shown for "1", so "yes"
// leaves them hidden; notifications stop for "0", so "off" leaves them on. The argument must be
// exactly --tray, so --tray=1 starts no countdown.
TEST_F(ChatAppTest, FlagSettingsOnlyTheExactWordsCount) {
  put_setting("members", "yes");
  put_setting("notify", "off");
  put_setting("sound", "0");
  auto& a = make_app({"quorb-chat", "--tray=1"});
  EXPECT_FALSE(a.show_members);
  EXPECT_TRUE(a.notifications_on);
  EXPECT_FALSE(a.sound_on);
  EXPECT_EQ(a.hide_countdown, 0);
  EXPECT_FALSE(svc::session_token(a.api).has_value());
}

// An id without a record still gives something to display, carrying that id. Its presence is
// empty, meaning unknown, and not false.
TEST_F(ChatAppTest, UnknownPeopleAndCounts) {
  auto& a = make_app();
  const auto someone = a.user_display(42);
  EXPECT_EQ(someone.id, 42);
  EXPECT_EQ(someone.name, "someone");
  EXPECT_EQ(someone.handle, "");
  EXPECT_FALSE(someone.online.has_value());
  EXPECT_EQ(a.unread_count(5), 0);
}

// Takes the first id that is not the user's own. If there is none, as in {1, 1} or an empty list,
// it falls back to the user's own record, so a caller always has a name to show.
TEST_F(ChatAppTest, DmPartnerIsTheFirstOtherPerson) {
  auto& a = make_app();
  a.users[1] = user(1, "me");
  a.users[2] = user(2, "ann");
  svc::Dm dm{.id = 9, .users = {1, 2}, .last_id = 0};
  // Signed out no id is the user's own.
  EXPECT_EQ(a.dm_partner(dm).name, "me");
  a.me = user(1, "me");
  EXPECT_EQ(a.dm_partner(dm).name, "ann");
  dm.users = {1, 1};
  EXPECT_EQ(a.dm_partner(dm).name, "me");
  dm.users = {};
  EXPECT_EQ(a.dm_partner(dm).name, "me");
}

// The number is wrapped upwards for negatives: -1 and -13 both land on 11. The plain % of C++
// would give -1 for each, an index in front of the table.
TEST(PersonColor, WrapsByTwelve) {
  struct Case {
    std::int64_t number;
    tk::Color32 color;
  };
  const Case cases[] = {
      {0, tk::Color32::from_rgb(0xe0, 0x6c, 0x75)},   {11, tk::Color32::from_rgb(0xa6, 0x8a, 0x64)},
      {12, tk::Color32::from_rgb(0xe0, 0x6c, 0x75)},  {-1, tk::Color32::from_rgb(0xa6, 0x8a, 0x64)},
      {-13, tk::Color32::from_rgb(0xa6, 0x8a, 0x64)}, {6, tk::Color32::from_rgb(0x61, 0xaf, 0xef)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(app::person_color(c.number), c.color);
  }
}

TEST_F(ChatAppTest, OpeningAConversation) {
  auto& a = signed_in_app();
  a.read_positions[7] = 70;
  a.unread[7] = 2;
  a.open_dm(7);
  // The divider is a copy of the read position from before the opening, so the 2 unread messages
  // stay marked off while the count drops to 0.
  EXPECT_EQ(a.unread_marker.at(7), 70);
  EXPECT_TRUE(a.scroll_to_bottom);
  EXPECT_TRUE(a.composer_focus);
  EXPECT_EQ(a.open_channel, 7);
  ASSERT_EQ(workers->named("load_messages").size(), 1u);
  EXPECT_THAT(workers->named("load_messages")[0].args, ElementsAre("/api/channels/7/messages", "7", "false"));
  EXPECT_EQ(a.unread_count(7), 0);

  // The one already in view: divider and scroll stay, focus is asked again, history not
  // requested twice.
  a.scroll_to_bottom = false;
  a.composer_focus = false;
  a.unread[7] = 3;
  // A read position that moved on to 75 must not drag the divider along while the conversation is
  // in view, so 70 is still expected.
  a.read_positions[7] = 75;
  a.open_dm(7);
  EXPECT_EQ(a.unread_marker.at(7), 70);
  EXPECT_FALSE(a.scroll_to_bottom);
  EXPECT_TRUE(a.composer_focus);
  EXPECT_EQ(workers->named("load_messages").size(), 1u);
  EXPECT_EQ(a.unread_count(7), 0);

  // Another channel without a read position loses its divider.
  a.unread_marker[8] = 1;
  a.open_dm(8);
  EXPECT_FALSE(a.unread_marker.contains(8));
}

// Just the place is cleared: the session is still there to be asked, and the call goes on.
TEST_F(ChatAppTest, OpeningAConversationForgetsTheCallsPlace) {
  auto& a = signed_in_app();
  a.call_session.emplace();
  a.call_session->place = calls::CallPlace{2, 3, 4};
  a.open_dm(4);
  EXPECT_FALSE(a.call_session->place.has_value());
}

}  // namespace
}  // namespace apptest

// The signed-in main window: home, a group with channels, a calls-only group, many unread
// counts, the Reconnecting pill, and the member panel either side of its width limit.

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "tests/support/idle_app.hpp"

namespace screens {

namespace {

// Describes one look of the main window. Home without the member panel is the default; the scenes
// below set both fields explicitly.
struct Setup {
  enum class Look { Home, Group, CallsGroup, Unread, Reconnecting };
  Look look = Look::Home;
  bool members = false;
};

// The handle is built from the id, so person(2, ...) becomes user2 and handles stay distinct as
// long as ids do. The online argument is optional, so presence can also be left unset.
svc::User person(std::int64_t id, std::string name, std::int64_t color, std::optional<bool> online) {
  svc::User u;
  u.id = id;
  u.name = std::move(name);
  u.handle = fmt::format("user{}", id);
  u.color = color;
  u.online = online;
  return u;
}

svc::Channel channel(std::int64_t id, std::string kind, std::string name, std::int64_t position) {
  svc::Channel c;
  c.id = id;
  c.kind = std::move(kind);
  c.name = std::move(name);
  c.position = position;
  return c;
}

// Builds an idle app holding the same people, conversations and groups for each look, then changes
// just the connection flag, unread counts and selection that the look needs. The groups are stored
// before select_server runs, so ids 10 and 11 are already in the list when it is called.
std::unique_ptr<app::ChatApp> fixture_app(const Setup& s) {
  auto a = support::idle_app_keeping_language("quorb-screens");
  a->me = person(1, "Maya Cohen", 3, true);
  a->users[1] = *a->me;
  a->live_connected = s.look != Setup::Look::Reconnecting;

  const char* people[] = {"Noa Levi", "Daniel", "\xd7\x99\xd7\x95\xd7\xa1\xd7\xa3 \xd7\x9b\xd7\x94\xd7\x9f",
                          "Sam Park", "Lior"};
  // Gives ids 2 to 6, colours 2, 4, 6, 8 and 10, and presence alternating from online. The
  // matching conversations are 900 to 904, and their last field falls from 50 to 46.
  for (int i = 0; i < 5; ++i) {
    a->users[2 + i] = person(2 + i, people[i], 2 + i * 2, i % 2 == 0);
    a->dms.push_back(svc::Dm{900 + i, {1, 2 + i}, 50 - i});
  }

  svc::Server chess;
  chess.id = 10;
  chess.name = "Chess club";
  chess.color = 5;
  chess.owner_id = 1;
  chess.members = {1, 2, 3, 4};
  // Positions restart at 0 for the voice channels, so text and voice channels are numbered as two
  // separate sequences.
  chess.channels = {channel(101, "text", "general", 0), channel(102, "text", "openings", 1),
                    channel(103, "text", "\xd7\x97\xd7\x93\xd7\xa9\xd7\x95\xd7\xaa", 2),
                    channel(104, "voice", "Lounge", 0), channel(105, "voice", "Tournament", 1)};
  svc::Server calls;
  calls.id = 11;
  calls.name = "Friday call";
  calls.color = 9;
  calls.special = "call";
  calls.owner_id = 2;
  calls.channels = {channel(111, "voice", "Call", 0)};
  svc::Server physics;
  physics.id = 12;
  physics.name = "Physics 11B";
  physics.color = 1;
  physics.owner_id = 3;
  physics.channels = {channel(121, "text", "homework", 0)};
  // The groups are copied here, so a later change to the local variables would not reach the app.
  a->servers = {chess, calls, physics};

  switch (s.look) {
    case Setup::Look::Home:
    // Both looks share this unread count and differ in live_connected, set above.
    case Setup::Look::Reconnecting: a->unread[900] = 2; break;
    case Setup::Look::Group:
      a->unread[102] = 4;
      // Channel 121 belongs to Physics 11B, so this count falls on a group other than the one
      // being opened.
      a->unread[121] = 1;
      a->select_server(10, false, 0);
      break;
    case Setup::Look::CallsGroup: a->select_server(11, false, 0); break;
    case Setup::Look::Unread:
      a->unread[101] = 7;
      // The counts straddle the two-digit limit: 99 on channel 121 is the last value below it,
      // while 100 on conversation 901 and 120 here lie above it.
      a->unread[111] = 120;
      a->unread[121] = 99;
      a->unread[900] = 1;
      a->unread[901] = 100;
      a->unread[903] = 12;
      break;
  }
  a->show_members = s.members;
  // Set after the switch, so that it replaces whatever selection select_server left for the chess
  // group.
  if (s.look == Setup::Look::Group) a->selection = app::Selection::group(10);
  return a;
}

Scene main_scene(std::string name, std::string about, tk::Vec2 size, Setup setup) {
  // The setup is captured by value because the callable runs after main_scene has returned. A new
  // app is built at each start, so runs share no state.
  return {std::move(name), std::move(about), size, 4, [setup](tk::Context&, const Variant&) {
            return std::make_unique<MainLayoutRun>(fixture_app(setup));
          }};
}

}  // namespace

void add_main_window_scenes(std::vector<Scene>& out) {
  using Look = Setup::Look;
  out.push_back(main_scene("main-home", "the main window at home with five conversations", {1120, 720},
                           {Look::Home, false}));
  out.push_back(main_scene("main-group", "a group with text and voice channels, the member panel on",
                           {1180, 720}, {Look::Group, true}));
  out.push_back(main_scene("main-calls-group", "a calls-only group: no text channels header", {1120, 720},
                           {Look::CallsGroup, false}));
  out.push_back(main_scene("main-unread", "unread counts on the rail and in the sidebar, 99+ from 100",
                           {1120, 720}, {Look::Unread, false}));
  out.push_back(main_scene("main-reconnecting", "the Reconnecting pill over the centre", {1120, 720},
                           {Look::Reconnecting, false}));
  // This scene and the next both ask for the member panel and differ by one point of width. The
  // inner area is 52 points narrower than the window: 952 gives 900 and 953 gives 901, so the
  // width alone decides whether the panel shows.
  out.push_back(main_scene("main-inner-900", "an inner area of 900 points: no member panel", {952, 640},
                           {Look::Group, true}));
  out.push_back(main_scene("main-inner-901", "an inner area of 901 points: the member panel", {953, 640},
                           {Look::Group, true}));
}

}  // namespace screens

// The home screen in the main window: the tiles in one, two and three columns, the class list of
// a school user, a class of only the user, and the notes for a guest and an unverified address.

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "tests/support/idle_app.hpp"

namespace screens {

namespace {

// Shows the home screen for one of four kinds of user at window sizes that change how the tiles
// are laid out. HomeSetup travels by value from the scene list into the start callback, where
// home_app turns it into account fields, people, direct chats and groups, and MainLayoutRun draws
// the result. Each start builds a new app, so variants share no state. The classmates flag matters
// only for a school user, since no one else gets a class group.
struct HomeSetup {
  enum class Who { Member, School, Guest, Unverified };
  Who who = Who::Member;
  bool classmates = true;  // the class group has people besides the user
};

// The handle is made from the id, such as "user5" for id 5; home_app then replaces it for the
// signed-in user.
svc::User person(std::int64_t id, std::string name, std::int64_t color, std::optional<bool> online) {
  svc::User u;
  u.id = id;
  u.name = std::move(name);
  u.handle = fmt::format("user{}", id);
  u.color = color;
  u.online = online;
  return u;
}

std::unique_ptr<app::ChatApp> home_app(const HomeSetup& s) {
  auto a = support::idle_app_keeping_language("quorb-screens");

  using Who = HomeSetup::Who;
  svc::User me = person(1, "Maya Cohen", 3, true);
  me.handle = "maya";
  if (s.who == Who::Guest) {
    me.name = "Guest 4821";
    me.handle = "guest4821";
    me.guest = true;
  }
  // An address with verified left false makes the unverified case. A school user has both, while a
  // member or a guest has neither.
  if (s.who == Who::School || s.who == Who::Unverified) me.mail = "maya.cohen@quorb.org.il";
  me.verified = s.who == Who::School;
  // The app holds the user twice, so both copies are taken after the name, guest and mail changes
  // above; a later change to the local value would reach neither.
  a->me = me;
  a->users[1] = me;
  a->live_connected = true;

  const char* people[] = {"Noa Levi", "daniel", "\xd7\x99\xd7\x95\xd7\xa1\xd7\xa3 \xd7\x9b\xd7\x94\xd7\x9f",
                          "Sam Park", "Lior",   "Avigail Ben-David Rosenthal-Katz",
                          "Omer"};
  // Gives ids 2 to 8 the colours 2 to 14 in steps of two. Every third person is online, which is
  // ids 2, 5 and 8, so the class list mixes both states and has something to sort.
  for (int i = 0; i < 7; ++i) a->users[2 + i] = person(2 + i, people[i], 2 + i * 2, i % 3 == 0);
  a->dms.push_back(svc::Dm{900, {1, 2}, 50});
  a->dms.push_back(svc::Dm{901, {1, 3}, 40});

  svc::Server chess;
  chess.id = 10;
  chess.name = "Chess club";
  chess.color = 5;
  chess.owner_id = 1;
  chess.members = {1, 2, 3};
  a->servers.push_back(chess);
  if (s.who == Who::School) {
    svc::Server klass;
    klass.id = 12;
    klass.name = "Physics 11B";
    klass.color = 1;
    klass.special = "class";
    // The list with only the user is the starting point, and the fuller one replaces it when
    // classmates is set. The user stands second there, not first.
    klass.members = {1};
    // An id the client has never seen shows as "someone".
    if (s.classmates) klass.members = {2, 1, 3, 4, 5, 6, 7, 8, 77};
    a->servers.push_back(klass);
  }
  return a;
}

Scene home_scene(std::string name, std::string about, tk::Vec2 size, HomeSetup setup) {
  return {std::move(name), std::move(about), size, 4,
          [setup](tk::Context&, const Variant&) { return std::make_unique<MainLayoutRun>(home_app(setup)); }};
}

}  // namespace

void add_home_scenes(std::vector<Scene>& out) {
  using Who = HomeSetup::Who;
  // The empty braces give the default setup: an ordinary member without a class group.
  out.push_back(home_scene("home-narrow", "the smallest window: the tiles in one column", {820, 760}, {}));
  out.push_back(
      home_scene("home-two-columns", "a content width of 500: two tiles, the third below", {940, 760}, {}));
  out.push_back(home_scene("home-wide", "a content width of 806: three tiles in a row", {1280, 760}, {}));
  out.push_back(home_scene("home-class",
                           "a school user's class: online first, a long name cut, someone unknown",
                           {1400, 900}, {Who::School, true}));
  out.push_back(home_scene("home-class-only-me", "a class group with only the user in it: no cards",
                           {1120, 760}, {Who::School, false}));
  // The second value has no effect here, as a guest gets no class group.
  out.push_back(home_scene("home-guest", "a guest: the note that leads to the account settings", {1120, 760},
                           {Who::Guest, true}));
  out.push_back(home_scene("home-unverified", "an unverified school address: the note that sends a code",
                           {1120, 760}, {Who::Unverified, true}));
}

}  // namespace screens

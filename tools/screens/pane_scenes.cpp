// Scenes of the conversation pane: empty and never-loaded conversations, a long conversation
// with its dividers, typing notices, the direct-message and channel headers, the drop cover.

#include <memory>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "chat/conversation_pane.hpp"
#include "theme/visuals.hpp"
#include "toolkit/area.hpp"
#include "tools/screens/scene.hpp"
#include "tools/screens/scene_app.hpp"

namespace screens {

namespace {

constexpr std::int64_t kMe = 1;
constexpr std::int64_t kGeneral = 300;
constexpr std::int64_t kTopicChannel = 301;
constexpr std::int64_t kDm = 400;
constexpr tk::Vec2 kSize{820, 640};

// The colour is taken from the id, so people with different ids also get different colour numbers.
svc::User person(std::int64_t id, std::string name, std::string handle, bool online) {
  svc::User u;
  u.id = id;
  u.name = std::move(name);
  u.handle = std::move(handle);
  u.color = id;
  u.online = online;
  return u;
}

// A thousand messages over the last day and a half: several authors in blocks, system rows, Hebrew and emoji,
// one very long message, and a read marker near the end.
std::vector<svc::Message> long_conversation() {
  const char* texts[] = {"Did anyone read chapter four yet?",
                         "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\x9c\xd7\x9b\xd7\x95\xd7\x9c\xd7\x9d!",
                         "Yes \xf0\x9f\x98\x80 it was great", "I'll bring the snacks on Thursday",
                         "Can we move the meeting to 18:00?"};
  std::vector<svc::Message> out;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  // Starts 1001 steps of 150,000 ms back, about 41.7 hours. Message 1000 then falls one step
  // before now, so no message is dated in the future and the span crosses at least one midnight.
  const std::int64_t start = now - 1001LL * 150'000;
  for (std::int64_t i = 1; i <= 1000; ++i) {
    svc::Message m;
    m.id = i;
    m.channel_id = kGeneral;
    // Integer division keeps one author for three messages in a row, and the remainder cycles
    // through ids 2 to 5. Messages 3, 4 and 5 are by user 3, and message 12 returns to user 2. The
    // first block has two messages, because ids start at 1.
    m.author_id = 2 + (i / 3) % 4;
    m.created = start + i * 150'000;  // two and a half minutes: blocks of three
    m.content = texts[i % 5];
    // Gives six join rows, 150 to 900, and the next line gives three pin rows, 333, 666 and 999.
    // No id up to 1000 is a multiple of both, so neither overwrites the other.
    if (i % 150 == 0) m.kind = "join";
    if (i % 333 == 0) m.kind = "pinned a message";
    // 102,400 characters without a space, so there is no word boundary to wrap at. Message 500 is
    // neither a join nor a pin row, so it stays an ordinary message.
    if (i == 500) m.content = std::string(100 * 1024, 'x');
    out.push_back(std::move(m));
  }
  return out;
}

// The defaults give a loaded but empty general channel; scenes name just the fields they change.
struct PaneSetup {
  std::int64_t channel = kGeneral;
  bool loaded = true;
  bool many = false;
  int typists = 0;
  bool drop = false;
};

// Fills an app with people, one direct conversation and one group, then draws the conversation
// pane alone for the channel in its setup. The state is built once in the constructor, and frames
// work on that same app.
class PaneRun : public SceneRun {
 public:
  PaneRun(const Variant& v, PaneSetup setup) : setup_(setup) {
    app::AppSetup s;
    s.ui = std::make_shared<app::UiHost>();
    app_ = scene_app(v, "quorb-screens-pane", std::move(s));
    app_->checking_session = false;
    app_->me = person(kMe, "Maya Cohen", "maya", true);
    app_->users[kMe] = *app_->me;
    const svc::User people[] = {
        person(2, "Noa Levi", "noa", true), person(3, "Daniel", "daniel", false),
        person(4, "\xd7\x99\xd7\x95\xd7\xa1\xd7\xa3 \xd7\x9b\xd7\x94\xd7\x9f", "yosef", true),
        person(5, "Sam Park", "sam", true), person(6, "Lior", "lior", false)};
    // Ids 2 to 6 cover the message authors, 2 to 5, and the typists, so both can be looked up by
    // name.
    for (const auto& u : people) app_->users[u.id] = u;
    app_->dms.push_back(svc::Dm{kDm, {kMe, 2}, 0});
    svc::Server club;
    club.id = 50;
    club.name = "Book club";
    club.channels.push_back(svc::Channel{kGeneral, "text", "general", "", 0});
    club.channels.push_back(svc::Channel{
        kTopicChannel, "text", "announcements",
        "Everything about the next meeting: where, when, what to read first, who brings what, and how to "
        "reach the library's reading room after hours",
        1});
    app_->servers.push_back(club);
    // A loaded channel gets an entry even when it has no messages, while an unloaded one gets no
    // entry at all. That difference separates the opening header from the spinner, so do not touch
    // messages[channel] for the unloaded case: operator[] would create the entry.
    if (setup_.loaded)
      app_->messages[setup_.channel] = setup_.many ? long_conversation() : std::vector<svc::Message>{};
    if (setup_.many) {
      // Ids 993 to 1000 lie past the marker, which puts the NEW divider near the end. Both entries
      // use kGeneral, the channel that long_conversation writes into its messages, so a setup with
      // many must keep the default channel.
      app_->unread_marker[kGeneral] = 992;
      app_->has_older[kGeneral] = true;
    }
    // An hour ahead, so that the typing notices do not expire while the frames are drawn.
    const auto until = std::chrono::steady_clock::now() + std::chrono::hours(1);
    // Typists take ids from 2 upward: two typists are users 2 and 3, and four are users 2 to 5.
    // The signed-in user 1 is not among them.
    for (int i = 0; i < setup_.typists; ++i) app_->typing[setup_.channel][2 + i] = until;
    app_->scroll_to_bottom = true;
  }

  void frame(SceneFrame& f) override {
    const auto p = theme::Palette::of(app_->dark_theme);
    theme::apply_visuals(p, f.ctx);
    tk::central_panel(f.ctx, p.bg, 0, [&](tk::Ui& ui) {
      chat::conversation_pane(*app_, ui, f.rect, setup_.channel);
      // Drawn after the pane so that the cover lies on top of it.
      if (setup_.drop) chat::drop_overlay(ui, f.rect, p);
    });
  }

 private:
  PaneSetup setup_;
  std::unique_ptr<app::ChatApp> app_;
};

Scene pane_scene(std::string name, std::string about, PaneSetup setup) {
  return Scene{std::move(name), std::move(about), kSize, 6,
               [setup](tk::Context&, const Variant& v) { return std::make_unique<PaneRun>(v, setup); }};
}

}  // namespace

void add_pane_scenes(std::vector<Scene>& out) {
  out.push_back(pane_scene("pane-empty", "a channel loaded with no messages: its opening header", {}));
  out.push_back(pane_scene("pane-spinner", "a conversation never loaded: the spinner", {.loaded = false}));
  out.push_back(pane_scene("pane-1000",
                           "1,000 messages at their end: day dividers, the NEW divider, system rows",
                           {.many = true}));
  // Typing scenes also set many, so the notice is shown beneath a full conversation rather than an
  // empty one.
  out.push_back(pane_scene("pane-typing-two", "two people typing", {.many = true, .typists = 2}));
  out.push_back(pane_scene("pane-typing-many", "four people typing", {.many = true, .typists = 4}));
  // Direct conversations share the messages map with channels, so the same setup field selects
  // one. It is loaded and empty here, and its partner is user 2.
  out.push_back(pane_scene("pane-dm", "a direct conversation: partner, presence and Call", {.channel = kDm}));
  out.push_back(pane_scene("pane-topic", "a channel header with a long topic cut before the members toggle",
                           {.channel = kTopicChannel}));
  out.push_back(pane_scene("pane-drop", "files dragged over the window", {.drop = true}));
}

}  // namespace screens

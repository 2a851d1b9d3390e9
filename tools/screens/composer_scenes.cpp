// Scenes of the composer at the bottom of the pane: empty, with text, several lines, Hebrew, a
// reply, uploads running and failed, and the mention list over it.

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

// Draws the conversation pane of a small book club once for each state of its composer. A
// ComposerSetup says what varies; the ComposerRun constructor turns it into application state
// before the first frame, and frame then only draws. The two ids tie the parts together: the
// channel in the group, the open channel, the stored messages and the pane all use kGeneral, so
// they must change together.
constexpr std::int64_t kMe = 1;
constexpr std::int64_t kGeneral = 300;
constexpr tk::Vec2 kSize{760, 460};

svc::User person(std::int64_t id, std::string name, std::string handle) {
  svc::User u;
  u.id = id;
  u.name = std::move(name);
  u.handle = std::move(handle);
  // The id doubles as the colour, which gives each of the six people a different one.
  u.color = id;
  u.online = true;
  return u;
}

struct ComposerSetup {
  std::string draft;
  bool reply = false;
  bool uploads = false;
  // Both mention scenes set this, since they show the list as it appears while someone types.
  bool focused = false;
};

class ComposerRun : public SceneRun {
 public:
  ComposerRun(const Variant& v, ComposerSetup setup) : setup_(std::move(setup)) {
    app::AppSetup s;
    s.ui = std::make_shared<app::UiHost>();
    app_ = scene_app(v, "quorb-screens-composer", std::move(s));
    app_->checking_session = false;
    app_->me = person(kMe, "Maya Cohen", "maya");
    svc::Server club;
    club.id = 50;
    club.name = "Book club";
    club.channels.push_back(svc::Channel{kGeneral, "text", "general", "", 0});
    const svc::User people[] = {
        *app_->me,
        person(2, "Noa Levi", "noa"),
        person(3, "Daniel", "daniel"),
        person(4, "\xd7\x99\xd7\x95\xd7\xa1\xd7\xa3 \xd7\x9b\xd7\x94\xd7\x9f", "yosef"),
        person(5, "Sam Park", "sam"),
        person(6, "Nadav", "nadav")};
    for (const auto& u : people) {
      app_->users[u.id] = u;
      club.members.push_back(u.id);
    }
    // Adds a copy, so the members have to be filled in before it; later changes to club wouldn't
    // reach the app.
    app_->servers.push_back(club);
    app_->open_channel = kGeneral;

    // Times count back from the present, so the messages stay recent whenever the scenes are run.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const char* texts[] = {"Did anyone read chapter four yet?", "Yes, it was great",
                           "Can we move the meeting to 18:00?"};
    for (std::int64_t i = 1; i <= 3; ++i) {
      svc::Message m;
      m.id = i;
      m.channel_id = kGeneral;
      m.author_id = 1 + i;
      // One minute apart and oldest first: i = 1 is three minutes old, i = 3 one minute. The
      // authors are 2, 3 and 4, so none of the messages is mine.
      m.created = now - (4 - i) * 60'000;
      m.content = texts[i - 1];
      app_->messages[kGeneral].push_back(m);
    }
    app_->draft = setup_.draft;
    // Answers the first message, Noa's question, so it has to follow the loop that stores it.
    if (setup_.reply) app_->reply_to = app_->messages[kGeneral][0];
    if (setup_.uploads) {
      // The three states differ by the fields set: running has only a progress, failed has an
      // error, and done has the uploaded attachment. At 0.42 of 48,000,000 bytes, about 20 MB have
      // gone out.
      app::PendingUpload running;
      running.name = "holiday-photos-from-the-lake.zip";
      running.id = 0;
      running.size = 48'000'000;
      running.progress = 0.42f;
      app::PendingUpload failed;
      failed.name = "minutes.pdf";
      failed.id = 1;
      failed.error = "too large";
      app::PendingUpload done;
      done.name = "reading-list.txt";
      done.id = 2;
      done.size = 1843;
      done.progress = 1;
      done.uploaded =
          svc::Attachment{"a2", "text/plain", "reading-list.txt", 1843, "/files/a2/reading-list.txt"};
      app_->pending_uploads = {running, failed, done};
    }
    app_->composer_focus = setup_.focused;
    app_->scroll_to_bottom = true;
  }

  void frame(SceneFrame& f) override {
    // Read from the app in each frame, so the panel's background and the widgets' visuals come
    // from the same theme.
    const auto p = theme::Palette::of(app_->dark_theme);
    theme::apply_visuals(p, f.ctx);
    tk::central_panel(f.ctx, p.bg, 0,
                      [&](tk::Ui& ui) { chat::conversation_pane(*app_, ui, f.rect, kGeneral); });
  }

 private:
  ComposerSetup setup_;
  std::unique_ptr<app::ChatApp> app_;
};

Scene composer_scene(std::string name, std::string about, ComposerSetup setup) {
  // The setup is captured by value and copied into each run, so the variants of a scene start from
  // the same draft.
  return Scene{std::move(name), std::move(about), kSize, 6,
               [setup](tk::Context&, const Variant& v) { return std::make_unique<ComposerRun>(v, setup); }};
}

}  // namespace

void add_composer_scenes(std::vector<Scene>& out) {
  out.push_back(composer_scene("composer-empty", "an empty composer: the hint and a faint send icon", {}));
  out.push_back(composer_scene("composer-text", "a one-line draft with markup",
                               {.draft = "See you **Thursday** at 18:00"}));
  out.push_back(
      composer_scene("composer-multiline", "a draft of several lines grows the box",
                     {.draft = "Agenda:\n1. Chapter four\n2. Snacks\n3. The next book\n4. Anything else"}));
  // The letters are stored in reading order, the first one first; laying them out from right to
  // left is left to the drawing.
  out.push_back(composer_scene(
      "composer-hebrew", "a right-to-left draft",
      {.draft = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\x9c\xd7\x9b\xd7\x95\xd7\x9c\xd7\x9d, "
                "\xd7\xa0\xd7\xa4\xd7\x92\xd7\xa9\xd7\x99\xd7\x9d \xd7\x91\xd7\x99\xd7\x95\xd7\x9d "
                "\xd7\x97\xd7\x9e\xd7\x99\xd7\xa9\xd7\x99"}));
  out.push_back(composer_scene("composer-reply", "answering a message: the reply bar over the draft",
                               {.draft = "Not yet, tonight", .reply = true}));
  out.push_back(composer_scene("composer-uploads", "three files: one uploading, one failed, one ready",
                               {.draft = "The files from Thursday", .uploads = true}));
  // Nothing follows the sign, so there is no text to narrow the list by.
  out.push_back(composer_scene("composer-mentions", "\"@\" typed in a group: members and everyone",
                               {.draft = "Thanks @", .focused = true}));
  // Noa and Nadav both begin with n, so there is a second match to set the highlighted one apart
  // from. The reply bar is open too, which shows the list together with it.
  out.push_back(composer_scene("composer-mention-n", "\"@n\": the matching members, the first highlighted",
                               {.draft = "@n", .reply = true, .focused = true}));
}

}  // namespace screens

// Scenes of the message hover bar (one row per rights case, and a button under the pointer)
// and of the inline edit box, drawn by the real row, bar and edit code.

#include <chrono>
#include <memory>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "chat/hover_bar.hpp"
#include "chat/inline_edit.hpp"
#include "chat/message_row.hpp"
#include "images/picture_cache.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "theme/visuals.hpp"
#include "toolkit/area.hpp"

namespace screens {

namespace {

// Draws a fixed list of messages through the real row, bar and edit code in one of three modes: a
// bar on each row, the pointer led to the delete button, or a row being edited. BarRun builds a
// small app with one direct chat and one group, and frame stacks the rows and passes the bar's
// position on to the next frame. In the pointer mode this takes several frames: the first move
// makes the bar appear, and the second uses the place where it was drawn. An edit has to be set up
// before the first frame.
constexpr std::int64_t kMe = 1;
// A message's channel id settles which rights apply: kDm is the direct chat with user 2, and
// kGroupChannel belongs to the group where the user is an admin.
constexpr std::int64_t kDm = 300;
constexpr std::int64_t kGroupChannel = 310;
constexpr float kRowGap = 26.0f;  // room for the bar that sticks out above the next row

svc::User person(std::int64_t id, std::string name, std::string handle) {
  svc::User u;
  u.id = id;
  u.name = std::move(name);
  u.handle = std::move(handle);
  u.color = id;
  return u;
}

svc::Message message(std::int64_t id, std::int64_t channel, std::int64_t author, std::string content,
                     int minutes_ago) {
  return message_minutes_ago(id, channel, author, std::move(content), minutes_ago);
}

// The content is empty on purpose: with no text to copy, the bar loses its copy button, which is
// the case these rows show.
svc::Message files_only(std::int64_t id, std::int64_t channel, std::int64_t author, int minutes_ago) {
  auto m = message(id, channel, author, "", minutes_ago);
  m.attachments.push_back(svc::Attachment{"f1", "application/pdf", "reading list.pdf", 48'000, "/files/f1"});
  return m;
}

// What a scene shows on top of its rows.
enum class Show { EveryBar, PointerOnDelete, Edit };

class BarRun : public SceneRun {
 public:
  // Picture requests all fail at once, and the second callback accepts work without running it, so
  // the rows are drawn without loading anything.
  BarRun(const Variant& v, std::vector<svc::Message> rows, Show show)
      : rows_(std::move(rows)),
        show_(show),
        pictures_(
            [](const std::string&, std::uint32_t) -> images::PictureResult { return std::unexpected("-"); },
            [](std::function<void()>) { return true; }) {
    app::AppSetup s;
    s.ui = std::make_shared<app::UiHost>();
    app_ = scene_app(v, "quorb-screens-bar", std::move(s));
    app_->checking_session = false;
    app_->me = person(kMe, "Maya Cohen", "maya");
    app_->users[kMe] = *app_->me;
    for (auto u : {person(2, "Noa Levi", "noa"), person(3, "Daniel", "daniel")}) app_->users[u.id] = u;
    app_->dms.push_back(svc::Dm{kDm, {kMe, 2}, 0});
    svc::Server group;
    group.id = 9;
    group.name = "Book club";
    // Someone else owns the group and the user is an admin, which is what adds delete to the bar
    // of another person's message there.
    group.owner_id = 3;
    group.admins = {kMe};
    svc::Channel general;
    general.id = kGroupChannel;
    general.kind = "text";
    general.name = "general";
    group.channels.push_back(general);
    app_->servers.push_back(group);
  }

  // Editing starts before the first frame, as after a click on "Edit".
  void edit(std::int64_t id, std::string text) {
    // The draft is kept apart from the message in rows_, so the box can show other text than the
    // message holds. The id must be that of one of the rows.
    app_->editing = std::pair(id, std::move(text));
    app_->edit_focus = true;
  }

  void frame(SceneFrame& f) override {
    const auto p = theme::Palette::of(app_->dark_theme);
    theme::apply_visuals(p, f.ctx);
    chat::RowSlots slots = chat::shipped_row_slots();
    slots.pictures = &pictures_;
    // Takes the bar away from the row itself, because this mode draws one for each row below;
    // otherwise a hovered row could get two.
    if (show_ == Show::EveryBar) slots.hover_bar = nullptr;
    // Cleared before the rows are drawn, so that what is copied to acts_bar_prev after the panel
    // comes from this frame and not from an older one.
    app_->acts_bar.reset();
    tk::central_panel(f.ctx, p.bg, 0, [&](tk::Ui& ui) {
      const auto mentions = chat::build_mention_lookup(app_->users);
      // The rows and bars need somewhere to put their requests, but the list is dropped at the end
      // of the panel, so nothing asked for here is carried out.
      std::vector<chat::PaneRequest> requests;
      ui.add_space(kRowGap);
      for (const auto& m : rows_) {
        const tk::Rect row = chat::message_row(
            *app_, ui, chat::RowArgs{f.rect.min.x, f.rect.width(), m, false, app_->me, mentions, requests},
            slots);
        if (show_ == Show::EveryBar) {
          const float w = chat::row_wrap_width(f.rect.width());
          chat::hover_bar(
              *app_, ui,
              chat::RowSlotArgs{m, row, f.rect.min.x + chat::kRowContentLeft, w, row.min.y, requests});
        }
        // Scripted moves reach the input of the next frame, so a move made in frame 0 hovers the
        // last row in frame 1. The row's rectangle is known only once it has been drawn.
        if (show_ == Show::PointerOnDelete && f.index == 0 && m.id == rows_.back().id) f.move(row.center());
        ui.add_space(kRowGap);
      }
    });
    // Has to follow the panel: the rows read the previous bar while they draw, and the step below
    // needs the bar just recorded.
    app_->acts_bar_prev = app_->acts_bar;
    // Once the bar shows, the pointer goes on to its last button.
    if (show_ == Show::PointerOnDelete && f.index == 1 && app_->acts_bar_prev) {
      const tk::Rect bar = app_->acts_bar_prev->second;
      // The centre of the last cell, counted from the right edge past a margin of 2. With a cell
      // of 30 and a bar of 154, that is 17 from the right edge, or 137 from the left.
      f.move({bar.max.x - 2 - chat::kActsCell / 2, bar.min.y + 2 + chat::kActsCell / 2});
    }
  }

 private:
  std::vector<svc::Message> rows_;
  Show show_;
  // Kept as a member because frame hands its address to the row slots each time.
  images::PictureCache pictures_;
  std::unique_ptr<app::ChatApp> app_;
};

Scene bar_scene(std::string name, std::string about, tk::Vec2 size, std::vector<svc::Message> rows, Show show,
                std::optional<std::pair<std::int64_t, std::string>> editing = std::nullopt) {
  // Rows and draft are captured by value and copied into each run, so every variant starts from
  // the same messages. The draft is set on the finished run, before its first frame.
  return Scene{std::move(name), std::move(about), size, 6,
               [rows, show, editing](tk::Context&, const Variant& v) {
                 auto run = std::make_unique<BarRun>(v, rows, show);
                 if (editing) run->edit(editing->first, editing->second);
                 return run;
               }};
}

}  // namespace

void add_hover_bar_scenes(std::vector<Scene>& out) {
  // The widths in the text fit cells of 30 with 2 at each end: 2 cells make 64, 3 make 94, 4 make
  // 124 and 5 make 154.
  out.push_back(bar_scene(
      "hover-bar-rights",
      "the bar for each rights case: someone else's message in a direct chat (react, reply, copy: 94), "
      "one of files only (64), my own (all five: 154), someone else's in a group I am an admin of "
      "(with delete: 124), my own of files only (no copy: 124)",
      {820, 640},
      {message(1, kDm, 2, "Did anyone read chapter four yet?", 40), files_only(2, kDm, 2, 38),
       message(3, kDm, kMe, "Not yet, no spoilers please", 30),
       message(4, kGroupChannel, 3, "The meeting moves to Thursday", 20),
       files_only(5, kGroupChannel, kMe, 10)},
      Show::EveryBar));
  // The user's own message has to come last, since the pointer is sent to the last row and then to
  // the last button of its bar.
  out.push_back(bar_scene(
      "hover-bar-pointer",
      "the bar of my hovered message with the pointer on \"Delete for everyone\" "
      "(filled cell, icon in the danger colour)",
      {820, 260},
      {message(11, kDm, 2, "Who is coming on Thursday?", 30), message(12, kDm, kMe, "Count me in", 20)},
      Show::PointerOnDelete));
  out.push_back(
      bar_scene("inline-edit",
                "my message being edited: the focused box with two lines and the hint under it; the "
                "row keeps no \"(edited)\" mark and shows no bar",
                {820, 320},
                {message(21, kDm, 2, "When do we meet?", 30),
                 [] {
                   auto m = message(22, kDm, kMe, "Thursday at 18:00", 20);
                   // Marks the message as edited, so the picture proves that the open box hides
                   // the mark; without an edit time there would be none to hide.
                   m.edited = m.created;
                   return m;
                 }()},
                Show::Edit, std::pair<std::int64_t, std::string>{22, "Thursday at 18:00\nin the library"}));
  // The draft adds a second line that ends in "18:00", so left-to-right digits are also laid out
  // inside right-to-left text.
  out.push_back(
      bar_scene("inline-edit-hebrew",
                "editing a Hebrew message: its lines stand against the box's right edge", {820, 260},
                {message(31, kDm, kMe,
                         "\xd7\xa0\xd7\xa4\xd7\x92\xd7\xa9\xd7\x99\xd7\x9d "
                         "\xd7\x91\xd7\x99\xd7\x95\xd7\x9d \xd7\x97\xd7\x9e\xd7\x99\xd7\xa9\xd7\x99",
                         20)},
                Show::Edit,
                std::pair<std::int64_t, std::string>{
                    31,
                    "\xd7\xa0\xd7\xa4\xd7\x92\xd7\xa9\xd7\x99\xd7\x9d \xd7\x91\xd7\x99\xd7\x95\xd7\x9d "
                    "\xd7\x97\xd7\x9e\xd7\x99\xd7\xa9\xd7\x99\n\xd7\x91\xd7\xa1\xd7\xa4\xd7\xa8\xd7\x99"
                    "\xd7\x99\xd7\x94 \xd7\x91-18:00"}));
}

}  // namespace screens

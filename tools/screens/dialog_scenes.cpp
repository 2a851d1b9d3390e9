// The group, channel, new-message, confirmation, picture and invitation dialogs in each of their
// states (empty, filled, busy, error), drawn by the application's own frame over the main window
// of a signed-in user whose workers do nothing.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "images/png_encoder.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "theme/visuals.hpp"
#include "ui/dialog.hpp"

namespace screens {

namespace {

using Setup = std::function<void(app::ChatApp&)>;

// Shows each dialog by putting its state straight into an application and letting that draw whole
// frames. add stores a dialog, with an optional extra step, in a Scene; when the scene starts,
// DialogRun signs a user in, gives them one group and then applies both. The dialogs refer to that
// group and its channels by id, so 10 and 100 must stay the same in the constructor and in the
// list of scenes. Busy and error states are set as plain fields, with no request behind them.
svc::User person(std::int64_t id, const char* name, const char* handle, std::int64_t color,
                 bool guest = false) {
  svc::User u;
  u.id = id;
  u.name = name;
  u.handle = handle;
  u.color = color;
  u.guest = guest;
  return u;
}

class DialogRun : public SceneRun {
 public:
  // The order matters: the sign-in comes first, then the group, then its selection, and the
  // scene's own setup last, so that none of the earlier steps can replace the dialog it opens.
  DialogRun(const Variant& v, const Setup& setup) {
    app::AppSetup s;
    s.process_id = 7;
    app_ = scene_app(v, "quorb-screens", std::move(s));
    app_->checking_session = false;
    app_->handle_event(svc::AppEvent::SignedIn{person(1, "Maya Cohen", "maya", 3)}, true);
    svc::Server g;
    g.id = 10;
    g.name = "Chess club";
    g.owner_id = 1;
    g.pin = "123456";
    g.channels = {{100, "text", "general", "Openings and endgames", 0}, {101, "voice", "Lounge", "", 1}};
    app_->servers = {g};
    // Selects by id, so the group must already be in servers.
    app_->select_server(10, false, 0);
    setup(*app_);
  }
  void frame(SceneFrame& f) override {
    theme::apply_visuals(theme::Palette::of(app_->dark_theme), f.ctx);
    app_->run_frame(f.ctx);
  }

 private:
  std::unique_ptr<app::ChatApp> app_;
};

// Most scenes need no extra step and six frames; a scene that waits for something passes more.
void add(
    std::vector<Scene>& out, std::string name, std::string about, ui::Dialog dialog,
    Setup extra = [](app::ChatApp&) {}, int frames = 6) {
  Scene s;
  s.name = std::move(name);
  s.about = std::move(about);
  s.size = {900, 640};
  s.frames = frames;
  // The dialog and the extra step are kept by value, because the scene starts after add has
  // returned and may start once per variant.
  s.start = [dialog = std::move(dialog), extra = std::move(extra)](tk::Context&, const Variant& v) {
    // Capturing by reference is enough here: the DialogRun constructor calls this at once and
    // doesn't keep it.
    return std::make_unique<DialogRun>(v, [&](app::ChatApp& a) {
      // A copy, so that the next start finds the dialog unchanged. It is set before extra runs,
      // which may then adjust it.
      a.dialog = dialog;
      extra(a);
    });
  };
  out.push_back(std::move(s));
}

ui::Dialog::AddGroup add_group(std::uint8_t tab, std::string name, std::string code, bool call, bool busy,
                               std::string error) {
  ui::Dialog::AddGroup d;
  // Tab 0 is Create, which uses name and call_group; tab 1 is Join, which uses code.
  d.tab = tab;
  d.name = std::move(name);
  d.code = std::move(code);
  d.call_group = call;
  d.busy = busy;
  d.error = std::move(error);
  return d;
}

// found_for is the text that the results answer. It separates a search still running, where it is
// empty, from one that found nobody, where it equals the search text. The values are filled in by
// position, so they must follow the order of the dialog's fields.
ui::Dialog::NewMessage new_message(std::string query, std::vector<svc::User> found, std::string found_for,
                                   std::string error = "") {
  return {std::move(query), std::move(found), std::move(found_for), std::move(error)};
}

// The search text is the one already searched, so the scene starts no search of its own.
Setup searched(std::string q) {
  // Takes the text without the at sign: the dialog holds @noa while the search is recorded as noa.
  return [q = std::move(q)](app::ChatApp& a) { a.last_user_search = q; };
}

// A 1600 x 1000 gradient written once per run, for the viewer to load.
std::filesystem::path gradient_picture() {
  // A static local runs this once, at the first call; later calls return the same path without
  // writing again. The process id in the name keeps two runs at the same time apart.
  static const std::filesystem::path path = [] {
    const auto file =
        std::filesystem::temp_directory_path() / fmt::format("quorb-screens-{}-viewer.png", ::getpid());
    // Four bytes per pixel, 6,400,000 in all.
    images::Picture picture{1600, 1000, std::vector<std::uint8_t>(1600u * 1000u * 4u)};
    for (std::uint32_t y = 0; y < picture.height; ++y) {
      for (std::uint32_t x = 0; x < picture.width; ++x) {
        // Rows follow each other without padding: the first pixel of row 1 starts at byte 1600 * 4
        // = 6400.
        std::uint8_t* px = &picture.rgba[(y * picture.width + x) * 4u];
        // Multiplying before dividing keeps the steps in whole numbers: red goes from 0 to 254
        // across the picture.
        px[0] = static_cast<std::uint8_t>(255 * x / picture.width);
        px[1] = static_cast<std::uint8_t>(90 + 100 * y / picture.height);
        // The part taken off stays below 150, so the unsigned subtraction can't wrap: blue falls
        // from 200 to 51.
        px[2] = static_cast<std::uint8_t>(200 - 150 * y / picture.height);
        px[3] = 255;
      }
    }
    // If encoding fails, no file is written, but the path is returned all the same.
    if (auto png = images::encode_png(picture)) {
      // The unnamed stream is closed at the end of this statement, so the file is complete before
      // its path is handed out.
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    return file;
  }();
  return path;
}

}  // namespace

void add_dialog_scenes(std::vector<Scene>& out) {
  add(out, "dlg-add-create", "Add a group, Create tab, nothing typed",
      add_group(0, "", "", false, false, ""));
  add(out, "dlg-add-create-filled", "Create tab: calls only chosen, a name typed",
      add_group(0, "Book club", "", true, false, ""));
  add(out, "dlg-add-create-busy", "Create tab while the group is made: the button disabled",
      add_group(0, "Book club", "", false, true, ""));
  add(out, "dlg-add-create-error", "Create tab with the service's refusal",
      add_group(0, "Book club", "", false, false, "group name must be 1 to 100 characters"));
  add(out, "dlg-add-join", "Join tab, nothing typed", add_group(1, "", "", false, false, ""));
  add(out, "dlg-add-join-filled", "Join tab with a number typed",
      add_group(1, "", "123 456", false, false, ""));
  add(out, "dlg-add-join-busy", "Join tab while joining", add_group(1, "", "123 456", false, true, ""));
  add(out, "dlg-add-join-error", "Join tab with an unknown number",
      add_group(1, "", "999 999", false, false, "That group invite number doesn't exist"));

  // The fields are the name, the error, the group and whether it is a voice channel.
  add(out, "dlg-channel-create", "Create channel, nothing typed",
      ui::Dialog::CreateChannel{"", "", 10, false});
  add(out, "dlg-channel-create-filled", "Create channel: a voice channel named",
      ui::Dialog::CreateChannel{"Lounge 2", "", 10, true});
  add(out, "dlg-channel-create-error", "Create channel with the service's refusal",
      ui::Dialog::CreateChannel{"", "channel name must be 1 to 100 characters", 10, false});
  add(out, "dlg-channel-rename", "Rename channel with the new name typed",
      ui::Dialog::RenameChannel{"openings", "", 100});
  add(out, "dlg-channel-rename-error", "Rename channel refused",
      ui::Dialog::RenameChannel{"", "channel name must be 1 to 100 characters", 100});
  add(out, "dlg-channel-topic", "Channel topic, nothing typed: the hint",
      ui::Dialog::ChannelTopic{"", "", 100});
  add(out, "dlg-channel-topic-error", "Channel topic refused",
      ui::Dialog::ChannelTopic{"A very long topic", "only owners can change the topic", 100});

  const std::vector<svc::User> found = {
      person(2, "Noa Levi", "noa", 5), person(3, "Noam Bar", "noam", 8),
      person(4, "Guest 1234", "guest1234", 1, true),
      person(5, "\u05d3\u05e0\u05d9\u05d0\u05dc \u05db\u05d4\u05df", "daniel", 10)};
  add(out, "dlg-new-message", "New message, nothing typed: the typing hint", new_message("", {}, ""));
  // The search is on record as started, but found_for is still empty, so no answer has come yet.
  add(out, "dlg-new-message-searching", "New message while the search runs", new_message("@noa", {}, ""),
      searched("noa"));
  add(out, "dlg-new-message-found", "New message with four people found, one a guest",
      new_message("@noa", found, "noa"), searched("noa"));
  // The same empty result list as while searching; only found_for tells that the answer is in.
  add(out, "dlg-new-message-none", "New message: the answer found nobody", new_message("zed", {}, "zed"),
      searched("zed"));
  // The results stay in place beside the error, since it was opening the conversation that failed,
  // not the search.
  add(out, "dlg-new-message-error", "New message: opening the conversation was refused",
      new_message("noa", found, "noa", "you can't message this person"), searched("noa"));

  // The wording is written out here, so a change to it elsewhere in the application doesn't reach
  // this picture.
  add(out, "dlg-confirm-delete-group", "Confirm deleting a group",
      ui::Dialog::Confirm{
          "Delete \u201cChess club\u201d?",
          "Every channel, message and sound in it is deleted for everyone. This can't be undone.",
          "Delete group", ui::ConfirmAction{ui::ConfirmAction::DeleteGroup{10}}});
  // The leading true makes this removal a ban; 10 is the group and 2 the member.
  add(out, "dlg-confirm-ban", "Confirm banning a member",
      ui::Dialog::Confirm{"Ban Noa Levi?", "They're removed and can't join again, even with an invite.",
                          "Ban", ui::ConfirmAction{ui::ConfirmAction::RemoveMember{true, 10, 2}}});
  add(out, "dlg-confirm-delete-message", "Confirm deleting a message",
      ui::Dialog::Confirm{
          "Delete message for everyone?",
          "It disappears for everyone in this chat. This can't be undone. (Tip: hold Shift while "
          "clicking delete to skip this.)",
          "Delete for everyone", ui::ConfirmAction{ui::ConfirmAction::DeleteMessage{1}}});

  // The path is meant to lead nowhere, so the viewer never gets a picture to replace the spinner.
  add(out, "dlg-viewer-loading", "The picture viewer whose picture cannot be loaded: the spinner stays",
      ui::Dialog::PictureViewer{"file:/nonexistent/holiday-photo.png", "holiday-photo.png"});
  // The picture is made here, while the list of scenes is being built, so the file is in place
  // before this scene starts. The title shown is separate from the file's real name.
  add(
      out, "dlg-viewer", "The picture viewer with a 1600 x 1000 picture fitted to the dialog",
      ui::Dialog::PictureViewer{"file:" + gradient_picture().string(), "sunset-over-the-bay.png"},
      [](app::ChatApp&) {}, 40);  // frames enough for the loader thread

  // Group 77 isn't among the user's groups, as suits an invitation. One member here and 12 in the
  // next scene show the count in both singular and plural.
  add(out, "dlg-invitation", "An invitation to a group of one member",
      ui::Dialog::Invitation{"k3Xp9", "Book club", 77, -1, 1, false, false});
  add(out, "dlg-invitation-call", "An invitation to a call with 12 members",
      ui::Dialog::Invitation{"k3Xp9", "Standup", 78, 6, 12, true, false});
  // Adds a name too long for the dialog to the busy state, so one picture covers both.
  add(out, "dlg-invitation-busy", "An invitation while joining: the button disabled",
      ui::Dialog::Invitation{"k3Xp9", "A group with a very long name that runs past the dialog's width", 79,
                             4, 0, false, true});
}

}  // namespace screens

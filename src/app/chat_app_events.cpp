/*
 * Applies everything that background work reports to the app's state. handle_event sends each
 * event to the lambda or on_ method for its type, and those update the lists, the open dialog, the
 * call windows or the session, and often start the next request. Results can arrive after the user
 * has moved on, so many handlers first check that the dialog, upload or window they belong to is
 * still there. Signing in, switching accounts and verifying an email all meet in on_signed_in,
 * which decides whether the live session may start.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <unordered_set>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "i18n/ui_language.hpp"
#include "service/debug_log.hpp"

namespace app {

namespace {

using Event = svc::AppEvent;

// Inherits the call operator of every lambda passed in, so std::visit picks the one that matches
// the event's type. An event type that no lambda accepts is a compile error, which forces new
// events to be handled.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets the compiler work out the lambda types from the constructor arguments, since they can't be
// written by name.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string picture_address(const std::string& id) {
  return fmt::format("/u/{}/picture", id);
}

// Returns 0 for anything that is not a whole number in range: a value that is no object, a missing
// key, text, or a fraction such as 3.5. Callers can't tell these from a real 0.
std::int64_t json_int(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  // Unsigned values above the signed range name nothing.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(value);
  }
  // This test is also true for unsigned values, so they have to be dealt with first; otherwise one
  // above the signed range would be converted here without the range check.
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return 0;
}

}  // namespace

// Stores whatever token the client holds now, for create() to read at the next start. A client
// without a token passes nullopt, not an empty text.
void ChatApp::write_session_setting() {
  const auto token = svc::session_token(api);
  write_setting("session", token ? std::optional<std::string_view>(*token) : std::nullopt);
}

// Takes the event by value so that handlers can move texts and lists out of it. window_active
// matters only to live events and is passed along when on_email_verified replays a sign-in.
void ChatApp::handle_event(svc::AppEvent event, bool window_active) {
  std::visit(Overloaded{
                 [&](Event::CallHelperStarted& e) { on_call_helper_started(std::move(e)); },
                 [&](Event::CallHelperFailed& e) {
                   // Only the launch it answers: a late failure must not end a newer window.
                   if (e.channel_id) {
                     if (call_session && call_session->channel_id == *e.channel_id &&
                         call_session->launch == e.launch)
                       calls::end_call(call_session);
                     set_flash(std::move(e.error));
                   } else if (standby_call_window && standby_call_window->launch == e.launch) {
                     // A failure without a channel concerns the window kept in reserve, which the
                     // user never asked for, so no message is shown.
                     calls::stop_standby_call_window(standby_call_window);
                   }
                 },
                 [&](Event::CallStateChanged& e) {
                   // An unchanged state returns early, which avoids writing the same setting
                   // again.
                   if (e.muted == voice_prefs.muted && e.deaf == voice_prefs.deaf) return;
                   voice_prefs.muted = e.muted;
                   voice_prefs.deaf = e.deaf;
                   save_voice_prefs(voice_prefs);
                 },
                 [&](Event::CallHelperReady& e) {
                   // Compares process ids so that a late report from a window already dropped
                   // can't mark its replacement as ready.
                   if (standby_call_window && standby_call_window->process &&
                       standby_call_window->process->pid == static_cast<pid_t>(e.pid)) {
                     standby_call_window->ready = true;
                     svc::debug_log(fmt::format("call: standby {} ready", e.pid));
                   }
                 },
                 [&](Event::DevicesListed& e) {
                   devices = calls::DeviceLists{std::move(e.inputs), std::move(e.outputs)};
                 },
                 [&](Event::CountryKnown& e) {
                   // Stored even when a language was chosen. The switch below only ever turns
                   // Hebrew on, and only while the user has made no choice.
                   write_setting("country", e.country);
                   if (e.country == "IL" && !language_chosen) i18n::set_ui_hebrew(true);
                 },
                 [&](Event::SignedIn& e) { on_signed_in(std::move(e.user)); },
                 [&](Event::SignInFailed& e) {
                   signing_in = false;
                   checking_session = false;
                   (e.guest_form ? guest_error : account_error) = std::move(e.error);
                 },
                 [&](Event::SignedOut&) {
                   // Cleared before the test for me, because a check at startup can end here with
                   // nobody signed in. In that case nothing below needs undoing.
                   checking_session = false;
                   if (!me) return;
                   stop_flag->store(true);
                   live_started = false;
                   live_connected = false;
                   me.reset();
                 },
                 [&](Event::LiveStatus& e) { live_connected = e.connected; },
                 [&](Event::LiveEvent& e) { handle_live_event(e.frame, window_active, e.lists.get()); },
                 [&](Event::MessagesLoaded& e) { on_history_page(std::move(e)); },
                 [&](Event::Notice& e) { set_flash(std::move(e.text)); },
                 [&](Event::ServerAdded& e) {
                   // Read before the server is moved into the list, since select_server needs it
                   // afterwards.
                   const auto id = e.server.id;
                   auto it = std::ranges::find(servers, id, &svc::Server::id);
                   if (it != servers.end()) {
                     *it = std::move(e.server);
                   } else {
                     servers.push_back(std::move(e.server));
                   }
                   dialog.reset();
                   // Has to follow the insertion, because select_server does nothing for a group
                   // it can't find in servers.
                   select_server(id, false, 0);
                 },
                 [&](Event::DmOpened& e) {
                   const auto id = e.dm.id;
                   // A known conversation keeps its present entry, unlike a known server above,
                   // which is replaced by the new data.
                   if (std::ranges::find(dms, id, &svc::Dm::id) == dms.end()) dms.push_back(std::move(e.dm));
                   dialog.reset();
                   selection = Selection::dm(id);
                   open_dm(id);
                 },
                 [&](Event::UsersFound& e) {
                   auto* form = ui::open_dialog_as<ui::Dialog::NewMessage>(dialog);
                   // Results that arrive after the dialog was closed or replaced are dropped.
                   if (!form) return;
                   const std::int64_t my_id = me ? me->id : -1;
                   form->found.clear();
                   for (auto& user : e.users) {
                     if (user.id != my_id) form->found.push_back(std::move(user));
                   }
                   form->found_for = std::move(e.query);
                 },
                 [&](Event::DialogError& e) {
                   // The error is shown where the user is working. The add dialog also leaves its
                   // busy state so that another attempt is possible, and without a matching dialog
                   // the text becomes a flash.
                   if (auto* add = ui::open_dialog_as<ui::Dialog::AddGroup>(dialog)) {
                     add->error = std::move(e.error);
                     add->busy = false;
                   } else if (auto* search = ui::open_dialog_as<ui::Dialog::NewMessage>(dialog)) {
                     search->error = std::move(e.error);
                   } else {
                     set_flash(std::move(e.error));
                   }
                 },
                 [&](Event::UpdateReady& e) { staged_update = std::move(e.update); },
                 [&](Event::ActionDone& e) {
                   // Closing takes precedence, so the form's busy and icon states are only tidied
                   // when the dialog stays open. The success text is shown either way.
                   if (e.close_dialog) {
                     dialog.reset();
                   } else if (auto* settings = ui::open_dialog_as<ui::Dialog::Settings>(dialog)) {
                     settings->form.busy = false;
                   } else if (auto* group = ui::open_dialog_as<ui::Dialog::GroupSettings>(dialog)) {
                     // Its own save went through: the icon it carried is stored, unless a newer
                     // one was picked meanwhile.
                     const bool own_save =
                         e.method == "PATCH" && e.path == fmt::format("/api/servers/{}", group->group);
                     if (own_save && group->icon_sending) {
                       // If icon "a" was sent and "b" was picked meanwhile, only icon_sending is
                       // cleared and "b" still waits to be saved. If "a" is still the pick, both
                       // are cleared.
                       if (group->icon_to_save == group->icon_sending) group->icon_to_save.reset();
                       group->icon_sending.reset();
                     }
                   }
                   if (e.text) set_flash(std::move(*e.text));
                 },
                 [&](Event::ActionFailed& e) {
                   // The dialog holds one kind at a time, so at most one branch matches. Only the
                   // settings form has a busy state to lift here.
                   if (auto* settings = ui::open_dialog_as<ui::Dialog::Settings>(dialog)) {
                     settings->form.error = std::move(e.error);
                     settings->form.busy = false;
                   } else if (auto* group = ui::open_dialog_as<ui::Dialog::GroupSettings>(dialog)) {
                     group->error = std::move(e.error);
                   } else if (auto* create = ui::open_dialog_as<ui::Dialog::CreateChannel>(dialog)) {
                     create->error = std::move(e.error);
                   } else if (auto* rename = ui::open_dialog_as<ui::Dialog::RenameChannel>(dialog)) {
                     rename->error = std::move(e.error);
                   } else if (auto* topic = ui::open_dialog_as<ui::Dialog::ChannelTopic>(dialog)) {
                     topic->error = std::move(e.error);
                   } else {
                     set_flash(std::move(e.error));
                   }
                 },
                 [&](Event::FilesPicked& e) {
                   if (e.target == svc::PictureTarget::None) {
                     // Attachments take every picked path, and an empty list simply adds nothing.
                     // The picture branch has to test for an empty list because it reads the first
                     // path.
                     start_uploads(e.paths);
                   } else if (!e.paths.empty()) {
                     start_picture_upload(e.target, e.group_id, std::move(e.paths.front()));
                   }
                 },
                 [&](Event::UploadFinished& e) {
                   auto it = std::ranges::find(pending_uploads, e.upload_id, &PendingUpload::id);
                   // The user may have removed the upload while it ran; its result then has no
                   // entry to go to.
                   if (it == pending_uploads.end()) return;
                   if (e.result) {
                     it->uploaded = std::move(*e.result);
                     it->progress = 1.0f;
                   } else {
                     // Copied to the entry first and moved into the flash second. The other order
                     // could leave the entry with an empty error.
                     it->error = e.result.error();
                     set_flash(std::move(e.result.error()));
                   }
                 },
                 [&](Event::UploadProgress& e) {
                   auto it = std::ranges::find(pending_uploads, e.upload_id, &PendingUpload::id);
                   if (it != pending_uploads.end()) it->progress = e.fraction;
                 },
                 [&](Event::PictureUploaded& e) {
                   if (!e.result) {
                     set_flash(std::move(e.result.error()));
                     return;
                   }
                   if (e.target == svc::PictureTarget::Profile) {
                     if (auto* settings = ui::open_dialog_as<ui::Dialog::Settings>(dialog)) {
                       // The address is built before the id is moved into avatar_to_save. At this
                       // point the picture is only shown and queued in the form; the profile
                       // changes when the user saves.
                       settings->form.picture_shown = picture_address(*e.result);
                       settings->form.avatar_to_save = std::move(*e.result);
                     }
                   } else if (e.target == svc::PictureTarget::GroupIcon) {
                     auto* group = ui::open_dialog_as<ui::Dialog::GroupSettings>(dialog);
                     // The dialog may by now belong to another group, which must not receive this
                     // icon.
                     if (group && group->group == e.group_id) {
                       group->icon_shown = picture_address(*e.result);
                       group->icon_to_save = std::move(*e.result);
                     }
                   }
                 },
                 [&](Event::ProfileSaved& e) {
                   if (auto* settings = ui::open_dialog_as<ui::Dialog::Settings>(dialog)) {
                     settings->form.busy = false;
                     settings->form.avatar_to_save.reset();
                   }
                   svc::User known = e.user;
                   // The saved user is plainly online, and setting it here keeps upsert_user from
                   // falling back to an older state. me takes the record as the server sent it.
                   known.online = true;
                   upsert_user(std::move(known));
                   me = std::move(e.user);
                   set_flash("Profile saved");
                 },
                 [&](Event::AccountSwitched&) {
                   dialog.reset();
                   // Saves the new account's token before the old state is torn down. The session
                   // check comes last, and its answer signs the new user in through on_signed_in.
                   write_session_setting();
                   stop_flag->store(true);
                   live_started = false;
                   me.reset();
                   checking_session = true;
                   selection = Selection::home();
                   open_channel.reset();
                   start_session_check();
                 },
                 [&](Event::SendFailed& e) {
                   // Gives the text back for another try, but never over something the user has
                   // begun to type since.
                   if (draft.empty()) draft = std::move(e.text);
                   set_flash(std::move(e.error));
                 },
                 [&](Event::SessionRejected&) {
                   // me stays set while the session is checked again, so the user is not thrown
                   // out before the answer; SignedIn or SignedOut then settles it.
                   live_started = false;
                   start_session_check();
                 },
                 [&](Event::EmailVerified& e) { on_email_verified(std::move(e.user), window_active); },
                 [&](Event::VerifyFailed& e) {
                   email_check.busy = false;
                   email_check.error = std::move(e.error);
                 },
                 [&](Event::CodeSent& e) {
                   if (!e.quiet) set_flash("Sent a new code");
                 },
                 [&](Event::InvitePreview& e) { on_invite_preview(std::move(e)); },
                 [&](Event::FriendInvited& e) {
                   const std::pair key{e.group_id, e.user_id};
                   // The pair leaves the pending set on success and failure alike, so a failed
                   // invitation can be sent again. Only a success reaches friend_invites_sent
                   // below.
                   friend_invites_pending.erase(key);
                   if (!e.result) {
                     set_flash(std::move(e.result.error()));
                     return;
                   }
                   if (std::ranges::find(dms, e.result->id, &svc::Dm::id) == dms.end())
                     dms.push_back(std::move(*e.result));
                   friend_invites_sent.insert(key);
                 },
                 [&](Event::UpdateCheckDone& e) {
                   if (e.error) {
                     set_flash(fmt::format("Couldn't check for updates: {}", *e.error));
                   } else {
                     set_flash(fmt::format("You have the newest version ({})", kBuildId));
                   }
                 },
             },
             event.payload);
}

// Gives the new process to whoever is waiting for it, matched by launch as well as channel. If
// launch 4 was left and the same channel called again as launch 5, the window from launch 4
// matches nothing and is ended at the bottom.
void ChatApp::on_call_helper_started(svc::AppEvent::CallHelperStarted started) {
  if (started.channel_id) {
    if (call_session && call_session->channel_id == *started.channel_id && call_session->starting() &&
        call_session->launch == started.launch) {
      svc::debug_log(fmt::format("call: window {} started for {}", started.process.pid, *started.channel_id));
      // The session takes over the process here, and the return keeps it from reaching end_process
      // below.
      call_session->process = std::move(started.process);
      return;
    }
  } else if (standby_call_window && standby_call_window->starting() &&
             standby_call_window->launch == started.launch) {
    svc::debug_log(fmt::format("call: standby {} started", started.process.pid));
    standby_call_window->process = std::move(started.process);
    return;
  }
  // Nobody waits for this window any more (the call was left or replaced, the standby dropped).
  calls::end_process(started.process);
}

void ChatApp::on_signed_in(svc::User user) {
  // A user who still has to verify is held in unverified_user with me empty, and no live session
  // is started. The token is saved all the same, so a restart resumes from this point.
  if (user.must_verify) {
    stop_flag->store(true);
    live_started = false;
    live_connected = false;
    me.reset();
    signing_in = false;
    checking_session = false;
    write_session_setting();
    // A fresh form removes the error and busy state of an earlier check.
    email_check = EmailCheckForm{};
    unverified_user = std::move(user);
    return;
  }
  signing_in = false;
  checking_session = false;
  write_session_setting();
  unverified_user.reset();
  me = std::move(user);
  language_from_mail();
  // Cleared only once the sign-in is complete; SignInFailed leaves the password in the form for
  // another attempt.
  account_password.clear();
  start_live_session();
}

// Merges one page into the channel's list, keeping it oldest first and free of duplicates. An
// older page goes in front of what is held, and a newest page replaces what it covers, with extra
// messages kept behind it.
void ChatApp::on_history_page(svc::AppEvent::MessagesLoaded page) {
  const auto channel = page.channel_id;
  for (auto& user : page.users) upsert_user(std::move(user));
  has_older[channel] = page.more;
  ++messages_version;
  auto& list = messages[channel];
  std::unordered_set<std::int64_t> ids;
  if (page.older) {
    older_loading.erase(channel);
    // Starting from the held ids makes the held copy win. A list of 5, 6 and a page of 3, 4, 5
    // give 3, 4, 5, 6, where 5 is the one already in the list.
    for (const auto& m : list) ids.insert(m.id);
    std::vector<svc::Message> merged;
    merged.reserve(page.messages.size() + list.size());
    for (auto& m : page.messages) {
      // Also drops a message the page itself repeats.
      if (ids.insert(m.id).second) merged.push_back(std::move(m));
    }
    std::ranges::move(list, std::back_inserter(merged));
    list = std::move(merged);
    // Returns before the code that scrolls and marks as read, so loading history leaves the reader
    // where they are.
    return;
  }
  // Here the page's copy wins, since it is the fresher one. A list of 5, 6, 7 and a page of 4, 5,
  // 6 give 4, 5, 6, 7: message 7 came in while the page was loading and is kept at the end.
  for (const auto& m : page.messages) ids.insert(m.id);
  std::vector<svc::Message> merged = std::move(page.messages);
  for (auto& m : list) {
    if (!ids.contains(m.id)) merged.push_back(std::move(m));
  }
  list = std::move(merged);
  // A page for a channel the user has since left must neither scroll the open one nor count as
  // read.
  if (open_channel == channel) {
    mark_read(channel);
    scroll_to_bottom = true;
  }
}

void ChatApp::on_email_verified(svc::User user, bool window_active) {
  email_check.busy = false;
  set_flash("Email verified");
  // Emptied before the sign-in is replayed, because on_signed_in may fill it again if the user
  // still has to verify.
  auto waiting = std::exchange(unverified_user, std::nullopt);
  if (waiting) {
    // Someone held back at sign-in now goes through the normal path, with the token saved and the
    // live session started. Without a held user, only the flag on me changes and the email dialog
    // closes.
    handle_event(svc::AppEvent::SignedIn{std::move(user)}, window_active);
    return;
  }
  if (me) me->verified = true;
  if (ui::open_dialog_as<ui::Dialog::CheckEmail>(dialog)) dialog.reset();
}

void ChatApp::on_invite_preview(svc::AppEvent::InvitePreview preview) {
  const auto& server = preview.server;
  const std::int64_t id = json_int(server, "id");
  // An invitation to a group the user is already in just opens that group, with no dialog.
  if (std::ranges::find(servers, id, &svc::Server::id) != servers.end()) {
    select_server(id, false, 0);
    return;
  }
  popup.reset();
  ui::Dialog::Invitation invitation;
  invitation.code = std::move(preview.code);
  // A reply that is no object still opens the dialog, with the name and call fields at their
  // defaults and the numbers at 0 from json_int.
  if (server.is_object()) {
    if (const auto it = server.find("name"); it != server.end() && it->is_string()) {
      invitation.name = it->get<std::string>();
    }
    if (const auto it = server.find("special"); it != server.end() && it->is_string()) {
      // Only the exact word "call" turns this on; any other text turns it off.
      invitation.call = it->get<std::string>() == "call";
    }
  }
  invitation.group = id;
  invitation.color = json_int(server, "color");
  invitation.members = json_int(server, "members");
  dialog = ui::Dialog(std::move(invitation));
}

}  // namespace app

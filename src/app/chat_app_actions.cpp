/*
 * Turns user actions into background work: most methods pack handles() with moved arguments and
 * pass them to workers, so they return without a result, and the answer comes back later as an
 * event for ChatApp::handle_event. State that must show at once, such as signing_in, older_loading
 * or a pending upload, is set before the worker is started. The free functions sort and filter the
 * lists the app keeps. select_server picks which channel a group opens with, and install_update
 * may end the process.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "i18n/ui_language.hpp"
#include "service/endpoint_paths.hpp"

namespace app {

// Both error texts are cleared first, so an old failure does not stay beside the new attempt.
// signing_in stays set until a SignedIn or SignInFailed event clears it.
void ChatApp::start_sign_in(bool guest) {
  guest_error.clear();
  account_error.clear();
  signing_in = true;
  // The guest flag wins over creating_account, which only chooses between the two account kinds.
  std::string kind = guest ? "guest" : (creating_account ? "signup" : "login");
  std::string name = guest ? guest_name : account_name;
  workers->sign_in(handles(), std::move(kind), account_email, account_password, std::move(name), guest_color,
                   guest, i18n::ui_is_hebrew());
}

void ChatApp::start_session_check() {
  workers->fetch_me(handles());
}

void ChatApp::start_verify_email(std::string code) {
  workers->verify_email(handles(), std::move(code));
}

void ChatApp::start_resend_code(bool quiet) {
  workers->resend_code(handles(), i18n::ui_is_hebrew() ? "he" : "en", quiet);
}

void ChatApp::start_save_profile(nlohmann::json body) {
  workers->save_profile(handles(), std::move(body));
}

void ChatApp::start_account_sign_in(std::string mode, std::string email, std::string password,
                                    bool keep_guest) {
  workers->account_sign_in(handles(), std::move(mode), std::move(email), std::move(password), keep_guest);
}

void ChatApp::set_theme(bool dark) {
  theme_choice = dark;
  dark_theme = dark;
  // create() reads this back and counts only the exact word "dark" as dark. A stored choice also
  // beats the system theme there.
  write_setting("theme", dark ? "dark" : "light");
  ui->apply_theme(dark);
}

void ChatApp::start_join_by_invite(std::string code) {
  workers->join_by_invite(handles(), std::move(code));
}

void ChatApp::start_pin_join(std::string number) {
  workers->pin_join(handles(), std::move(number));
}

void ChatApp::start_invite_preview(std::string code) {
  workers->invite_preview(handles(), std::move(code));
}

void ChatApp::start_open_dm(std::int64_t user_id) {
  workers->open_dm(handles(), user_id);
}

void ChatApp::start_user_search(std::string query) {
  workers->user_search(handles(), std::move(query));
}

void ChatApp::start_create_group(std::string name, std::optional<std::string> kind) {
  workers->create_group(handles(), std::move(name), std::move(kind));
}

void ChatApp::start_leave_group(std::int64_t group_id) {
  workers->leave_group(handles(), group_id);
}

void ChatApp::start_load_messages(std::int64_t channel_id, std::optional<std::int64_t> older_than) {
  workers->load_messages(handles(), svc::messages_path(channel_id, older_than), channel_id,
                         older_than.has_value());
}

// Uses the id of the first loaded message as the cursor, which relies on the list being kept
// oldest first. A channel with nothing loaded has no cursor, so nothing is requested.
void ChatApp::load_older_messages(std::int64_t channel_id) {
  const auto it = messages.find(channel_id);
  if (it == messages.end() || it->second.empty()) return;
  // insert fails when the channel is already in the set, which keeps repeated scrolling from
  // asking for the same page twice. on_history_page takes the channel out again when an older page
  // arrives.
  if (!older_loading.insert(channel_id).second) return;
  start_load_messages(channel_id, it->second.front().id);
}

void ChatApp::start_set_reaction(std::int64_t message_id, const std::string& emoji, bool add) {
  workers->api_call(handles(), add ? "PUT" : "DELETE", svc::reaction_path(message_id, emoji));
}

void ChatApp::start_api_action(std::string method, std::string path, std::optional<nlohmann::json> body,
                               std::optional<std::string> success_text, bool close_dialog) {
  workers->api_action(handles(), std::move(method), std::move(path), std::move(body), std::move(success_text),
                      close_dialog);
}

// The target decides what FilesPicked does later: None attaches every picked file to the message,
// another target uploads only the first one as a picture.
void ChatApp::start_file_picker(svc::PictureTarget target, std::int64_t group_id) {
  workers->file_picker(handles(), target, group_id);
}

void ChatApp::start_invite_friend(std::int64_t group_id, std::int64_t user_id, std::string invitation) {
  // Recorded before the worker runs. FriendInvited erases this same pair whether the invitation
  // succeeded or failed.
  friend_invites_pending.insert({group_id, user_id});
  workers->invite_friend(handles(), std::move(invitation), user_id, group_id);
}

void ChatApp::start_reset_invite(std::int64_t group_id) {
  workers->reset_invite(handles(), group_id);
}

void ChatApp::start_picture_upload(svc::PictureTarget target, std::int64_t group_id,
                                   std::filesystem::path path) {
  workers->upload_picture(handles(), target, group_id, std::move(path));
}

std::string upload_name(const std::filesystem::path& path) {
  // A path that ends in a separator, such as "/tmp/", has an empty filename, so the upload is
  // called "file" instead.
  auto name = path.filename().string();
  return name.empty() ? std::string("file") : name;
}

// Judges by the extension alone and never opens the file. "photo.PNG" gives ".PNG", then "png",
// and counts as a picture; a file named just ".png" has no extension for std::filesystem and does
// not.
bool is_picture_path(const std::filesystem::path& path) {
  auto extension = path.extension().string();
  if (extension.empty()) return false;
  extension.erase(0, 1);
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which bytes outside ASCII can be.
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "gif" ||
         extension == "webp";
}

void ChatApp::start_uploads(const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) {
    // Counts entries already waiting as well as those added by this loop, so the limit holds
    // across several picks.
    if (pending_uploads.size() >= kMaxPendingUploads) {
      set_flash("Up to 10 files per message");
      continue;
    }
    PendingUpload upload;
    upload.name = upload_name(path);
    if (is_picture_path(path)) upload.preview = "file:" + path.string();
    // The error_code overload does not throw. A file whose size can't be read is entered with size
    // 0 and its upload still starts.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    upload.size = error ? 0 : static_cast<std::uint64_t>(size);
    upload.id = next_upload_id++;
    // Copied, not moved, because the worker call below still reads the name, size and id from
    // upload. Later progress and result events find the entry by that id, since its place in the
    // list can change.
    pending_uploads.push_back(upload);
    workers->upload_file(handles(), path, upload.name, upload.size, upload.id);
  }
}

void ChatApp::start_send_message(std::int64_t channel_id, std::string text, nlohmann::json body) {
  workers->send_message(handles(), channel_id, std::move(text), std::move(body));
}

void ChatApp::remove_pending_upload_by_id(std::uint64_t upload_id) {
  std::erase_if(pending_uploads, [&](const PendingUpload& u) { return u.id == upload_id; });
}

void remove_server_by_id(std::vector<svc::Server>& servers, std::int64_t id) {
  std::erase_if(servers, [&](const svc::Server& s) { return s.id == id; });
}

void remove_message_by_id(std::vector<svc::Message>& list, std::int64_t id) {
  std::erase_if(list, [&](const svc::Message& m) { return m.id == id; });
}

// Returns copies ordered by position, with the id breaking ties. Channels given as (position, id)
// (1, 9), (0, 12), (1, 4) come out as 12, 4, 9.
std::vector<svc::Channel> sorted_text_channels(const svc::Server& server) {
  std::vector<svc::Channel> text;
  for (const auto& channel : server.channels) {
    if (channel.kind == "text") text.push_back(channel);
  }
  std::ranges::stable_sort(text, [](const svc::Channel& a, const svc::Channel& b) {
    return std::pair(a.position, a.id) < std::pair(b.position, b.id);
  });
  return text;
}

// Online people come first, then names in byte order, so "Zoe" sorts before "adam". Someone whose
// online state is unknown counts as offline.
void sort_people(std::vector<svc::User>& people) {
  std::ranges::stable_sort(people, [](const svc::User& a, const svc::User& b) {
    const bool a_online = a.online.value_or(false);
    const bool b_online = b.online.value_or(false);
    if (a_online != b_online) return a_online;
    // std::string compares as unsigned bytes through char_traits<char>::compare.
    return a.name < b.name;
  });
}

void ChatApp::select_server(std::int64_t group_id, bool open_given_channel, std::int64_t channel_id) {
  const auto group = std::ranges::find(servers, group_id, &svc::Server::id);
  if (group == servers.end()) return;
  const auto text = sorted_text_channels(*group);
  std::optional<std::int64_t> target;
  // A channel named by the caller is used as given, without a look in the group's list. Otherwise
  // the last channel opened in this group is used if it is still among the text channels, and
  // failing that the first one in order.
  if (open_given_channel) {
    target = channel_id;
  } else if (const auto last = last_channel.find(group_id);
             last != last_channel.end() &&
             std::ranges::find(text, last->second, &svc::Channel::id) != text.end()) {
    target = last->second;
  } else if (!text.empty()) {
    target = text.front().id;
  }
  selection = Selection::group(group_id);
  // A group without text channels is still selected, but nothing may stay open from the place the
  // user came from.
  if (!target) {
    open_channel.reset();
    return;
  }
  last_channel[group_id] = *target;
  // open_dm works on a channel id alone, so it serves group channels as well as direct messages.
  open_dm(*target);
}

void ChatApp::install_update(bool hidden) {
  if (!staged_update) return;
  const auto update = *staged_update;
  const auto done = desktop->install_update_and_restart(update, hidden);
  if (!done) {
    // Dropping the staged update means a failed install is not tried again until another
    // UpdateReady event stages one.
    staged_update.reset();
    set_flash(fmt::format("Couldn't update: {}", done.error()));
    return;
  }
  // The update thread got there first; it ends the process itself, or logs its failure.
  if (*done == InstallOutcome::AlreadyUnderWay) return;
  // Must come before exit_process, which runs no destructors that could take the icon away.
  if (tray_window) desktop->remove_tray_icon(*tray_window);
  desktop->exit_process(0);
}

void ChatApp::start_update_check() {
  desktop->start_update_check(events_tx, ui->repaint_request());
}

}  // namespace app

#pragma once

// The API workers: one detached thread per action (see worker_spawn.hpp), each making its
// request through the shared client and posting at most one AppEvent, then a repaint.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "service/api_client.hpp"
#include "service/picture_target.hpp"
#include "service/worker_spawn.hpp"

namespace svc {

// Texts the workers make themselves; every other error text is the request function's own.
namespace texts {
inline constexpr const char* kUnexpectedAnswer = "unexpected response";
inline constexpr const char* kInviteNotFound = "invite not found";
inline constexpr const char* kInviteNumberUnknown = "That group invite number doesn't exist";
inline constexpr const char* kInviteLinkInvalid = "That invite link is invalid or has been reset";
inline constexpr const char* kInviteReset = "Made a new link and number \u2014 the old ones stop working";
}  // namespace texts

// Every *_thread function returns at once; false only when no thread could be started.

// --- session and profile -----------------------------------------------------------------

// "GET" "/api/me": SignedIn, SignedOut (no user), or SignInFailed (guest_form false).
bool fetch_me_thread(WorkerContext context);

// authenticate(): SignedIn, or SignInFailed with the guest-form flag given. `hebrew` is the
// interface language at the time of the request (the sign-up form's lang).
bool sign_in_thread(WorkerContext context, std::string kind, std::string email, std::string password,
                    std::string name, std::int64_t color, bool guest_form, bool hebrew);

// "POST" "/api/logout" with a client of its own that still holds the ending session's token;
// whatever the answer, nothing is posted.
bool logout_thread(ApiClient own_client);

// "GET" "/api/geo": CountryKnown only when "country" is a string; nothing otherwise.
bool fetch_country_thread(WorkerContext context);

// "POST" "/api/verify" {code}: EmailVerified, or VerifyFailed.
bool verify_email_thread(WorkerContext context, std::string code);

// "POST" "/api/verify/send" {lang}: CodeSent with the quiet flag, or VerifyFailed.
bool resend_code_thread(WorkerContext context, std::string lang, bool quiet);

// "PATCH" "/api/me" with the Settings dialog's body: ProfileSaved, or ActionFailed.
bool save_profile_thread(WorkerContext context, nlohmann::json body);

// --- messages and conversations ----------------------------------------------------------

// "GET" path: MessagesLoaded (bad "messages" or "users" give empty lists); nothing on failure.
bool load_messages_thread(WorkerContext context, std::string path, std::int64_t channel_id, bool older);

// "POST" "/api/channels/{channel}/read" {last_id}; posts nothing.
bool mark_read_thread(WorkerContext context, std::int64_t channel_id, std::int64_t message_id);

// "POST" "/api/channels/{channel}/messages" with the composer's body; SendFailed (with the
// unsent text) on failure only: the message itself comes back over the live session.
bool send_message_thread(WorkerContext context, std::int64_t channel_id, std::string text,
                         nlohmann::json body);

// "POST" "/api/dms" {user}: DmOpened, or DialogError.
bool open_dm_thread(WorkerContext context, std::int64_t user_id);

// "GET" "/api/users/search?q=<query form-encoded>": UsersFound with the query as typed, its
// list empty after any failure.
bool user_search_thread(WorkerContext context, std::string query);

// The method and path without a body (reactions); Notice on failure only.
bool api_call_thread(WorkerContext context, std::string method, std::string path);

// --- groups and invites ------------------------------------------------------------------

// Opens the conversation with the user, then sends the invitation into it: FriendInvited
// with the Dm, or with the first failure's text (the Dm is dropped when the send fails).
bool invite_friend_thread(WorkerContext context, std::string invitation, std::int64_t user_id,
                          std::int64_t group_id);

// "POST" "/api/invite/{number}": ServerAdded, or DialogError ("invite not found" replaced).
bool invite_join_thread(WorkerContext context, std::string number);

// The same request from the invite-number box: ServerAdded, or Notice with the same texts.
bool pin_join_thread(WorkerContext context, std::string number);

// "GET" "/api/invite/<code form-encoded>": InvitePreview with the code and "server" (null when
// absent); any failure gives one Notice.
bool invite_preview_thread(WorkerContext context, std::string code);

// "POST" "/api/servers" {kind (or null), name}: ServerAdded, or DialogError.
bool create_group_thread(WorkerContext context, std::string name, std::optional<std::string> kind);

// "POST" "/api/servers/{group}/invite": ActionDone with the new-link text, or ActionFailed.
bool reset_invite_thread(WorkerContext context, std::int64_t group_id);

// "POST" "/api/servers/{group}/leave": ActionDone without text, or ActionFailed.
bool leave_group_thread(WorkerContext context, std::int64_t group_id);

// Any method and path, with the body when given: ActionDone with the success text and the
// close flag, or ActionFailed.
bool api_action_thread(WorkerContext context, std::string method, std::string path,
                       std::optional<nlohmann::json> body, std::optional<std::string> success_text,
                       bool close_dialog);

// --- uploads -----------------------------------------------------------------------------

// Reads the file whole and uploads it under `name`, posting UploadProgress on the way;
// UploadFinished with the Attachment or the error text.
bool upload_file_thread(WorkerContext context, std::filesystem::path path, std::string name,
                        std::uint64_t upload_id);

// A 256 x 256 PNG of the picture uploaded as "picture.png": PictureUploaded with the file's id
// or the error text.
bool upload_picture_thread(WorkerContext context, PictureTarget target, std::int64_t group_id,
                           std::filesystem::path path);

}  // namespace svc

#pragma once

// AppEvent: every result a thread posts to the UI thread, and the channel ends that carry them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/child_process.hpp"
#include "service/picture_target.hpp"
#include "service/records.hpp"
#include "service/records_text.hpp"
#include "service/staged_update.hpp"
#include "util/channel.hpp"

namespace svc {

// One result that a thread posts to the UI thread. The tag of a kind is its position in
// Payload; keep the order.
struct AppEvent {
  struct CallHelperStarted {
    ChildProcess process;
    std::optional<std::int64_t> channel_id;  // absent for the standby window
    std::uint64_t launch = 0;                // which launch this answers
  };
  struct CallHelperFailed {
    std::string error;
    std::optional<std::int64_t> channel_id;
    std::uint64_t launch = 0;
  };
  struct CallStateChanged {
    bool muted = false;
    bool deaf = false;
  };
  struct CallHelperReady {
    std::uint32_t pid = 0;
  };
  struct DevicesListed {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
  };
  struct CountryKnown {
    std::string country;
  };
  struct SignedIn {
    User user;
  };
  struct SignInFailed {
    std::string error;
    bool guest_form = false;
  };
  struct SignedOut {};
  struct LiveStatus {
    bool connected = false;
  };
  struct LiveEvent {
    nlohmann::json frame;
    // A large "ready" event's lists, read ahead on the live thread (service/records_text.hpp).
    std::shared_ptr<ReadyLists> lists;
  };
  struct MessagesLoaded {
    std::vector<Message> messages;
    std::vector<User> users;
    std::int64_t channel_id = 0;
    bool more = false;
    bool older = false;
  };
  struct Notice {
    std::string text;
  };
  struct ServerAdded {
    Server server;
  };
  struct DmOpened {
    Dm dm;
  };
  struct UsersFound {
    std::string query;
    std::vector<User> users;
  };
  struct DialogError {
    std::string error;
  };
  struct UpdateReady {
    StagedUpdate update;
  };
  struct ActionDone {
    std::optional<std::string> text;
    bool close_dialog = false;
    // The request it answers, for a general API action: a dialog tells its own save's answer
    // from another action's.
    std::string method, path;
  };
  struct ActionFailed {
    std::string error;
  };
  struct FilesPicked {
    PictureTarget target = PictureTarget::None;
    std::int64_t group_id = 0;
    std::vector<std::filesystem::path> paths;  // never empty
  };
  struct UploadFinished {
    std::uint64_t upload_id = 0;
    std::expected<Attachment, std::string> result;
  };
  struct UploadProgress {
    std::uint64_t upload_id = 0;
    float fraction = 0.0f;
  };
  struct PictureUploaded {
    std::expected<std::string, std::string> result;  // the uploaded file's id
    PictureTarget target = PictureTarget::Profile;
    std::int64_t group_id = 0;
  };
  struct ProfileSaved {
    User user;
  };
  struct AccountSwitched {};
  struct SendFailed {
    std::string text;
    std::string error;
  };
  struct SessionRejected {};
  struct EmailVerified {
    User user;
  };
  struct VerifyFailed {
    std::string error;
  };
  struct CodeSent {
    bool quiet = false;
  };
  struct InvitePreview {
    std::string code;
    nlohmann::json server;  // null when the answer had none
  };
  struct FriendInvited {
    std::expected<Dm, std::string> result;
    std::int64_t group_id = 0;
    std::int64_t user_id = 0;
  };
  struct UpdateCheckDone {
    std::optional<std::string> error;  // absent: already the newest
  };

  using Payload =
      std::variant<CallHelperStarted, CallHelperFailed, CallStateChanged, CallHelperReady, DevicesListed,
                   CountryKnown, SignedIn, SignInFailed, SignedOut, LiveStatus, LiveEvent, MessagesLoaded,
                   Notice, ServerAdded, DmOpened, UsersFound, DialogError, UpdateReady, ActionDone,
                   ActionFailed, FilesPicked, UploadFinished, UploadProgress, PictureUploaded, ProfileSaved,
                   AccountSwitched, SendFailed, SessionRejected, EmailVerified, VerifyFailed, CodeSent,
                   InvitePreview, FriendInvited, UpdateCheckDone>;

  template <class T>
  requires std::is_constructible_v<Payload, T&&> &&
      (!std::is_same_v<std::remove_cvref_t<T>, AppEvent>)AppEvent(T&& kind)
      : payload(std::forward<T>(kind)) {}

  std::size_t tag() const { return payload.index(); }

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(payload);
  }

  Payload payload;
};

template <class T>
inline constexpr std::size_t kAppEventTag = [] {
  std::size_t tag = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((std::is_same_v<T, std::variant_alternative_t<I, AppEvent::Payload>> ? (tag = I, true) : false) ||
           ...);
  }
  (std::make_index_sequence<std::variant_size_v<AppEvent::Payload>>{});
  return tag;
}();

static_assert(std::variant_size_v<AppEvent::Payload> == 34);
static_assert(kAppEventTag<AppEvent::ServerAdded> == 13);
static_assert(kAppEventTag<AppEvent::UpdateCheckDone> == 33);

using EventSender = Sender<AppEvent>;
using EventReceiver = Receiver<AppEvent>;

}  // namespace svc

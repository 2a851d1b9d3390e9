#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "service/records.hpp"

namespace ui {

// What a confirmation dialog's confirm button runs. The kinds have no member initialisers, so
// that the variant can be default-built inside this struct; `Kind{}` is DeleteMessage with id 0.
struct ConfirmAction {
  struct DeleteMessage {
    std::int64_t message;
  };
  struct DeleteChannel {
    std::int64_t channel;
  };
  struct DeleteGroup {
    std::int64_t group;
  };
  struct LeaveGroup {
    std::int64_t group;
  };
  struct RemoveMember {
    bool ban;
    std::int64_t group;
    std::int64_t user;
  };
  using Kind = std::variant<DeleteMessage, DeleteChannel, DeleteGroup, LeaveGroup, RemoveMember>;
  Kind kind;
};

// The open modal dialog with the form state the application writes into it. The dialogs
// themselves add their own fields; the order of the kinds is fixed.
struct Dialog {
  struct AddGroup {
    std::string error;
    bool busy = false;
  };
  struct NewMessage {
    std::vector<svc::User> found;
    std::string found_query;  // the search text `found` belongs to
    std::string error;
  };
  struct Settings {
    std::string error;
    bool busy = false;
    std::string picture_url;                 // what the picture block shows
    std::optional<std::string> new_picture;  // uploaded file id, saved with the profile
  };
  struct GroupSettings {
    std::int64_t group_id = 0;
    std::string error;
    std::string picture_url;
    std::optional<std::string> new_picture;
  };
  struct Invite {
    std::int64_t group_id = 0;
  };
  struct CreateChannel {
    std::int64_t group_id = 0;
    std::string error;
  };
  struct RenameChannel {
    std::int64_t channel_id = 0;
    std::string error;
  };
  struct ChannelTopic {
    std::int64_t channel_id = 0;
    std::string error;
  };
  struct Confirm {
    std::string title;
    std::string text;
    std::string button;
    ConfirmAction action;
  };
  struct PictureViewer {
    std::string source;
    std::string title;
  };
  struct Invitation {
    std::string code;
    std::string group_name;
    std::int64_t group_id = 0;
    std::int64_t color = 0;
    std::int64_t members = 0;
    bool call = false;
    bool busy = false;
  };
  struct CheckEmail {};

  using Kind = std::variant<AddGroup, NewMessage, Settings, GroupSettings, Invite, CreateChannel,
                            RenameChannel, ChannelTopic, Confirm, PictureViewer, Invitation, CheckEmail>;

  template <class T>
  requires std::is_constructible_v<Kind, T&&> &&
      (!std::is_same_v<std::remove_cvref_t<T>, Dialog>)Dialog(T&& kind)
      : kind(std::forward<T>(kind)) {}

  template <class T>
  T* as() {
    return std::get_if<T>(&kind);
  }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&kind);
  }

  Kind kind;
};

static_assert(std::variant_size_v<Dialog::Kind> == 12);

// The open dialog's form of kind T, or null when another dialog or none is open.
template <class T>
T* open_dialog_as(std::optional<Dialog>& dialog) {
  return dialog ? dialog->as<T>() : nullptr;
}

}  // namespace ui

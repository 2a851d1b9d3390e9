#pragma once

// The open modal dialog (`ChatApp::dialog`) with the form state of each kind. Openers store a
// fresh value; the dialog host draws it every frame and closing clears it. A dialog keeps only
// ids of the groups and channels it concerns and looks them up again every frame.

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

// The settings dialog's form, made from the signed-in user when the dialog opens.
struct SettingsForm {
  std::string name;
  std::string handle;  // without "@"
  std::string error;
  std::string email;
  std::string password;
  std::optional<std::string> picture_shown;   // the address the picture block shows
  std::optional<std::string> avatar_to_save;  // sent with the next save; empty removes it
  std::int64_t color = 0;
  bool busy = false;
  bool create_account = true;
  bool keep_guest = true;
  std::uint8_t tab = 0;  // 0 profile, 1 account, 2 notifications
};

struct Dialog {
  struct AddGroup {
    std::string name;  // the Create tab
    std::string code;  // the Join tab: an invite number or link
    std::string error;
    std::uint8_t tab = 0;  // 0 create, 1 join
    bool busy = false;
    bool call_group = false;
  };
  struct NewMessage {
    std::string query;
    std::vector<svc::User> found;
    std::string found_for;  // the query `found` answers
    std::string error;
  };
  struct Settings {
    SettingsForm form;
  };
  struct GroupSettings {
    std::string name;
    std::string error;
    std::optional<std::string> icon_shown;
    std::optional<std::string> icon_to_save;  // empty removes the icon
    std::int64_t group = 0;
    std::int64_t color = 0;
    // The icon the save on its way carries: once that save succeeds it is no longer pending.
    std::optional<std::string> icon_sending;
  };
  struct Invite {
    std::int64_t group = 0;
  };
  struct CreateChannel {
    std::string name;
    std::string error;
    std::int64_t group = 0;
    bool voice = false;
  };
  struct RenameChannel {
    std::string text;
    std::string error;
    std::int64_t channel = 0;
  };
  struct ChannelTopic {
    std::string text;
    std::string error;
    std::int64_t channel = 0;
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
    std::string name;
    std::int64_t group = 0;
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
static_assert(std::variant_size_v<ConfirmAction::Kind> == 5);

// The open dialog's form of kind T, or null when another dialog or none is open.
template <class T>
T* open_dialog_as(std::optional<Dialog>& dialog) {
  return dialog ? dialog->as<T>() : nullptr;
}

}  // namespace ui

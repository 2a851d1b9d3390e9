#pragma once

// What the message list and its rows ask the conversation pane to do. The list appends them
// while it draws; the pane carries them out, in order, once the list is done.

#include <cstdint>
#include <string>
#include <variant>

#include "service/records.hpp"
#include "toolkit/geometry.hpp"

namespace chat {

namespace pane_request {
struct React {
  std::string emoji;
  std::int64_t message_id = 0;
  bool add = true;  // false: remove
};
struct OpenLink {
  std::string link;
};
struct LoadOlder {};
struct Reply {
  svc::Message message;
};
struct Edit {
  svc::Message message;
};
struct Copy {
  std::string text;
};
struct Delete {
  std::int64_t message_id = 0;
  bool skip_confirmation = false;  // Shift was held
};
struct ReactPicker {
  std::int64_t message_id = 0;
  tk::Vec2 anchor;
};
struct MessageMenu {
  svc::Message message;
  tk::Vec2 anchor;
};
struct UserCard {
  std::int64_t user_id = 0;
  tk::Vec2 anchor;
};
struct JumpTo {
  std::int64_t message_id = 0;
};
struct RevealSpoiler {
  std::int64_t message_id = 0;
};
struct ViewPicture {
  std::string address;
  std::string file_name;
};
struct SaveEdit {};
struct CancelEdit {};
}  // namespace pane_request

using PaneRequest = std::variant<pane_request::React, pane_request::OpenLink, pane_request::LoadOlder,
                                 pane_request::Reply, pane_request::Edit, pane_request::Copy,
                                 pane_request::Delete, pane_request::ReactPicker, pane_request::MessageMenu,
                                 pane_request::UserCard, pane_request::JumpTo, pane_request::RevealSpoiler,
                                 pane_request::ViewPicture, pane_request::SaveEdit, pane_request::CancelEdit>;

}  // namespace chat

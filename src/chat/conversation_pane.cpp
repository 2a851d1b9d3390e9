/*
 * Lays out one conversation for a frame and carries out what its rows ask for. The header goes at
 * the top and the composer at the bottom; the composer's returned top edge then bounds the typing
 * notice, the call area and the message list, so it has to be drawn before them. The list gets a
 * vector for its requests, which apply_pane_requests works through once everything is drawn.
 * Replies, edits and focus reach the composer through ChatApp and so show from the next frame on.
 */
#include "chat/conversation_pane.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/settings.hpp"
#include "chat/composer.hpp"
#include "i18n/translate.hpp"
#include "richtext/translated_display.hpp"
#include "service/base_url.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "toolkit/area.hpp"
#include "toolkit/context.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/scroll_area.hpp"
#include "ui/avatars.hpp"
#include "ui/icons.hpp"
#include "ui/input_queries.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_map.hpp"
#include "ui/widgets.hpp"
#include "unicode/utf8.hpp"

namespace chat {

namespace {

constexpr float kDmNameCut = 220.0f;
constexpr float kChannelNameCut = 260.0f;
constexpr float kToggleSize = 34.0f;
constexpr float kDropInset = 8.0f;
constexpr float kDropRounding = 12.0f;

std::string fill(std::string_view pattern, std::string_view value) {
  std::string text(pattern);
  // Only the first "{}" is replaced, and a pattern without one comes back unchanged. The inserted
  // value is not searched, so a name that itself contains "{}" appears as written.
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string fill_translated(std::string_view pattern, std::string_view value) {
  // The pattern is translated before the value goes in, because the finished sentence, with a name
  // in it, would not be found as a translation key.
  return fill(i18n::translate(pattern), value);
}

// Who and what the conversation in view is, resolved once per frame.
struct Conversation {
  // At most one of the two is set: the partner for a direct conversation, the channel for one of a
  // group. With an id found in neither list both stay empty, and the pane then has no header text.
  std::optional<svc::User> partner;
  std::optional<svc::Channel> channel;
};

Conversation resolve(const app::ChatApp& app, std::int64_t channel_id) {
  Conversation c;
  // Stands for "no own id" before my record is there.
  const std::int64_t my_id = app.me ? app.me->id : 0;
  for (const auto& dm : app.dms) {
    if (dm.id != channel_id) continue;
    // Starts as me and is replaced by the first other id: users {5, 9} seen by 5 give 9, while {5}
    // alone leaves 5.
    std::int64_t partner = my_id;
    for (const auto id : dm.users) {
      if (id != my_id) {
        partner = id;
        break;
      }
    }
    // A conversation with only myself shows me, also before my own record is among the users.
    c.partner =
        partner == my_id && app.me && !app.users.contains(my_id) ? *app.me : app.user_display(partner);
    return c;
  }
  for (const auto& server : app.servers) {
    for (const auto& ch : server.channels) {
      if (ch.id == channel_id) {
        c.channel = ch;
        return c;
      }
    }
  }
  return c;
}

// A call running in another conversation does not count, so this one keeps its "Call" button and
// gets no call area.
bool call_here(const app::ChatApp& app, std::int64_t channel_id) {
  return app.call_session && app.call_session->channel_id == channel_id;
}

// The partner's name and handle as one click area that opens their card; "Call" or the
// leave button at the right. Returns the composer's hint.
std::string dm_header(app::ChatApp& app, tk::Ui& ui, const tk::Rect& pane, std::int64_t channel_id,
                      const svc::User& partner, const theme::Palette& p) {
  auto& fonts = ui.ctx().fonts();
  const auto& painter = ui.painter();
  const float left = pane.min.x, right = pane.max.x, cy = pane.min.y + kPaneHeaderHeight / 2;
  const auto name =
      ui::translated_truncated_galley(fonts, partner.name, theme::font_medium(15.5f), p.text, kDmNameCut);
  const auto handle = ui::translated_galley_string(fonts, fill("@{}", partner.handle),
                                                   tk::FontId::proportional(13.5f), p.text_faint);
  // The name starts 39 into the area, after the avatar, with 8 between name and handle and 10
  // behind. A name 80 wide and a handle 60 wide give 197.
  const tk::Rect title =
      tk::Rect::from_min_size({left + 10, cy - 17}, {39 + name->size().x + 8 + handle->size().x + 10, 34});
  // Registered before anything is painted, because the background and the ring of the presence dot
  // depend on whether the pointer is over it.
  const tk::Response area = ui::clickable_area(ui, title, "dm-title");
  if (area.hovered) painter.rect_filled(title, ui::kButtonRounding, p.button);
  const tk::Rect avatar = tk::Rect::from_center_size({left + 28, cy}, {24, 24});
  ui::paint_avatar(fonts, painter, avatar.center().x, avatar.center().y, 24, partner);
  // A partner whose online state is not known is shown as offline.
  ui::paint_presence_dot(painter, avatar, partner.online.value_or(false), p,
                         area.hovered ? p.button : p.card);
  painter.galley({left + 49, cy - name->size().y / 2}, name, p.text);
  painter.galley({left + 49 + name->size().x + 8, cy - handle->size().y / 2}, handle, p.text_faint);
  // The card opens 6 below the title area, which ends at cy + 17.
  if (area.clicked()) app.popup = ui::Popup{ui::Popup::UserCard{partner.id}, left + 10, cy + 23};

  const tk::Rect header({left, pane.min.y}, {right, pane.min.y + kPaneHeaderHeight});
  if (call_here(app, channel_id)) {
    if (app.leave_call_button(ui, header)) app.end_call();
  } else {
    const auto label = ui::translated_galley(fonts, "Call", tk::FontId::proportional(14), p.text);
    // The 50 besides the label are 13 before the icon, 16 for the icon, 8 between icon and label
    // and 13 after the label.
    const tk::Rect button({right - 10 - (label->size().x + 50), cy - 18}, {right - 10, cy + 18});
    const tk::Response call = richtext::hover_translated(ui::clickable_area(ui, button, "dm-call"), "Call");
    painter.rect_filled(button, ui::kButtonRounding, call.hovered ? p.hover : p.button);
    ui::paint_outline_rect(painter, button, ui::kButtonRounding, p.border);
    ui::paint_icon(painter, ui::Icon::Phone, tk::Rect::from_min_size({button.min.x + 13, cy - 8}, {16, 16}),
                   p.text, 1.4f);
    painter.galley({button.min.x + 37, cy - label->size().y / 2}, label, p.text);
    if (call.clicked()) app.join_call(channel_id);
  }
  return fill_translated("Message @{}", partner.name);
}

std::string channel_header(app::ChatApp& app, tk::Ui& ui, const tk::Rect& pane, const svc::Channel& channel,
                           const theme::Palette& p) {
  auto& fonts = ui.ctx().fonts();
  const auto& painter = ui.painter();
  const float left = pane.min.x, right = pane.max.x, cy = pane.min.y + kPaneHeaderHeight / 2;
  ui::paint_icon(painter, ui::Icon::Hash, tk::Rect::from_min_size({left + 16, cy - 9}, {18, 18}),
                 p.text_faint, 1.5f);
  const auto name = ui::translated_truncated_galley(fonts, channel.name, theme::font_medium(15.5f), p.text,
                                                    kChannelNameCut);
  painter.galley({left + 43, cy - name->size().y / 2}, name, p.text);

  const tk::Rect toggle = tk::Rect::from_center_size({right - 27, cy}, {kToggleSize, kToggleSize});
  // Painted before the button, so the open state lies beneath the icon. A click further down
  // changes it for the next frame.
  if (app.show_members) painter.rect_filled(toggle, ui::kButtonRounding, p.hover);
  const tk::Response clicked = richtext::hover_translated(
      ui::icon_button(ui, toggle, "members-toggle", ui::Icon::People, app.show_members ? p.text : p.text_dim,
                      p.button, ui::kButtonRounding, 17),
      "Members");
  if (clicked.clicked()) {
    app.show_members = !app.show_members;
    // Written on the click itself and not on each frame, so the choice is stored once per change.
    app::write_setting("members", app.show_members ? "1" : "0");
  }

  if (!channel.topic.empty()) {
    const float line_x = left + 43 + name->size().x + 12;
    painter.line_segment({line_x, cy - 9}, {line_x, cy + 9}, tk::Stroke{1.0f, p.border});
    // The topic starts 10 after the line, so taking off 24 leaves 14 before the toggle. In a
    // narrow pane the width does not go below 40.
    const float cut = std::max(toggle.min.x - line_x - 24, 40.0f);
    const auto topic = ui::translated_truncated_galley(fonts, channel.topic, tk::FontId::proportional(13.5f),
                                                       p.text_faint, cut);
    painter.galley({line_x + 10, cy - topic->size().y / 2}, topic, p.text_faint);
  }
  return fill_translated("Message #{}", channel.name);
}

void typing_notice(app::ChatApp& app, tk::Ui& ui, const tk::Rect& pane, std::int64_t channel_id,
                   float composer_top, const theme::Palette& p) {
  // A channel without an entry has nobody typing and needs neither text nor a repaint.
  const auto it = app.typing.find(channel_id);
  if (it == app.typing.end()) return;
  const auto now = app.steady_now();
  std::vector<std::string> names;
  std::optional<std::chrono::steady_clock::time_point> earliest;
  for (const auto& [user_id, expiry] : it->second) {
    // Expired entries are skipped here and not erased; the map is left as it is.
    if (expiry <= now) continue;
    names.push_back(app.user_display(user_id).name);
    if (!earliest || expiry < *earliest) earliest = expiry;
  }
  // One repaint when the first of them runs out, so the notice goes without any input.
  if (earliest) ui.ctx().request_repaint_after(*earliest - now);
  const std::string text = typing_text(names);
  // Covers the case where every entry has run out, so no dots are drawn without a name beside
  // them.
  if (text.empty()) return;
  const float y = composer_top - kTypingBand / 2;
  const float left = pane.min.x;
  for (const float x : {left + 20, left + 27, left + 34})
    ui.painter().circle_filled({x, y}, 2.4f, p.text_dim);
  // 42 at the left for the dots and 20 at the right make up the 62.
  const auto galley = ui::visual_truncated_galley(ui.ctx().fonts(), text, tk::FontId::proportional(13),
                                                  p.text_dim, pane.width() - 62);
  ui.painter().galley({left + 42, y - galley->size().y / 2}, galley, p.text_dim);
}

tk::Color32 drop_fill(const theme::Palette& p) {
  // A byte of 200 becomes 170. The factor 0.85 is also the cover's opacity, since 0.85 of 255
  // rounds to the 217 given as alpha.
  auto dark = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(c * 0.85), 0L, 255L));
  };
  // Taken as premultiplied bytes, like the palette it comes from: multiplying by the alpha again
  // would darken the light theme's cover.
  return tk::Color32::from_rgba_premultiplied(dark(p.card.r()), dark(p.card.g()), dark(p.card.b()), 217);
}

// Null both when the channel has no loaded messages and when the id is not among them. The pointer
// refers into app.messages and holds only until that list changes.
const svc::Message* loaded_message(const app::ChatApp& app, std::int64_t channel_id,
                                   std::int64_t message_id) {
  const auto it = app.messages.find(channel_id);
  if (it == app.messages.end()) return nullptr;
  for (const auto& m : it->second) {
    if (m.id == message_id) return &m;
  }
  return nullptr;
}

// The same path serves deleting and editing; the request method tells them apart.
std::string message_path(std::int64_t id) {
  return fmt::format("/api/messages/{}", id);
}

}  // namespace

void drop_overlay(tk::Ui& ui, const tk::Rect& pane, const theme::Palette& p) {
  const tk::Rect r = pane.shrink(kDropInset);
  ui.painter().rect_filled(r, kDropRounding, drop_fill(p));
  ui::note_area(ui.ctx(), "drop-cover", r);
  // Drawn after the fill, which would otherwise cover the inner half of the line.
  ui.painter().rect_stroke(r, kDropRounding, tk::Stroke{2.0f, p.border_strong});
  richtext::layout_translated(ui.painter(), ui.ctx().fonts(), r.center(), tk::Align2::center_center(),
                              "Drop files to upload", theme::font_regular(18), p.text);
}

// Takes the same arguments as composer() so that either can serve as the pane's composer, and like
// it returns the y above which the pane may go on drawing.
float stand_in_composer(app::ChatApp& app, tk::Ui& ui, const tk::Rect& pane, std::int64_t /*channel_id*/,
                        const std::string& hint, const std::optional<svc::User>& /*me*/) {
  const auto p = theme::Palette::of(app.dark_theme);
  const float top = pane.max.y - kStandInComposerHeight;
  const tk::Rect box({pane.min.x + 16, top + 8}, {pane.max.x - 16, pane.max.y - 16});
  ui.painter().rect(box, ui::kButtonRounding, p.card, tk::Stroke{1.0f, p.border});
  const auto galley = ui::visual_truncated_galley(ui.ctx().fonts(), hint, tk::FontId::proportional(14),
                                                  p.text_faint, box.width() - 32);
  ui.painter().galley({box.min.x + 16, box.center().y - galley->size().y / 2}, galley, p.text_faint);
  // The top of the whole strip, 8 above the visible box.
  return top;
}

ComposerDrawer default_composer() {
  return composer;
}

std::string typing_text(const std::vector<std::string>& names) {
  // The empty text is the caller's sign to draw nothing.
  if (names.empty()) return {};
  if (names.size() == 1) return fill_translated("{} is typing…", names[0]);
  if (names.size() <= 3) {
    std::string joined;
    // The separator goes before every name but the first, so "A" and "B" give "A, B". From four
    // names on the list is replaced by a general phrase, which keeps the line short.
    for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return fill_translated("{} are typing…", joined);
  }
  return i18n::translate("Several people are typing…");
}

float call_area_height(float available) {
  // Takes 60 % of the height but at least 220, while leaving 80 for the messages. 600 gives 360;
  // 250 gives 170, because 220 would leave less than 80. The outer bound comes last, so
  // kMinCallArea holds even where the messages then get less.
  return std::max(std::min(available - 80, std::max(0.6f * available, 220.0f)), kMinCallArea);
}

std::optional<std::string> invite_code_from_link(std::string_view link, std::string_view base_url) {
  const auto rest_after = [&](std::string_view base) -> std::optional<std::string_view> {
    // The slash is part of the prefix, so the base address is expected without one at its end.
    const std::string prefix = std::string(base) + "/invite/";
    if (!link.starts_with(prefix)) return std::nullopt;
    return link.substr(prefix.size());
  };
  // A link to the built-in address is accepted also when the app currently uses another one.
  auto rest = rest_after(svc::kBuiltInBaseUrl);
  if (!rest) rest = rest_after(base_url);
  if (!rest) return std::nullopt;
  std::string_view code = *rest;
  while (code.ends_with('/')) code.remove_suffix(1);
  // A link that ends right after the prefix, or has only slashes there, is no invitation.
  if (code.empty()) return std::nullopt;
  // Rejects whatever follows a code: "abc12//" gives "abc12", but "abc/def" and "abc?x=1" give
  // nothing and are treated as ordinary links. The ranges are spelled out so that the result does
  // not depend on the locale.
  const bool plain = std::ranges::all_of(code, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  if (!plain) return std::nullopt;
  return std::string(code);
}

std::optional<std::string> invite_code_from_link(std::string_view link) {
  return invite_code_from_link(link, svc::cached_base_url());
}

void apply_pane_requests(app::ChatApp& app, tk::Context& ctx, std::int64_t channel_id,
                         std::vector<PaneRequest> requests) {
  namespace pr = pane_request;
  // The vector belongs to this function, so the branches may move messages and texts out of the
  // requests. They run in the order in which they were queued.
  for (auto& request : requests) {
    // A request type without a branch here compiles and does nothing, so a new type needs its own
    // branch.
    std::visit(
        [&](auto& r) {
          using T = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<T, pr::React>) {
            app.start_set_reaction(r.message_id, r.emoji, r.add);
          } else if constexpr (std::is_same_v<T, pr::OpenLink>) {
            // Only invitations are asked about; any other link goes to the browser, never to the service.
            if (auto code = invite_code_from_link(r.link)) {
              app.start_invite_preview(std::move(*code));
            } else {
              ctx.open_url(tk::OpenUrl{r.link, true});
            }
          } else if constexpr (std::is_same_v<T, pr::LoadOlder>) {
            app.load_older_messages(channel_id);
          } else if constexpr (std::is_same_v<T, pr::Reply>) {
            // The composer has already run in this frame; it shows the reply bar and takes the
            // focus on the next one.
            app.reply_to = std::move(r.message);
            app.composer_focus = true;
          } else if constexpr (std::is_same_v<T, pr::Edit>) {
            // The content is copied into the edit, so the stored message keeps its text until a
            // save. An edit already in progress is replaced.
            app.editing = std::pair(r.message.id, r.message.content);
            app.edit_focus = true;
          } else if constexpr (std::is_same_v<T, pr::Copy>) {
            ctx.copy_text(std::move(r.text));
            app.set_flash("Message copied");
          } else if constexpr (std::is_same_v<T, pr::Delete>) {
            // Skipping sends the request at once; otherwise only the dialog opens, carrying the
            // message's id in the action it confirms.
            if (r.skip_confirmation) {
              app.start_api_action("DELETE", message_path(r.message_id), std::nullopt, std::nullopt, false);
            } else {
              app.dialog = ui::Dialog(ui::Dialog::Confirm{
                  "Delete message for everyone?",
                  "It disappears for everyone in this chat. This can't be undone. (Tip: hold Shift while "
                  "clicking delete to skip this.)",
                  "Delete for everyone", ui::ConfirmAction{ui::ConfirmAction::DeleteMessage{r.message_id}}});
            }
          } else if constexpr (std::is_same_v<T, pr::ReactPicker>) {
            app.popup = ui::Popup{ui::Popup::EmojiPicker{r.message_id}, r.anchor.x, r.anchor.y};
          } else if constexpr (std::is_same_v<T, pr::MessageMenu>) {
            app.popup = ui::Popup{ui::Popup::MessageMenu{std::move(r.message)}, r.anchor.x, r.anchor.y};
          } else if constexpr (std::is_same_v<T, pr::UserCard>) {
            app.popup = ui::Popup{ui::Popup::UserCard{r.user_id}, r.anchor.x, r.anchor.y};
          } else if constexpr (std::is_same_v<T, pr::JumpTo>) {
            // Only a message that is already loaded can be scrolled to. For others the user is
            // told what to do, and nothing is fetched here.
            if (loaded_message(app, channel_id, r.message_id)) {
              app.jump_target = r.message_id;
            } else {
              app.set_flash("That message is further up — load older messages to see it");
            }
          } else if constexpr (std::is_same_v<T, pr::RevealSpoiler>) {
            app.revealed_spoilers.insert(r.message_id);
          } else if constexpr (std::is_same_v<T, pr::ViewPicture>) {
            app.dialog = ui::Dialog(ui::Dialog::PictureViewer{std::move(r.address), std::move(r.file_name)});
          } else if constexpr (std::is_same_v<T, pr::SaveEdit>) {
            // A save without an edit in progress sends nothing and just returns the focus to the
            // composer.
            if (app.editing) {
              // Id and text are moved into locals first, since the reset on the next line destroys
              // the stored pair.
              const auto [id, text] = std::move(*app.editing);
              app.editing.reset();
              std::string content(utf8::trim_white_space(text));
              const auto* stored = loaded_message(app, channel_id, id);
              // Compared after trimming, so an edit that adds only spaces at the ends of an
              // otherwise trimmed message sends no request. When the message is no longer loaded
              // there is nothing to compare with, and the edit is sent.
              if (!stored || stored->content != content) {
                app.start_api_action("PATCH", message_path(id),
                                     nlohmann::json{{"content", std::move(content)}}, std::nullopt, false);
              }
            }
            app.composer_focus = true;
          } else if constexpr (std::is_same_v<T, pr::CancelEdit>) {
            app.editing.reset();
            app.composer_focus = true;
          }
        },
        request);
  }
}

void conversation_pane(app::ChatApp& app, tk::Ui& ui, const tk::Rect& pane, std::int64_t channel_id,
                       const PaneParts& parts) {
  const auto p = theme::Palette::of(app.dark_theme);
  const Conversation conv = resolve(app, channel_id);
  const float left = pane.min.x, right = pane.max.x, top = pane.min.y;

  // The plain hint stays for an id that resolve() finds nowhere.
  std::string hint = i18n::translate("Message");
  if (conv.partner) {
    hint = dm_header(app, ui, pane, channel_id, *conv.partner, p);
  } else if (conv.channel) {
    hint = channel_header(app, ui, pane, *conv.channel, p);
  }
  ui.painter().line_segment({left, top + kPaneHeaderHeight}, {right, top + kPaneHeaderHeight},
                            tk::Stroke{1.0f, p.card_border});

  const std::optional<svc::User> me = app.me;
  // Its height varies with the draft, the reply bar and the uploads, so the returned top edge has
  // to be known before the space above can be shared out.
  const float composer_top = parts.composer(app, ui, pane, channel_id, hint, me);
  typing_notice(app, ui, pane, channel_id, composer_top, p);

  float list_top = top + kPaneHeaderHeight + 1;
  if (call_here(app, channel_id)) {
    // What lies between the header and the typing band; the call area takes its part from this and
    // the list gets the rest.
    const float available = (composer_top - kTypingBand) - list_top;
    const tk::Rect area({left + 1, list_top}, {right - 1, list_top + call_area_height(available)});
    ui.painter().rect_filled(area, 0, p.card);
    richtext::layout_translated(ui.painter(), ui.ctx().fonts(), area.center(), tk::Align2::center_center(),
                                "Connecting…", tk::FontId::proportional(14), p.text_dim);
    // Stores the rectangle just painted as the place of the call window, updated each frame so
    // that it follows a resized pane or a growing composer.
    app.call_window_rect = app::Rect{area.min.x, area.min.y, area.max.x, area.max.y};
    ui.painter().line_segment({left, area.max.y}, {right, area.max.y}, tk::Stroke{1.0f, p.card_border});
    list_top = area.max.y + 1;
  }

  std::vector<PaneRequest> requests;
  // In a very low pane, or under a tall call area, the bottom could come out above the top; the
  // maximum turns that into an empty list.
  const tk::Rect list_rect({left + 1, list_top}, {right - 1, std::max(list_top, composer_top - kTypingBand)});
  tk::Ui region = ui.child_ui(list_rect, tk::Direction::TopDown);
  const MessageListArgs args{channel_id, conv.partner, conv.channel, me};
  // The channel id is part of the scroll area's id, so each conversation has its own scroll
  // position.
  tk::ScrollArea(tk::Id("msgs", channel_id))
      .auto_shrink(false)
      .stick_to_bottom(true)
      .show(region, [&](tk::Ui& inner) { message_list(app, inner, args, requests, parts.row); });

  // Drawn after header, composer and list so that it covers them all.
  if (ui::files_hovering(ui.ctx())) drop_overlay(ui, pane, p);
  // Dropped files are taken whatever the overlay showed: the window cannot always tell when
  // files are dragged over it.
  if (const auto dropped = ui::dropped_file_paths(ui.ctx()); !dropped.empty()) {
    app.start_uploads(std::vector<std::filesystem::path>(dropped.begin(), dropped.end()));
  }

  // Applied only now because the requests change state the rows were reading while they were
  // drawn, such as the message being edited.
  apply_pane_requests(app, ui.ctx(), channel_id, std::move(requests));
}

}  // namespace chat

/*
 * Builds the message box from the pane's bottom edge upwards and turns one frame's keys and clicks
 * into changes of ChatApp. composer() first measures the text to find the box's height, then draws
 * the reply bar, the upload tiles and the buttons. Keys with a special meaning are taken out of
 * the input before the text box runs. An accepted mention, the typing notice and the send follow
 * after it, so they work on the draft as this frame left it. The draft, reply target and uploads
 * live in ChatApp, and send() empties them together.
 */
#include "chat/composer.hpp"


#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bidi_edit/bidi_display.hpp"
#include "bidi_edit/layout/bidi_layout.hpp"
#include "chat/composer_keys.hpp"
#include "chat/mention_list.hpp"
#include "chat/message_attachments.hpp"
#include "i18n/translate.hpp"
#include "images/picture_cache.hpp"
#include "richtext/translated_display.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "toolkit/context.hpp"
#include "toolkit/scroll_area.hpp"
#include "toolkit/text_edit.hpp"
#include "ui/avatars.hpp"
#include "ui/icons.hpp"
#include "ui/input_queries.hpp"
#include "ui/text_field.hpp"
#include "ui/translated_text.hpp"
#include "ui/widget_map.hpp"
#include "ui/widgets.hpp"
#include "unicode/utf8.hpp"

namespace chat {

namespace {

constexpr float kBoxRounding = 14.0f;
// Two box margins of 14, 41 on the left (5 + 34 + 2) and 77 on the right (5 + 34 + 2 + 34 + 2)
// make 146. The text is measured at this width, so a change to a button size or gap must be
// carried over here or the lines wrap differently from the measurement.
constexpr float kTextSideRoom = 146.0f;  // the buttons and gaps beside the text box
constexpr float kButtonSize = 34.0f;
constexpr float kButtonInset = 5.0f;
constexpr float kButtonGap = 2.0f;
// Twice this is kComposerChrome (26), which leaves the text box exactly the clamped text height.
constexpr float kTextInset = 13.0f;  // above and below the text box
constexpr float kTileHeight = 48.0f;
constexpr float kTileRounding = 10.0f;
constexpr float kThumbSize = 36.0f;
constexpr std::uint32_t kThumbPictureSize = 96;
// The name starts 50 into the tile and so ends at 186 at the latest, 4 before the remove button at
// 190.
constexpr float kTileNameCut = 136.0f;
// The tile's width of 220 less 1 on each side, so the bar stays inside the outline.
constexpr float kProgressWidth = 218.0f;
constexpr auto kProgressRepaint = std::chrono::milliseconds(100);
constexpr float kFontSize = 15.0f;

// Shared by the measurement, the text box and its hint; a different font in one of them would give
// the box a height that does not fit its text.
tk::FontId text_font() {
  return tk::FontId::proportional(kFontSize);
}

tk::Color32 failed_border(const theme::Palette& p) {
  // The palette's bytes are already premultiplied; halving them gives the tint as it is meant.
  const auto half = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c / 2.0)); };
  // Alpha 128 is about half of 255, matching the halved colour bytes.
  return tk::Color32::from_rgba_premultiplied(half(p.danger.r()), half(p.danger.g()), half(p.danger.b()),
                                              128);
}

// Reads app.reply_to without a check, so it may be called only while a reply target is set.
void reply_bar(app::ChatApp& app, tk::Ui& ui, const tk::Rect& box, const theme::Palette& p) {
  auto& fonts = ui.ctx().fonts();
  const auto& painter = ui.painter();
  const float cy = box.min.y + kReplyBarHeight / 2;
  painter.line_segment({box.min.x + 1, box.min.y + kReplyBarHeight},
                       {box.max.x - 1, box.min.y + kReplyBarHeight}, tk::Stroke{1.0f, p.border});
  const auto lead = ui::translated_galley(fonts, "Replying to ", tk::FontId::proportional(13), p.text_dim);
  // Of the 44 kept free at the right, 33 go to the cancel button (centred 20 from the edge, 26
  // wide) and the rest is a gap. The floor of 10 keeps the width positive in a very narrow pane.
  const float name_room = std::max(box.width() - 14 - lead->size().x - 44, 10.0f);
  const auto name = ui::visual_truncated_galley(fonts, app.user_display(app.reply_to->author_id).name,
                                                theme::font_medium(13), p.text, name_room);
  // The lead and the name read as one phrase: in a right-to-left lead ("תשובה ל-") the name
  // follows on its left, where the reading goes on.
  const bool rtl_lead = bidi::has_rtl(i18n::translate("Replying to "));
  // With a name 60 wide, a right-to-left lead starts at 74 and the name at 14; otherwise the lead
  // starts at 14 and the name right after it.
  const float lead_x = box.min.x + 14 + (rtl_lead ? name->size().x : 0.0f);
  const float name_x = rtl_lead ? box.min.x + 14 : box.min.x + 14 + lead->size().x;
  painter.galley({lead_x, cy - lead->size().y / 2}, lead, p.text_dim);
  painter.galley({name_x, cy - name->size().y / 2}, name, p.text);
  const tk::Rect cancel = tk::Rect::from_center_size({box.max.x - 20, cy}, {26, 26});
  const tk::Response r = richtext::hover_translated(
      ui::icon_button(ui, cancel, "reply-cancel", ui::Icon::Close, p.text_dim, p.hover, 8, 13),
      "Cancel reply");
  if (r.clicked()) app.reply_to.reset();
}

// Reports a click on the remove button through `removed` and leaves the list alone, because the
// caller is still iterating over the uploads.
void upload_tile(tk::Ui& ui, const app::PendingUpload& upload, const tk::Rect& tile, const theme::Palette& p,
                 std::optional<std::uint64_t>& removed) {
  auto& fonts = ui.ctx().fonts();
  const auto& painter = ui.painter();
  painter.rect_filled(tile, kTileRounding, p.card);
  ui::paint_outline_rect(painter, tile, kTileRounding, upload.error ? failed_border(p) : p.border);

  const tk::Rect thumb = tk::Rect::from_min_size({tile.min.x + 6, tile.min.y + 6}, {kThumbSize, kThumbSize});
  painter.rect_filled(thumb, 7, p.button);
  std::optional<images::TextureHandle> picture;
  // The picture is asked for anew each frame; as long as none comes back, the document icon below
  // fills the thumbnail's place.
  if (upload.preview) picture = images::image_get_or_request(*upload.preview, kThumbPictureSize);
  if (picture) {
    ui::paint_picture_cover(painter, thumb, 7, *picture);
  } else {
    ui::paint_icon(painter, ui::Icon::Document, tk::Rect::from_center_size(thumb.center(), {18, 18}),
                   p.text_dim, 1.4f);
  }
  const auto name =
      ui::visual_truncated_galley(fonts, upload.name, tk::FontId::proportional(13), p.text, kTileNameCut);
  painter.galley({tile.min.x + 50, tile.min.y + 8}, name, p.text);
  richtext::layout_translated_string(painter, fonts, {tile.min.x + 50, tile.min.y + 28},
                                     tk::Align2::left_top(), upload_status_text(upload),
                                     tk::FontId::proportional(11.5f), p.text_faint);
  if (upload_running(upload)) {
    const float y = tile.max.y - 3;
    painter.rect_filled(tk::Rect::from_min_size({tile.min.x + 1, y}, {kProgressWidth, 2}), 0, p.border);
    // A progress of 0.5 fills 109 of the 218; the clamp keeps a value outside 0 to 1 from drawing
    // past the tile.
    const float done = std::clamp(upload.progress, 0.0f, 1.0f) * kProgressWidth;
    painter.rect_filled(tk::Rect::from_min_size({tile.min.x + 1, y}, {done, 2}), 0, p.link);
    // Without this the bar would stand still until some input caused the next frame.
    ui.ctx().request_repaint_after(kProgressRepaint);
  }
  const tk::Rect x = tk::Rect::from_min_size({tile.max.x - 30, tile.center().y - 12}, {24, 24});
  // Keyed by the upload's id and not by its place in the row, since the tiles move left when an
  // earlier one is removed.
  const tk::Response r = richtext::hover_translated(
      ui::icon_button_keyed(ui, x, "pend-x", upload.id, ui::Icon::Close, p.text_dim, p.hover, 7, 12),
      "Remove");
  if (r.clicked()) removed = upload.id;
}

// The cursor as a character index, not a byte offset. It is capped at the text's length, because
// the draft can shrink outside the text box, as when send() clears it; with no stored cursor the
// end of the text is used.
std::size_t stored_cursor(tk::Ui& ui, const std::string& text) {
  const std::size_t chars = bidi::char_offsets(text).size() - 1;
  if (const tk::TextEditState* s = tk::TextEdit::states(ui).find(composer_edit_id()); s && s->cursor)
    return std::min(s->cursor->primary.index, chars);
  return chars;
}

void put_cursor(tk::Ui& ui, std::size_t index) {
  tk::TextEditMemory& states = tk::TextEdit::states(ui);
  // Starts from the stored state where there is one, so that only the cursor is replaced and the
  // rest of the state survives.
  tk::TextEditState state = tk::TextEditState::load(states, composer_edit_id()).value_or(tk::TextEditState{});
  state.cursor = tk::CursorRange::one(tk::CCursor{index, false});
  state.store(states, composer_edit_id());
}

void send_typing_notice(app::ChatApp& app, std::int64_t channel_id) {
  const auto now = app.steady_now();
  // The first notice goes out at once. After one at 10 s, typing at 12 s or exactly 14 s sends
  // nothing, and the next change after that does. The time is shared by all conversations, so
  // switching to another one does not restart the spacing.
  if (app.last_typing_sent && now - *app.last_typing_sent <= kTypingInterval) return;
  // The spacing holds also while no live session runs; a lost notice is not worth a retry.
  app.last_typing_sent = now;
  if (app.live_commands) (void)app.live_commands->send(typing_command(channel_id));
}

void send(app::ChatApp& app, tk::Ui& ui) {
  // One running upload holds back the whole message; draft, reply target and uploads stay as they
  // are for another try.
  if (std::ranges::any_of(app.pending_uploads, upload_running)) {
    app.set_flash("Wait for the files to finish uploading");
    return;
  }
  std::string text(utf8::trim_white_space(app.draft));
  nlohmann::json attachments = nlohmann::json::array();
  for (const auto& u : app.pending_uploads) {
    // A failed upload has no id to send. It is left out here and disappears with the others when
    // the list is cleared below.
    if (u.uploaded) attachments.push_back(u.uploaded->id);
  }
  if (app.open_channel && !(text.empty() && attachments.empty())) {
    const std::int64_t channel_id = *app.open_channel;
    // Takes the reply target out in one step: the bar is gone from the next frame on, while the id
    // is still at hand for the body.
    const std::optional<svc::Message> reply = std::exchange(app.reply_to, std::nullopt);
    app.draft.clear();
    app.pending_uploads.clear();
    app.unread_marker.erase(channel_id);
    nlohmann::json body = nlohmann::json::object();
    // Copied, not moved, because the text itself is handed to start_send_message as well.
    body["content"] = text;
    body["attachments"] = std::move(attachments);
    body["reply_to"] = reply ? nlohmann::json(reply->id) : nlohmann::json(nullptr);
    app.start_send_message(channel_id, std::move(text), std::move(body));
  }
  // Reached also when nothing was sent for want of an open channel; the one case that skips it is
  // the running upload above. The focus request brings the keyboard back after a click on the send
  // button.
  app.scroll_to_bottom = true;
  ui.memory().request_focus(composer_edit_id());
}

}  // namespace

tk::Id composer_edit_id() {
  return ui::WidgetKey(kComposerKey).id();
}

// An upload ends with either a result or an error; as long as it has neither it counts as running,
// whatever its progress says.
bool upload_running(const app::PendingUpload& upload) {
  return !upload.uploaded && !upload.error;
}

std::string upload_status_text(const app::PendingUpload& upload) {
  // The error is tested first, so it wins should both be set. A progress of 0.456 reads "46%", and
  // 0.996 already reads "100%" though the upload is still running.
  if (upload.error) return "failed";
  if (upload.uploaded) return format_file_size(static_cast<std::int64_t>(upload.size));
  return fmt::format("{}%", std::lround(std::clamp(upload.progress, 0.0f, 1.0f) * 100.0f));
}

bool send_possible(const app::ChatApp& app) {
  // One finished upload is enough even while another is running; send() then refuses with its
  // message instead of the button doing nothing.
  return !utf8::trim_white_space(app.draft).empty() ||
         std::ranges::any_of(app.pending_uploads,
                             [](const app::PendingUpload& u) { return u.uploaded.has_value(); });
}

const svc::Message* newest_own_message(const app::ChatApp& app, std::int64_t channel_id) {
  if (!app.me) return nullptr;
  const auto it = app.messages.find(channel_id);
  if (it == app.messages.end()) return nullptr;
  // Walks from the back, so the list must be ordered oldest first. The returned pointer refers
  // into app.messages and must not be kept across a change of that list.
  for (auto m = it->second.rbegin(); m != it->second.rend(); ++m) {
    if (m->author_id == app.me->id && (m->kind.empty() || m->kind == "default") && !m->content.empty())
      return &*m;
  }
  return nullptr;
}

std::string typing_command(std::int64_t channel_id) {
  // The JSON object keeps its keys sorted, so channel 7 gives {"channel":7,"t":"typing"}.
  return nlohmann::json{{"channel", channel_id}, {"t", "typing"}}.dump();
}

float composer(app::ChatApp& app, tk::Ui& ui, const tk::Rect& pane, std::int64_t channel_id,
               const std::string& hint, const std::optional<svc::User>& /*me*/) {
  const auto p = theme::Palette::of(app.dark_theme);
  auto& fonts = ui.ctx().fonts();
  const auto& painter = ui.painter();
  const tk::Id edit_id = composer_edit_id();

  // The box grows with the text up to a limit; the text box scrolls beyond it.
  const auto measured = ui::translated_bidi_galley(fonts, app.draft.empty() ? hint : app.draft, text_font(),
                                                   p.text, pane.width() - kTextSideRoom);
  const float h = std::clamp(measured->size().y, kComposerMinTextHeight, kComposerMaxTextHeight);
  const float r = app.reply_to ? kReplyBarHeight : 0.0f;
  const float u = app.pending_uploads.empty() ? 0.0f : kUploadRowHeight;
  // With a reply bar, no uploads and text 42 high, the box is 34 + 42 + 26 = 102 high and its top
  // lies 116 above the pane's bottom. The bottom edge stays put while the box grows.
  const tk::Rect box(
      {pane.min.x + kComposerMargin, pane.max.y - kComposerMargin - (r + u + h + kComposerChrome)},
      {pane.max.x - kComposerMargin, pane.max.y - kComposerMargin});
  painter.rect_filled(box, kBoxRounding, p.button);
  ui::paint_outline_rect(painter, box, kBoxRounding, p.border);

  if (app.reply_to) reply_bar(app, ui, box, p);

  if (!app.pending_uploads.empty()) {
    // The removal waits until the loop is over; erasing inside it would invalidate the iteration.
    std::optional<std::uint64_t> removed;
    float x = box.min.x + 8;
    for (const auto& upload : app.pending_uploads) {
      // Tiles of 48 with 8 above and below fill the upload row of 64.
      upload_tile(ui, upload,
                  tk::Rect::from_min_size({x, box.min.y + r + 8}, {kUploadTileWidth, kTileHeight}), p,
                  removed);
      x += kUploadTileStep;
    }
    if (removed) app.remove_pending_upload_by_id(*removed);
  }

  const float row_top = box.max.y - 39;
  const tk::Rect attach =
      tk::Rect::from_min_size({box.min.x + kButtonInset, row_top}, {kButtonSize, kButtonSize});
  const tk::Rect send_button =
      tk::Rect::from_min_size({box.max.x - kButtonInset - kButtonSize, row_top}, {kButtonSize, kButtonSize});
  const tk::Rect emoji = tk::Rect::from_min_size({send_button.min.x - kButtonGap - kButtonSize, row_top},
                                                 {kButtonSize, kButtonSize});
  if (richtext::hover_translated(
          ui::icon_button(ui, attach, "attach", ui::Icon::Plus, p.text_dim, p.hover, ui::kButtonRounding, 17),
          "Attach files")
          .clicked())
    app.start_file_picker(svc::PictureTarget::None, 0);
  if (richtext::hover_translated(
          ui::icon_button(ui, emoji, "emoji", ui::Icon::Smiley, p.text_dim, p.hover, ui::kButtonRounding, 17),
          "Emoji")
          .clicked())
    app.popup = ui::Popup{ui::Popup::EmojiPicker{std::nullopt}, emoji.min.x, emoji.min.y};
  // The faint colour does not disable the button; a click with nothing to send is dropped by the
  // check at the end.
  bool send_requested = richtext::hover_translated(ui::icon_button(ui, send_button, "send", ui::Icon::Send,
                                                                   send_possible(app) ? p.text : p.text_faint,
                                                                   p.hover, ui::kButtonRounding, 16),
                                                   "Send")
                            .clicked();

  // Asked for by a click elsewhere (Reply, a conversation opened): taken before the text box
  // runs, so the next key typed already lands in it.
  if (app.composer_focus && !app.dialog && !app.editing) {
    ui.memory().request_focus(edit_id);
    app.composer_focus = false;
  }

  // Keys the text box must not see, taken out before it runs.
  std::optional<MentionCandidate> accepted;
  if (ui::has_focus(ui.ctx(), edit_id)) {
    tk::InputState& input = ui.input();
    // The text box has not run yet, so draft and cursor are those of the previous frame.
    auto candidates = mention_candidates(app, channel_id, app.draft, stored_cursor(ui, app.draft));
    // A dismissed list stays away as long as the draft is the very text it was dismissed for; the
    // first change brings it back.
    if (app.mention_dismissed && *app.mention_dismissed == app.draft) {
      candidates.clear();
    } else {
      app.mention_dismissed.reset();
    }
    if (!candidates.empty()) {
      // Takes arrows, Enter and Escape as well, so with the list open a plain Enter does not send
      // and Escape does not drop the reply target below.
      const MentionKeys keys = mention_keys(input);
      // Tab stays with the text box while the list is open, also after an Enter took the accept.
      consume_key_without_command(input, tk::Key::Tab);
      accepted = mention_list(app, ui, box, candidates, keys, edit_id);
    } else {
      app.mention_index = 0;
    }
    if (!accepted) {
      // Enter with Shift stays in the input for the text box.
      if (take_plain_enter(input)) send_requested = true;
      // The order of the test matters: in a draft with text the key is not consumed and still
      // moves the cursor.
      if (app.draft.empty() && consume_arrow_up(input)) {
        if (const svc::Message* own = newest_own_message(app, channel_id)) {
          app.editing = std::pair(own->id, own->content);
          app.edit_focus = true;
        }
      }
    }
    if (app.reply_to && consume_escape(input)) app.reply_to.reset();
  } else {
    app.mention_index = 0;
  }

  // Taken after the key handling and before the text box, so both typed text and an inserted
  // mention count as a change.
  const std::string before = app.draft;
  const tk::Rect text_rect({attach.max.x + kButtonGap, box.min.y + r + u + kTextInset},
                           {emoji.min.x - kButtonGap, box.max.y - kTextInset});
  ui::swap_arrows_if_rtl(ui, edit_id, app.draft);
  tk::Ui area = ui.child_ui(text_rect, tk::Direction::TopDown);
  area.set_clip_rect(text_rect.intersect(ui.clip_rect()));
  tk::TextEditOutput out;
  tk::ScrollArea(tk::Id("composer-scroll"))
      .max_height(text_rect.height())
      .auto_shrink(false)
      .stick_to_bottom(true)
      .show(area, [&](tk::Ui& inner) {
        out = tk::TextEdit::multiline(app.draft)
                  .id(edit_id)
                  .font(text_font())
                  .text_color(p.text)
                  .desired_width(text_rect.width())
                  .desired_rows(1)
                  .char_limit(kComposerCharLimit)
                  .margin({0, 0})
                  .frame(false)
                  .hint_text(ui::translated_visual_text(hint))
                  .hint_font(text_font())
                  .hint_color(p.text_faint)
                  .layouter(bidi::bidi_composer_layouter(p.text, text_rect.width()))
                  .show(inner);
      });
  ui::note_widget(ui.ctx(), ui::WidgetKey(kComposerKey), out.response);
  ui::place_cursor_at_click_rtl(ui, edit_id, app.draft, out);

  if (accepted) {
    // Both branches yield a temporary string, which the reference keeps alive to the end of the
    // block.
    const std::string& key = accepted->person ? accepted->key : std::string(kEveryoneKey);
    // The cursor is read again because the text box has just run and may have moved it. When no
    // insertion comes back, draft and cursor stay as they are.
    if (auto done = insert_mention(app.draft, stored_cursor(ui, app.draft), key)) {
      app.draft = std::move(done->draft);
      put_cursor(ui, done->cursor);
    }
    app.mention_index = 0;
  }

  // Emptying the draft is not announced as typing.
  if (app.draft != before && !app.draft.empty()) send_typing_notice(app, channel_id);

  // Comes last so that characters typed in the same frame are part of the message. A frame that
  // accepts a mention does not send.
  if (send_requested && !accepted && send_possible(app)) send(app, ui);
  return box.min.y;
}

}  // namespace chat

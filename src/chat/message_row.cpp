/*
 * Measures and draws one chat message as a row, then reports clicks on it as pane requests instead
 * of acting on them. The height is summed first, from the edit box or cached text layout, the
 * reply line, attachments and reactions; that space is allocated, and a row outside the clip
 * rectangle stops there. The painting then walks down the row with a running y that has to advance
 * by the same amounts as the sum. Text layouts live in the app's cache under the message id and
 * are checked by a hash of what shapes them. The edit box, the hover bar and the picture cache
 * come in through slots, so a caller can replace them.
 */
#include "chat/message_row.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bidi_edit/bidi_display.hpp"
#include "chat/hover_bar.hpp"
#include "chat/inline_edit.hpp"
#include "chat/message_attachments.hpp"
#include "chat/message_time.hpp"
#include "chat/reactions.hpp"
#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"
#include "images/picture_cache.hpp"
#include "richtext/translated_display.hpp"
#include "service/mentions.hpp"
#include "theme/fonts.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/siphash.hpp"
#include "ui/avatars.hpp"
#include "ui/input_queries.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"
#include "unicode/utf8.hpp"

namespace chat {

namespace {

constexpr float kEditTextInset = 24.0f;
constexpr float kEditMinLine = 21.0f;
constexpr float kEditChrome = 42.0f;

// All four edges count as inside, so a pointer exactly on the right or bottom edge of the bar
// still belongs to it.
bool contains_inclusive(const tk::Rect& r, tk::Vec2 p) {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

// The message's laid-out text from the cache, laid out again when what shapes it changed.
std::shared_ptr<const richtext::RichTextLayout> cached_rich_text(app::ChatApp& app, tk::Ui& ui,
                                                                 const RowArgs& args, float wrap,
                                                                 const theme::Palette& p) {
  const svc::Message& m = args.message;
  // One flag covers the whole message, so revealing a spoiler changes the hash and the text is
  // prepared and laid out anew.
  const bool revealed = app.revealed_spoilers.contains(m.id);
  const RichTextShape shape{wrap,
                            revealed,
                            p.is_dark,
                            static_cast<std::uint64_t>(args.mentions.known_people()),
                            i18n::ui_is_hebrew(),
                            ui::current_pixels_per_point(ui.ctx())};
  const std::uint64_t hash = rich_text_hash(m.content, shape);
  // A message met for the first time gets an empty entry here; its null layout sends it to the
  // layout step below.
  auto& entry = app.rich_text_cache[m.id];
  // Noted on cache hits as well as misses, so the list names each message whose text was asked
  // for, not just those laid out.
  app.rich_text_used.push_back(m.id);
  if (entry.layout && entry.hash != hash && entry.layout->same_from_width &&
      wrap >= *entry.layout->same_from_width) {
    // A window edge dragged: nothing wrapped and everything still fits, so when nothing else
    // changed the layout is the one a new layout would give.
    RichTextShape before = shape;
    // The old width is put into the new shape. If that gives the stored hash, the width is the
    // only difference. For example, text laid out at 500 with same_from_width 320 and now wrapped
    // at 480 keeps its layout; at 300 it would not get this far.
    before.wrap_width = entry.wrap_width;
    if (rich_text_hash(m.content, before) == entry.hash) {
      // Hash and width are moved on together; the next comparison rebuilds the old shape from
      // wrap_width and would fail if the two disagreed.
      entry.hash = hash;
      entry.wrap_width = wrap;
    }
  }
  if (!entry.layout || entry.hash != hash) {
    // The markup is parsed again only when more than the width changed.
    RichTextShape unwrapped = shape;
    // Width and pixel density matter to the layout but not to the parsed markup, so both are
    // zeroed to give a key that survives a resize or a zoom.
    unwrapped.wrap_width = 0.0f;
    unwrapped.pixels_per_point = 0.0f;
    const std::uint64_t prepared_hash = rich_text_hash(m.content, unwrapped);
    std::shared_ptr<const richtext::PreparedRichText> prepared;
    if (entry.prepared && entry.prepared_hash == prepared_hash) {
      prepared = entry.prepared;
    } else {
      // The mention map is asked for only here, so a frame served from the cache doesn't cause it
      // to be built.
      prepared = std::make_shared<const richtext::PreparedRichText>(
          richtext::prepare_rich_text(m.content, p, args.mentions.map(), revealed));
    }
    entry.layout = std::make_shared<const richtext::RichTextLayout>(
        richtext::lay_out_rich_text(ui.ctx().fonts(), *prepared, wrap));
    entry.hash = hash;
    entry.wrap_width = wrap;
    // Kept only where another width lays the text out again.
    if (entry.layout->same_from_width) {
      // Any width from same_from_width up reuses the layout itself, so the parsed text is dropped
      // to save memory. A narrower width later has to parse again.
      entry.prepared.reset();
    } else {
      entry.prepared = std::move(prepared);
      entry.prepared_hash = prepared_hash;
    }
  }
  return entry.layout;
}

// The draft is measured with the wrap reduced by the text inset. An empty draft is measured as one
// space so that it still has a line's height. A galley 18 high is raised to 21, and with the 42
// around it the box takes 63.
float edit_text_height(tk::Ui& ui, const std::string& text, float wrap, const theme::Palette& p) {
  const auto g = ui::translated_bidi_galley(ui.ctx().fonts(), text.empty() ? std::string_view(" ") : text,
                                            tk::FontId::proportional(15), p.text, wrap - kEditTextInset);
  return std::max(g->size().y, kEditMinLine) + kEditChrome;
}

// An open popup makes row_hovered false for every row, so without this the hover bar would vanish
// from the message whose menu or emoji picker was just opened from it.
bool popup_keeps_bar(const app::ChatApp& app, std::int64_t id) {
  if (!app.popup) return false;
  if (const auto* menu = app.popup->as<ui::Popup::MessageMenu>()) return menu->message.id == id;
  if (const auto* picker = app.popup->as<ui::Popup::EmojiPicker>()) return picker->message_id == id;
  return false;
}

void reply_line(app::ChatApp& app, tk::Ui& ui, const svc::Message& m, float left, float xc, float w, float y0,
                const theme::Palette& p, std::vector<PaneRequest>& requests) {
  const auto& painter = ui.painter();
  auto& fonts = ui.ctx().fonts();
  const svc::Reply& reply = *m.reply;
  const float x0 = left + 34;
  const tk::Stroke stroke{1.5f, p.border_strong};
  painter.line_segment({x0, y0 + 21}, {x0, y0 + 15}, stroke);
  // Nine points trace a quarter circle of radius 6 from angle pi to 3/2 pi. With y growing
  // downwards it starts at (x0, y0 + 15), where the vertical stroke ends, and finishes at (x0 + 6,
  // y0 + 9), where the horizontal one begins.
  std::array<tk::Vec2, 9> arc;
  for (int i = 0; i <= 8; ++i) {
    const double theta = std::numbers::pi + i * std::numbers::pi / 16;
    arc[static_cast<std::size_t>(i)] = {x0 + 6 + 6 * static_cast<float>(std::cos(theta)),
                                        y0 + 15 + 6 * static_cast<float>(std::sin(theta))};
  }
  painter.path(arc, false, tk::Color32::kTransparent, stroke);
  painter.line_segment({x0 + 6, y0 + 9}, {x0 + 16, y0 + 9}, stroke);

  // Returning before the click area is made leaves a deleted original with no hover text and no
  // jump.
  if (reply.deleted) {
    richtext::layout_translated(painter, fonts, {xc, y0 + 9}, tk::Align2{0.0f, 0.5f},
                                "Original message was deleted", tk::FontId::proportional(13), p.text_faint);
    return;
  }
  const tk::Rect area({xc, y0}, {xc + w, y0 + 18});
  const auto response = ui::clickable_area_text_id(ui, area, "reply-line", static_cast<std::uint64_t>(m.id));
  const svc::User author = app.user_display(reply.author_id);
  ui::paint_avatar(fonts, painter, xc + 8, y0 + 9, 16, author);
  const auto name = ui::translated_galley_string(fonts, author.name, theme::font_medium(13), p.text);
  painter.galley({xc + 22, y0 + 9 - name->size().y / 2}, name, p.text);
  const float qx = xc + 22 + name->size().x + 6;
  const tk::Color32 quote_color = response.hovered ? p.text : p.text_dim;
  // Quoted user text is shown as written; visual_truncated_galley puts it in display order.
  const auto quote = ui::visual_truncated_galley(fonts, reply_quote_text(reply), tk::FontId::proportional(13),
                                                 quote_color, std::max(xc + w - qx, 20.0f));
  painter.galley({qx, y0 + 9 - quote->size().y / 2}, quote, quote_color);
  richtext::hover_translated(response, "Jump to the message");
  if (response.clicked()) requests.emplace_back(pane_request::JumpTo{reply.id});
}

}  // namespace

float row_wrap_width(float list_width) {
  return std::max(list_width - kRowWrapInset, kRowMinWrap);
}

// Each field that changes the layout has to be written here, or cached_rich_text would go on
// serving a stale one. The same function also makes the key for the parsed markup, from a shape
// with width and density zeroed.
std::uint64_t rich_text_hash(std::string_view content, const RichTextShape& s) {
  tk::SipHasher13 h(0, 0);
  h.write(content);
  // 0xFF never occurs in UTF-8, so it marks where the content ends and the fixed fields begin.
  h.write_u8(0xFF);
  h.write_f32(s.wrap_width);
  h.write_u8(s.revealed ? 1 : 0);
  h.write_u8(s.dark ? 1 : 0);
  h.write_u64(s.known_people);
  h.write_u8(s.hebrew ? 1 : 0);
  h.write_f32(s.pixels_per_point);
  return h.finish();
}

// Runs are half open, but a cursor just past a run's last character still counts as on it, because
// a pointer over the right half of that character can yield the index after it. For a run 5 to 9,
// index 9 hits and 10 misses; if another run starts at 9, the earlier one in the list wins. An
// empty run never matches.
const richtext::ClickRun* click_run_at(const std::vector<richtext::ClickRun>& runs, std::size_t p) {
  for (const auto& r : runs) {
    if (r.start <= p && p < r.end) return &r;
    if (p > 0 && p == r.end && p - 1 >= r.start) return &r;
  }
  return nullptr;
}

std::optional<richtext::ClickRun::Target> paint_rich_text_blocks(
    tk::Ui& ui, const richtext::RichTextLayout& text, float left, float right, float top,
    const theme::Palette& p, std::string_view key_text, std::uint64_t key_number) {
  const auto& painter = ui.painter();
  const float available = right - left;
  std::optional<richtext::ClickRun::Target> clicked;
  float y = top;
  std::uint64_t index = 0;
  for (const auto& block : text.blocks) {
    // Counted before blocks without a galley are skipped, so a block's widget id depends on its
    // place in the text alone.
    const std::uint64_t i = index++;
    y += block.top_space;
    if (!block.galley) continue;
    const float gw = block.galley->size().x, gh = block.galley->size().y;
    float tx = left, ty = y;
    if (block.kind == richtext::BlockKind::Quote) {
      painter.rect_filled(tk::Rect({left, y + 2}, {left + 3, y + gh - 2}), 2.0f, p.border_strong);
      tx = left + 13;
    } else if (block.kind == richtext::BlockKind::Code) {
      // The text has 12 on each side and 10 above and below. Text 100 wide gives a background of
      // 124, text 20 wide gives 60 instead of 44, and long lines stop at the available width. The
      // minimum of 60 is applied last, so it wins even in a narrower space.
      const tk::Rect bg({left, y}, {left + std::max(std::min(gw + 24, available), 60.0f), y + gh + 20});
      painter.rect_filled(bg, 9.0f, p.card);
      ui::paint_outline_rect(painter, bg, 9.0f, p.border);
      tx = left + 12;
      ty = y + 10;
    }
    // A right-to-left code block keeps its text at the left of its background, which is
    // anchored at the left too.
    if (block.rtl && block.kind != richtext::BlockKind::Code) tx = right - gw;
    painter.galley({tx, ty}, block.galley, p.text);

    if (!block.click_runs.empty()) {
      const tk::Rect r({tx, ty}, {tx + gw, ty + gh});
      const auto response =
          ui.interact(r, ui::WidgetKey(key_text, key_number, i).id(), tk::Sense::click_only());
      if (response.hovered) {
        if (const auto pos = ui.input().pointer().pos) {
          // The pointer is made relative to the galley's own origin, so this has to use the same
          // tx and ty the text was painted at, including any right alignment.
          const std::size_t c = block.galley->cursor_from_pos(*pos - tk::Vec2{tx, ty}).index;
          if (const auto* run = click_run_at(block.click_runs, c)) {
            response.on_hover_cursor(tk::CursorIcon::PointingHand);
            if (response.clicked()) clicked = run->target;
          }
        }
      }
    }
    y += gh;
    if (block.kind == richtext::BlockKind::Code) y += richtext::kCodeBlockPadding;
  }
  return clicked;
}

// The order of the tests matters: an overlay rules out hovering, then the bar's rectangle decides
// before the row's own. If the bar of row 7 hangs over row 6 and the pointer is on it, row 7 is
// hovered and row 6 is not, which keeps the bar from jumping away as the pointer reaches for it.
bool row_hovered(const HoverInput& in, std::int64_t id) {
  if (in.overlay_open) return false;
  const bool on_bar = in.bar_prev && in.pointer && contains_inclusive(in.bar_prev->second, *in.pointer);
  if (on_bar && in.bar_prev->first == id) return true;
  if (on_bar) return false;  // another row's bar lies over this row
  return in.pointer_over_row;
}

// "3:07 PM" becomes "3:07" to fit the narrow gutter; a time without either suffix is returned
// unchanged.
std::string gutter_time(std::string time) {
  for (std::string_view suffix : {" AM", " PM"}) {
    if (time.ends_with(suffix)) {
      time.resize(time.size() - suffix.size());
      break;
    }
  }
  return time;
}

// Text takes precedence over files, so the attachment label appears only when there is no text.
// Line breaks become blanks because the quote is drawn on a single line.
std::string reply_quote_text(const svc::Reply& reply) {
  if (reply.content.empty() && reply.files) return i18n::translate("📎 attachment");
  std::string text = reply.content;
  std::ranges::replace(text, '\n', ' ');
  return text;
}

// The colour is premultiplied, so the caller passes an alpha that agrees with k, about 255 times
// k: 0.09 goes with 23 and 0.035 with 9. An alpha that doesn't match would make the tint too
// bright or too dark.
tk::Color32 scaled_color(tk::Color32 c, double k, std::uint8_t alpha) {
  auto scale = [k](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(k * v), 0L, 255L));
  };
  return tk::Color32::from_rgba_premultiplied(scale(c.r()), scale(c.g()), scale(c.b()), alpha);
}

// The strength holds at 0.45 * 0.4 = 0.18 for the first 60 % of the flash, then falls evenly to
// zero; with a fifth of the time left it is 0.09. No value means the flash is over.
std::optional<double> jump_flash_strength(double seconds) {
  const double a = 1.0 - seconds / kJumpFlashSeconds;
  if (a <= 0) return std::nullopt;
  return 0.45 * std::min(a, 0.4);
}

const RowSlots& shipped_row_slots() {
  static const RowSlots slots{inline_edit_box, hover_bar, nullptr};
  return slots;
}

tk::Rect message_row(app::ChatApp& app, tk::Ui& ui, const RowArgs& args) {
  return message_row(app, ui, args, shipped_row_slots());
}

tk::Rect message_row(app::ChatApp& app, tk::Ui& ui, const RowArgs& args, const RowSlots& slots) {
  const svc::Message& m = args.message;
  const auto id = static_cast<std::uint64_t>(m.id);
  const auto p = theme::Palette::of(app.dark_theme);
  auto& fonts = ui.ctx().fonts();
  // A null picture slot stands for the shared cache, which is what the shipped slots use.
  images::PictureCache& pictures = slots.pictures ? *slots.pictures : images::picture_cache();
  const float X = args.left, W = args.width;
  const float xc = X + kRowContentLeft;
  const float w = row_wrap_width(W);
  const float top_margin = args.continuation ? 0.0f : kBlockTopMargin;
  const float header = args.continuation ? 0.0f : kAuthorLineHeight;

  const svc::User author = app.user_display(m.author_id);
  const bool editing = app.editing && app.editing->first == m.id;

  std::shared_ptr<const richtext::RichTextLayout> text;
  float hc = 0.0f;
  if (editing) {
    hc = edit_text_height(ui, app.editing->second, w, p);
  } else if (!m.content.empty()) {
    text = cached_rich_text(app, ui, args, w, p);
    hc = text->height;
  }
  const AttachmentLayout attachments = measure_attachments(pictures, m, w);
  const float hr = m.reactions.empty() ? 0.0f : kReactionLineHeight;
  // Each term has its counterpart in the drawing below, so a change to one needs the other. A
  // continuation with text 20 high and nothing else is 0 + 0 + 2 + 20 + 0 + 0 + 2 = 24. A reply
  // line takes the place of the upper 2.
  const float h =
      top_margin + header + (m.reply ? kReplyLineHeight : 2.0f) + hc + attachments.height + hr + 2.0f;

  const tk::Rect whole = ui.allocate_space({W, h});
  tk::Rect row = whole;
  row.min.y += top_margin;
  // The space is already allocated, so the scroll length stays right while an unseen row skips
  // painting and input.
  if (!whole.intersects(ui.clip_rect())) return row;

  const auto& painter = ui.painter();
  const auto pointer = ui.input().pointer().pos;
  const auto menu = ui.interact(row, ui::WidgetKey("msg", id).id(), tk::Sense::click_only());
  // The parts drawn inside the row (text with links, the name, the avatar, pictures, cards and
  // chips) take the pointer from the row, so a secondary click is looked for over the whole row.
  if (menu.secondary_clicked() ||
      (menu.contains_pointer && ui::pointer_clicked(ui.ctx(), tk::PointerButton::Secondary))) {
    args.requests.emplace_back(pane_request::MessageMenu{m, pointer.value_or(row.center())});
  } else if (const auto finger = ui.input().long_touch();
             finger && menu.contains_pointer && row.intersect(ui.clip_rect()).contains(*finger)) {
    // On a touch screen a finger held still on the row stands for the secondary click.
    args.requests.emplace_back(pane_request::MessageMenu{m, *finger});
  }

  const bool hovered = row_hovered(HoverInput{app.popup.has_value() || app.dialog.has_value(),
                                              menu.contains_pointer, pointer, app.acts_bar_prev},
                                   m.id);

  const std::int64_t my_id = args.me ? args.me->id : 0;
  const std::string my_handle = args.me ? args.me->handle : std::string();
  // A mention's tint takes the place of the hover and edit tint; they are not laid over each
  // other.
  if (args.me && svc::mentions_me(my_handle, my_id, m)) {
    painter.rect_filled(row, 0.0f, scaled_color(p.accent, 0.09, 23));
    painter.rect_filled(tk::Rect(row.min, {row.min.x + 2, row.max.y}), 0.0f, p.accent);
  } else if (editing || hovered) {
    painter.rect_filled(row, 0.0f, scaled_color(p.text, 0.035, 9));
  }
  if (app.jump_flash && app.jump_flash->first == m.id) {
    const double t = std::chrono::duration<double>(app.steady_now() - app.jump_flash->second).count();
    if (const auto k = jump_flash_strength(t)) {
      painter.rect_filled(row, 0.0f,
                          scaled_color(p.link, *k, static_cast<std::uint8_t>(std::lround(255 * *k))));
      // The fade needs new frames even when there is no input; without this it would freeze at its
      // current strength.
      ui.ctx().request_repaint();
    } else {
      // Cleared only when the row is drawn. If it is out of view, the mark stays until the row is
      // next drawn, and by then the elapsed time may end it at once.
      app.jump_flash.reset();
    }
  }

  float y = row.min.y + 2;
  if (m.reply) {
    reply_line(app, ui, m, X, xc, w, row.min.y + 2, p, args.requests);
    y = row.min.y + kReplyLineHeight;
  }

  if (!args.continuation) {
    const tk::Rect avatar({X + kRowAvatarLeft, y + 2},
                          {X + kRowAvatarLeft + kRowAvatarSize, y + 2 + kRowAvatarSize});
    ui::paint_avatar(fonts, painter, avatar.center().x, avatar.center().y, kRowAvatarSize, author);
    if (ui::clickable_area_text_id(ui, avatar, "msg-av", id).clicked())
      args.requests.emplace_back(pane_request::UserCard{m.author_id, {X + 54, y + 2}});

    const auto name = ui::translated_galley_string(fonts, author.name, theme::font_medium(15), p.text);
    const tk::Rect name_rect = tk::Rect::from_min_size({xc, y}, name->size());
    painter.galley(name_rect.min, name, p.text);
    const auto name_click = ui::clickable_area_text_id(ui, name_rect, "msg-name", id);
    if (name_click.hovered)
      painter.line_segment({xc, name_rect.max.y - 1}, {name_rect.max.x, name_rect.max.y - 1}, {1.0f, p.text});
    if (name_click.clicked())
      args.requests.emplace_back(pane_request::UserCard{m.author_id, {xc, name_rect.max.y}});

    // Tracks the right edge of what is already on the author line, so the time moves over when the
    // guest tag is there.
    float after = name_rect.max.x;
    if (author.guest) {
      const auto tag = ui::translated_galley(fonts, "guest", tk::FontId::proportional(11), p.text_dim);
      const tk::Rect box = tk::Rect::from_min_size({after + 8, y + 3}, tag->size() + tk::Vec2{10, 2});
      painter.rect_filled(box, 6.0f, p.button);
      painter.galley({box.min.x + 5, y + 4}, tag, p.text_dim);
      after = box.max.x;
    }
    const tk::Rect time = richtext::layout_translated_string(
        painter, fonts, {after + 8, y + 3.5f}, tk::Align2::left_top(), format_message_time(m.created),
        tk::FontId::proportional(12), p.text_faint);
    if (m.edited && !editing) {
      // The table spells the mark with its leading blank; the gap after the time stands in for it.
      const auto edited = fonts.layout(tk::LayoutJob::simple_singleline(
          bidi::to_visual(utf8::trim_white_space(i18n::translate(" (edited)"))), tk::FontId::proportional(11),
          p.text_faint));
      painter.galley({time.max.x + 6, y + 4}, edited, p.text_faint);
    }
    y += kAuthorLineHeight;
  } else if (hovered) {
    // The time ends at X + 56 and grows leftwards into the space the avatar has in a block's first
    // row. It adds nothing to y, since a continuation reserves no header height.
    richtext::layout_translated_string(painter, fonts, {X + 56, y + 5}, tk::Align2::right_top(),
                                       gutter_time(format_message_time(m.created)),
                                       tk::FontId::proportional(10.5f), p.text_faint);
  }

  const RowSlotArgs slot_args{m, row, xc, w, y, args.requests, hc};
  if (editing) {
    if (slots.edit_box) slots.edit_box(app, ui, slot_args);
  } else if (text) {
    // Text is null while editing and for a message without content, so neither case gets here.
    const auto target = paint_rich_text_blocks(ui, *text, xc, xc + w, y, p, "msg", id);
    if (target) {
      if (const auto* link = std::get_if<std::string>(&*target)) {
        args.requests.emplace_back(pane_request::OpenLink{*link});
      } else if (const auto* user = std::get_if<std::int64_t>(&*target)) {
        args.requests.emplace_back(pane_request::UserCard{*user, pointer.value_or(row.center())});
      } else {
        // The remaining kind of target is a spoiler. The request names the message and not the
        // single run, matching the one revealed flag per message.
        args.requests.emplace_back(pane_request::RevealSpoiler{m.id});
      }
    }
  }
  y += hc;

  draw_attachments(ui, pictures, m, attachments, xc, y, w, p, args.requests);
  y += attachments.height;
  draw_reactions(app, ui, m, args.me ? std::optional(args.me->id) : std::nullopt, xc, y, p, args.requests);

  // Drawn last so that the bar lies over the text and attachments. It is left out while the
  // message is being edited, even if a popup would keep it.
  if (!editing && (hovered || popup_keeps_bar(app, m.id)) && slots.hover_bar)
    slots.hover_bar(app, ui, slot_args);
  return row;
}

}  // namespace chat

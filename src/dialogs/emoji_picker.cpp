/*
 * Lays out the emoji as a grid of clickable cells and applies the chosen one after the loop. With
 * a message id the pick becomes a reaction request whose direction comes from the messages loaded
 * in the app; without one it edits app.draft and the text box's stored cursor together. Those two
 * must stay in step, since the cursor is a character index into that draft.
 */
#include "dialogs/emoji_picker.hpp"

#include <algorithm>

#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "toolkit/text_edit.hpp"
#include "toolkit/text_edit_ops.hpp"
#include "ui/input_queries.hpp"
#include "ui/widget_key.hpp"
#include "ui/widgets.hpp"

namespace dialogs {

namespace {

// Separated by single blanks; the ones ending in U+FE0F carry that variation selector.
constexpr std::string_view kEmoji =
    "😀 😂 🤣 😊 😍 🥰 😘 😎 🤩 🥳 😏 😅 😭 😢 😡 🤯 😱 🥺 🙄 😴 🤔 🤨 😐 "
    "🫡 "
    "🤗 🤫 🤐 😬 🤮 💀 👻 🤡 👍 👎 👏 🙌 🙏 💪 👀 🫶 ✌️ 🤝 👋 🤞 ❤️ 🧡 💛 "
    "💚 "
    "💙 💜 🖤 💔 💯 🔥 ✨ ⭐ 🎉 🎊 🎁 🏆 ✅ ❌ ⚠️ ❓ 🍕 🍔 🍟 🌮 🍿 🍩 🍪 "
    "☕ "
    "🍺 🎮 🎧 🎵 📸 💻 📱 🚀 🌈 ☀️ 🌙 ⚡ 🐶 🐱 🐸 🦄 🐍 🦀";

// The composer's text box, whose cursor the picker reads and moves.
const ui::WidgetKey kComposerKey("composer");

constexpr float kHoverInset = 2.0f;
constexpr float kHoverRounding = 8.0f;

// Without a stored cursor the emoji goes to the end of the draft. A selection isn't replaced: the
// emoji lands at its primary end and the selection collapses to a cursor behind it. Storing the
// state and asking for focus let typing go on from there.
void insert_into_composer(app::ChatApp& app, tk::Ui& ui, const std::string& emoji) {
  tk::TextEditMemory& states = tk::TextEdit::states(ui);
  const tk::Id id = kComposerKey.id();
  tk::TextEditState state = tk::TextEditState::load(states, id).value_or(tk::TextEditState{});
  const std::size_t at = state.cursor ? state.cursor->primary.index : tk::char_count(app.draft);
  state.cursor = tk::CursorRange::one(insert_at_char(app.draft, at, emoji));
  state.store(states, id);
  app.composer_focus = true;
}

void toggle_reaction(app::ChatApp& app, std::int64_t message_id, const std::string& emoji) {
  app.start_set_reaction(message_id, emoji, reaction_would_add(app, message_id, emoji));
}

}  // namespace

const std::vector<std::string>& emoji_list() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    std::size_t from = 0;
    // The last emoji has no blank after it, so find gives npos, which is clamped to the string's
    // size; from then becomes size + 1 and ends the loop. A trailing blank in the string would add
    // an empty entry and so an empty cell.
    while (from <= kEmoji.size()) {
      const std::size_t blank = std::min(kEmoji.find(' ', from), kEmoji.size());
      out.emplace_back(kEmoji.substr(from, blank - from));
      from = blank + 1;
    }
    return out;
  }();
  return list;
}

// Converts the character index to a byte offset, so the insertion can't split a UTF-8 sequence.
// Inserting a two-code-point emoji at 1 in "abc" returns 3, not 2.
std::size_t insert_at_char(std::string& text, std::size_t at, std::string_view piece) {
  const std::size_t i = std::min(at, tk::char_count(text));
  text.insert(tk::byte_index(text, i), piece);
  return i + tk::char_count(piece);
}

// Searches the loaded channels for the message and decides from the first list that holds it.
// Someone else's reaction with the same emoji still counts as an add, because my id has to be
// among its users.
bool reaction_would_add(const app::ChatApp& app, std::int64_t message_id, std::string_view emoji) {
  if (!app.me) return true;
  for (const auto& [channel, list] : app.messages) {
    const auto m = std::ranges::find(list, message_id, &svc::Message::id);
    if (m == list.end()) continue;
    const auto r = std::ranges::find(m->reactions, emoji, &svc::Reaction::emoji);
    return r == m->reactions.end() || std::ranges::find(r->users, app.me->id) == r->users.end();
  }
  return true;
}

void emoji_picker(app::ChatApp& app, tk::Ui& ui, std::optional<std::int64_t> message_id) {
  const auto p = theme::Palette::of(app.dark_theme);
  const auto& list = emoji_list();
  // Rounds up so that a partly filled last row gets its space: 90 emoji at 8 per row give (90 + 7)
  // / 8 = 12 rows.
  const auto rows = static_cast<float>((list.size() + kEmojiPerRow - 1) / kEmojiPerRow);
  const tk::Rect grid = ui.allocate_space({kEmojiPerRow * kEmojiCell, rows * kEmojiCell});
  // Remembers the pick until the whole grid is drawn. Should two cells report a click in one
  // frame, the later one wins.
  std::optional<std::size_t> picked;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto col = static_cast<float>(i % kEmojiPerRow), row = static_cast<float>(i / kEmojiPerRow);
    const tk::Rect cell = tk::Rect::from_min_size(grid.min + tk::Vec2{col * kEmojiCell, row * kEmojiCell},
                                                  {kEmojiCell, kEmojiCell});
    const tk::Response r =
        ui::clickable_area(ui, cell, ui::WidgetKey("emoji", static_cast<std::uint64_t>(i)));
    if (r.hovered) ui.painter().rect_filled(cell.shrink(kHoverInset), kHoverRounding, p.button);
    const auto galley = ui.ctx().fonts().layout(
        tk::LayoutJob::simple_singleline(list[i], tk::FontId::proportional(kEmojiSize), p.text));
    ui.painter().galley(cell.center() - galley->size() / 2.0f, galley, p.text);
    // A press that began just outside the cell still counts once it is released over it.
    if (r.clicked() || (r.hovered && ui::pointer_clicked(ui.ctx(), tk::PointerButton::Primary))) picked = i;
  }
  if (!picked) return;
  const std::string emoji = list[*picked];
  if (message_id) {
    toggle_reaction(app, *message_id, emoji);
  } else {
    insert_into_composer(app, ui, emoji);
  }
  app.popup.reset();
}

}  // namespace dialogs

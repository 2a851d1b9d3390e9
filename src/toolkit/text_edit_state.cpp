#include "toolkit/text_edit_state.hpp"

namespace tk {

void TextEditUndo::before_change(const std::string& text, CursorRange range, bool typing) {
  redo_.clear();
  if (typing && typing_ && !undo_.empty()) return;
  typing_ = typing;
  undo_.emplace_back(text, range);
  if (undo_.size() > kMaxSteps) undo_.erase(undo_.begin());
}

std::optional<std::pair<std::string, CursorRange>> TextEditUndo::undo(const std::string& text,
                                                                      CursorRange current) {
  typing_ = false;
  if (undo_.empty()) return std::nullopt;
  auto step = std::move(undo_.back());
  undo_.pop_back();
  redo_.emplace_back(text, current);
  return step;
}

std::optional<std::pair<std::string, CursorRange>> TextEditUndo::redo(const std::string& text,
                                                                      CursorRange current) {
  typing_ = false;
  if (redo_.empty()) return std::nullopt;
  auto step = std::move(redo_.back());
  redo_.pop_back();
  undo_.emplace_back(text, current);
  return step;
}

std::optional<TextEditState> TextEditState::load(Memory& memory, Id id) {
  if (const TextEditState* s = memory.data<TextEditState>(id)) return *s;
  return std::nullopt;
}

void TextEditState::store(Memory& memory, Id id) const {
  memory.insert_data(id, *this);
}

}  // namespace tk

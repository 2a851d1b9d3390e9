/*
 * Keeps the undo history and the stored state of text edits. History is two stacks of whole texts
 * with their cursor ranges, and undo and redo move steps between them.
 */
#include "toolkit/text_edit_state.hpp"

namespace tk {

void TextEditUndo::before_change(const std::string& text, CursorRange range, bool typing) {
  redo_.clear();
  // A run of typing keeps just the snapshot from before its first change, so one undo removes the
  // whole run.
  if (typing && typing_ && !undo_.empty()) return;
  typing_ = typing;
  undo_.emplace_back(text, range);
  if (undo_.size() > kMaxSteps) undo_.erase(undo_.begin());
}

std::optional<std::pair<std::string, CursorRange>> TextEditUndo::undo(const std::string& text,
                                                                      CursorRange current) {
  // Typing after an undo must start a new step rather than join the earlier run.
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

std::optional<TextEditState> TextEditState::load(const TextEditMemory& memory, Id id) {
  // Hands out a copy, so changes reach the memory only through store().
  if (const TextEditState* s = memory.find(id)) return *s;
  return std::nullopt;
}

void TextEditState::store(TextEditMemory& memory, Id id) const {
  memory.put(id, *this);
}

const TextEditState* TextEditMemory::find(Id id) const {
  auto it = states_.find(id);
  return it == states_.end() ? nullptr : &it->second;
}

}  // namespace tk

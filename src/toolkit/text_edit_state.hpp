#pragma once

// What a text edit remembers between frames: cursors, selection, undo.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/galley.hpp"
#include "toolkit/ids.hpp"

namespace tk {

// A selection between two cursors; the primary one is where the caret is drawn and moves.
struct CursorRange {
  CCursor primary;
  CCursor secondary;

  static CursorRange one(CCursor c) { return {c, c}; }
  static CursorRange one(std::size_t index) { return one(CCursor{index, false}); }
  // Selects [a, b) with the caret at b.
  static CursorRange select(std::size_t a, std::size_t b) { return {{b, false}, {a, false}}; }

  bool is_empty() const { return primary.index == secondary.index; }
  std::size_t begin() const { return std::min(primary.index, secondary.index); }
  std::size_t end() const { return std::max(primary.index, secondary.index); }
  bool operator==(const CursorRange&) const = default;
};

// A few steps of undo and redo: snapshots of the text with its selection.
class TextEditUndo {
 public:
  static constexpr std::size_t kMaxSteps = 100;

  // Records the state before a change. Typing extends the step typing began, so one undo
  // takes back a typed word rather than a letter.
  void before_change(const std::string& text, CursorRange range, bool typing);
  // Ends the typing step (a cursor move or another kind of change).
  void break_typing() { typing_ = false; }
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  // The state to return to; current is what is replaced (it goes to the other stack).
  std::optional<std::pair<std::string, CursorRange>> undo(const std::string& text, CursorRange current);
  std::optional<std::pair<std::string, CursorRange>> redo(const std::string& text, CursorRange current);

 private:
  std::vector<std::pair<std::string, CursorRange>> undo_, redo_;
  bool typing_ = false;
};

// What a text edit remembers between frames.
struct TextEditState {
  std::optional<CursorRange> cursor;  // none before the edit has placed one
  std::optional<float> h_pos;         // x kept while moving up and down by rows
  bool ime_enabled = false;
  bool ime_composing = false;  // the selection holds the preedit text
  float scroll_x = 0.0f;       // a single-line edit's text scrolled left to keep the caret in view
  TextEditUndo undo;

  // The stored state of an edit; none when it has never run or was forgotten.
  static std::optional<TextEditState> load(const class TextEditMemory& memory, Id id);
  void store(class TextEditMemory& memory, Id id) const;
};

// Text-edit states by widget id, kept by the context across frames.
class TextEditMemory {
 public:
  const TextEditState* find(Id id) const;
  TextEditState& get_or_create(Id id) { return states_[id]; }
  void put(Id id, TextEditState state) { states_[id] = std::move(state); }
  void forget(Id id) { states_.erase(id); }
  std::size_t size() const { return states_.size(); }

 private:
  std::unordered_map<Id, TextEditState> states_;
};

}  // namespace tk

#pragma once

// Message markup parsed into styled characters. Pure and GUI-free: the layout of the result
// lives beside it in richtext/.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace richtext {

// How one character is shown. Equal styles share one layout section.
struct CharStyle {
  std::optional<std::int64_t> mention;  // user id; 0 for "@everyone"
  std::optional<std::uint16_t> link;    // index into the message's link list
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool code = false;
  bool spoiler = false;

  bool operator==(const CharStyle&) const = default;
};

struct StyledChar {
  char32_t ch = 0;
  CharStyle style;

  bool operator==(const StyledChar&) const = default;
};

// One line of a message, its markers gone.
struct MarkupLine {
  std::vector<StyledChar> chars;
  bool quote = false;
};

// The text of a fenced code block, shown as typed.
struct MarkupCode {
  std::string text;
};

using MarkupItem = std::variant<MarkupLine, MarkupCode>;

struct MentionTarget {
  std::int64_t user_id = 0;
  std::string display_name;
};

// Lower-case handle to the user it names.
using MentionMap = std::unordered_map<std::string, MentionTarget>;

// Addresses in order of discovery; a link character's `link` is its position here.
using LinkList = std::vector<std::string>;

struct ParsedMarkup {
  std::vector<MarkupItem> items;
  LinkList links;
};

// A clickable range [start, end) of a block's characters.
struct ClickRun {
  struct Spoiler {
    bool operator==(const Spoiler&) const = default;
  };
  using Target = std::variant<std::string, std::int64_t, Spoiler>;  // link address, user id, spoiler

  std::size_t start = 0;
  std::size_t end = 0;
  Target target;

  bool operator==(const ClickRun&) const = default;
};

// Splits the message at code fences, then parses every other stretch line by line.
ParsedMarkup parse_markup(std::string_view text, const MentionMap& mentions);

// Appends one line item per line of a stretch that holds no code block, and the links it finds.
void parse_inline(std::string_view slice, const MentionMap& mentions, LinkList& links,
                  std::vector<MarkupItem>& items);

// The styled characters of one line (no line feed inside).
std::vector<StyledChar> parse_line(std::span<const char32_t> line, const MentionMap& mentions,
                                   LinkList& links);

// True when the marker's code points stand at pos and fit within the line.
bool marker_at(std::span<const char32_t> line, std::size_t pos, std::u32string_view marker);

// One styled character per character of the text, all in one style.
void push_styled_chars(std::string_view text, const CharStyle& style, std::vector<StyledChar>& out);

// The clickable ranges of a list: links, mentions of users (not "@everyone") and spoilers.
std::vector<ClickRun> click_runs(std::span<const StyledChar> chars, const LinkList& links);

// 40 for a message of one to three emoji and nothing else (at most 24 characters), else 15.
float body_font_size(std::string_view text);

inline constexpr float kBodySize = 15.0f;
inline constexpr float kEmojiBodySize = 40.0f;

// UTF-8 to code points; every byte of a broken sequence becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);

}  // namespace richtext

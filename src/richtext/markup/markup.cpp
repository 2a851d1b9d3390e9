/*
 * Turns message text into styled characters, link addresses and clickable ranges. parse_markup
 * cuts out the fenced blocks and gives the stretches between them to parse_inline, which strips
 * quote marks and calls parse_line for each line. There the passes write into one set of tables in
 * a fixed order, and what an earlier pass hides or protects is closed to the later ones; the
 * output is built at the end. One link list runs through the whole message, so a link index means
 * the same address in any of its lines.
 */
#include "unicode/utf8.hpp"
#include "richtext/markup/markup.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>

#include "bidi_edit/input_filters.hpp"

namespace richtext {
namespace {

constexpr std::string_view kFence = "```";
constexpr std::size_t kMaxMentionName = 24;
// Link indices are 16-bit; further addresses of a message stay plain text rather than
// pointing at the wrong address.
constexpr std::size_t kMaxLinks = std::numeric_limits<std::uint16_t>::max() + std::size_t(1);

bool is_alnum(char32_t c) {
  return u_isalnum(static_cast<UChar32>(c)) != 0;
}

bool is_space(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

// Handles are matched with this ASCII test, while the checks on the characters beside a marker or
// "@" use is_alnum, which knows letters of other scripts as well.
bool is_ascii_alnum(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

// Ends an address: white space, quotes and angle brackets.
bool ends_link(char32_t c) {
  return is_space(c) || c == U'"' || c == U'\'' || c == U'<' || c == U'>';
}

bool is_trailing_punctuation(char32_t c) {
  switch (c) {
    case U'!':
    case U')':
    case U',':
    case U'.':
    case U':':
    case U';':
    case U'?':
    case U']': return true;
    default: return false;
  }
}

// Parallel tables with one entry per character of the line. A hidden character is left out of the
// output; a protected one is shown but can't be read as a marker, link start or mention. Positions
// stay those of the typed line until parse_line writes the result.
struct LineTables {
  std::span<const char32_t> cps;
  std::vector<CharStyle> style;
  std::vector<bool> hidden;
  std::vector<bool> prot;
  std::vector<const MentionTarget*> replace;  // the "@" of a mention shows "@" + this name

  explicit LineTables(std::span<const char32_t> line)
      : cps(line), style(line.size()), hidden(line.size()), prot(line.size()), replace(line.size()) {}

  std::size_t size() const { return cps.size(); }
  // Has no bounds check of its own: i + len must lie within the line, which marker_at establishes
  // before this is called.
  bool free_at(std::size_t i, std::size_t len) const {
    for (std::size_t k = i; k < i + len; ++k)
      if (prot[k] || hidden[k]) return false;
    return true;
  }
};

void inline_code(LineTables& t) {
  const std::size_t n = t.size();
  // Next backtick at or after each position, so the scan stays linear.
  std::vector<std::size_t> next(n + 1, n);
  for (std::size_t i = n; i-- > 0;) next[i] = t.cps[i] == U'`' ? i : next[i + 1];
  std::size_t i = 0;
  while (i < n) {
    if (t.cps[i] != U'`') {
      ++i;
      continue;
    }
    // The table has n + 1 entries, so i + 1 is valid even for a backtick at the end, where it
    // gives n, "no closer". An empty pair is not code: in "``a`" the first backtick stays text and
    // the second opens the code "a".
    const std::size_t close = next[i + 1];
    if (close == n || close == i + 1) {
      ++i;
      continue;
    }
    t.hidden[i] = t.hidden[close] = true;
    t.prot[i] = t.prot[close] = true;
    for (std::size_t k = i + 1; k < close; ++k) {
      t.style[k].code = true;
      t.prot[k] = true;
    }
    i = close + 1;
  }
}

void links(LineTables& t, LinkList& list) {
  static constexpr std::u32string_view kHttps = U"https://";
  static constexpr std::u32string_view kHttp = U"http://";
  const std::size_t n = t.size();
  std::size_t i = 0;
  while (i < n) {
    if (t.prot[i] || list.size() >= kMaxLinks) {
      ++i;
      continue;
    }
    std::size_t scheme = 0;
    if (marker_at(t.cps, i, kHttps))
      scheme = kHttps.size();
    else if (marker_at(t.cps, i, kHttp))
      scheme = kHttp.size();
    if (scheme == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    bool has_open_paren = false;
    while (end < n && !ends_link(t.cps[end])) {
      has_open_paren = has_open_paren || t.cps[end] == U'(';
      ++end;
    }
    while (end > i + scheme && is_trailing_punctuation(t.cps[end - 1])) {
      // A bracketed address keeps its closing parenthesis. Cutting only shortens the text, and
      // a "(" never is cut, so the test made on the whole run stays valid.
      if (t.cps[end - 1] == U')' && has_open_paren) break;
      --end;
    }
    // Taken before the push, so it is the new address's position. The size test above keeps it at
    // 65535 or less, which fits the cast.
    const auto index = static_cast<std::uint16_t>(list.size());
    list.push_back(bidi::chars_to_string(t.cps.subspan(i, end - i)));
    for (std::size_t k = i; k < end; ++k) {
      t.style[k].link = index;
      t.prot[k] = true;
    }
    i = end;
  }
}

enum class Flag { Bold, Underline, Strikethrough, Spoiler, Italic };

void set_flag(CharStyle& s, Flag f) {
  switch (f) {
    case Flag::Bold: s.bold = true; break;
    case Flag::Underline: s.underline = true; break;
    case Flag::Strikethrough: s.strikethrough = true; break;
    case Flag::Spoiler: s.spoiler = true; break;
    case Flag::Italic: s.italic = true; break;
  }
}

// One pass of a marker. Everything right of the scan position keeps the hidden and protected
// state it had when the pass began, so closer candidates are found from a table built up front
// and a line of many unmatched markers stays linear.
void marker_pass(LineTables& t, std::u32string_view marker, Flag flag, bool single) {
  const std::size_t n = t.size();
  const std::size_t len = marker.size();
  if (n < len) return;
  const char32_t mc = marker.front();
  // Most lines hold no marker of a kind; skip building the table for them.
  if (std::find(t.cps.begin(), t.cps.end(), mc) == t.cps.end()) return;
  // A single closer may not run into a word. In "_a_b_" the middle marker is followed by "b" and
  // is passed over, so the pair is 0 and 4 and the inner "_" is shown in italics.
  auto followed_ok = [&](std::size_t j) {
    if (!single) return true;
    const std::size_t after = j + len;
    return after >= n || !(is_alnum(t.cps[after]) || t.cps[after] == U'_');
  };
  auto candidate = [&](std::size_t j) { return marker_at(t.cps, j, marker) && t.free_at(j, len); };
  std::vector<std::size_t> next_closer(n + 2, n);
  for (std::size_t j = n; j-- > 0;) next_closer[j] = candidate(j) && followed_ok(j) ? j : next_closer[j + 1];

  std::size_t i = 0;
  while (i + len <= n) {
    if (!candidate(i)) {
      ++i;
      continue;
    }
    if (single && i > 0) {
      const char32_t before = t.cps[i - 1];
      if (is_alnum(before) || before == U'_' || before == mc) {
        ++i;
        continue;
      }
    }
    // The extra 1 demands at least one character between the markers, so "****" stays text. For
    // "**ab**" the search starts at 3 and finds the closer at 4. The value n stands for "none".
    const std::size_t from = i + len + 1;
    const std::size_t close = from < n ? next_closer[from] : n;
    if (close >= n) {
      ++i;
      continue;
    }
    for (std::size_t k = 0; k < len; ++k) t.hidden[i + k] = t.hidden[close + k] = true;
    // Protected characters do take the flag, so code inside bold markers comes out both bold and
    // code; hidden ones are never shown and need none.
    for (std::size_t k = i + len; k < close; ++k)
      if (!t.hidden[k]) set_flag(t.style[k], flag);
    i = close + len;
  }
}

void mentions(LineTables& t, const MentionMap& map) {
  // Static because the table keeps a pointer to it until parse_line has written the output. Its id
  // 0 is what click_runs later leaves out.
  static const MentionTarget kEveryone{0, "everyone"};
  const std::size_t n = t.size();
  std::size_t i = 0;
  while (i < n) {
    if (t.cps[i] != U'@' || t.prot[i] || t.hidden[i]) {
      ++i;
      continue;
    }
    // A word character before the "@" rules a mention out, so the middle of "user@host" is left
    // alone.
    if (i > 0) {
      const char32_t before = t.cps[i - 1];
      if (is_alnum(before) || before == U'_' || before == U'@') {
        ++i;
        continue;
      }
    }
    // Takes at most 24 characters, then gives back full stops and hyphens at the end: "@abc."
    // looks up "abc" and leaves the full stop as text. A closing underscore is kept as part of the
    // handle.
    std::size_t end = i + 1;
    while (end < n && end - (i + 1) < kMaxMentionName &&
           (is_ascii_alnum(t.cps[end]) || t.cps[end] == U'.' || t.cps[end] == U'-' || t.cps[end] == U'_'))
      ++end;
    while (end > i + 1 && (t.cps[end - 1] == U'.' || t.cps[end - 1] == U'-')) --end;
    std::string name;
    // The map's keys are lower case, and the scan let in ASCII alone, so both the folding and the
    // narrowing to char lose nothing.
    for (std::size_t k = i + 1; k < end; ++k) {
      const char32_t c = t.cps[k];
      name.push_back(static_cast<char>(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c));
    }
    const MentionTarget* target = nullptr;
    if (name.size() >= 2) {
      if (name == "everyone") {
        target = &kEveryone;
      } else if (auto it = map.find(name); it != map.end()) {
        target = &it->second;
      }
    }
    if (target == nullptr) {
      ++i;
      continue;
    }
    // The whole handle gets the mention style, but all of it except the "@" is hidden. parse_line
    // then writes the display name in the style of the "@", so bold around a mention carries over
    // to the name.
    for (std::size_t k = i; k < end; ++k) t.style[k].mention = target->user_id;
    for (std::size_t k = i + 1; k < end; ++k) t.hidden[k] = true;
    t.replace[i] = target;
    i = end;
  }
}

}  // namespace

std::u32string decode_utf8(std::string_view s) { return utf8::decode(s); }

bool marker_at(std::span<const char32_t> line, std::size_t pos, std::u32string_view marker) {
  // The first test keeps the unsigned subtraction from wrapping when pos lies past the end.
  if (pos > line.size() || line.size() - pos < marker.size()) return false;
  return std::equal(marker.begin(), marker.end(), line.begin() + static_cast<std::ptrdiff_t>(pos));
}

void push_styled_chars(std::string_view text, const CharStyle& style, std::vector<StyledChar>& out) {
  for (char32_t c : decode_utf8(text)) out.push_back({c, style});
}

std::vector<StyledChar> parse_line(std::span<const char32_t> line, const MentionMap& map, LinkList& list) {
  LineTables t(line);
  // The order matters. Code comes first so that nothing inside it is parsed, and links come before
  // markers so that addresses stay whole. The two-character markers precede the single ones, which
  // otherwise would take "**" apart; mentions come last and skip what was hidden or protected.
  inline_code(t);
  links(t, list);
  marker_pass(t, U"**", Flag::Bold, false);
  marker_pass(t, U"__", Flag::Underline, false);
  marker_pass(t, U"~~", Flag::Strikethrough, false);
  marker_pass(t, U"||", Flag::Spoiler, false);
  marker_pass(t, U"*", Flag::Italic, true);
  marker_pass(t, U"_", Flag::Italic, true);
  mentions(t, map);

  std::vector<StyledChar> out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A display name may be longer than the handle, so from here on positions in the output no
    // longer match those in the line.
    if (t.replace[i] != nullptr) {
      out.push_back({U'@', t.style[i]});
      push_styled_chars(t.replace[i]->display_name, t.style[i], out);
    } else if (!t.hidden[i]) {
      out.push_back({line[i], t.style[i]});
    }
  }
  return out;
}

void parse_inline(std::string_view slice, const MentionMap& map, LinkList& list,
                  std::vector<MarkupItem>& items) {
  // With items present, this line feed merely ends the row of the preceding block; keeping it
  // would add an empty line. For "```a```\nb" the slice is "\nb" and gives the one line "b".
  if (!items.empty() && !slice.empty() && slice.front() == '\n') slice.remove_prefix(1);
  if (slice.empty()) return;
  std::size_t start = 0;
  while (true) {
    // A line feed at the very end still yields a last, empty line: "a\n" gives two items.
    const std::size_t lf = slice.find('\n', start);
    std::string_view line =
        slice.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    bool quote = false;
    // Tested before the bare ">" so that one space goes with the mark. One level is removed: ">>
    // a" becomes a quote reading "> a".
    if (line.starts_with("> ")) {
      line.remove_prefix(2);
      quote = true;
    } else if (line.starts_with(">")) {
      line.remove_prefix(1);
      quote = true;
    }
    const std::u32string cps = decode_utf8(line);
    items.emplace_back(MarkupLine{parse_line(cps, map, list), quote});
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
}

namespace {

bool is_tag_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '#' ||
         c == '-';
}

// Drops a first line made up wholly of tag characters, then the line feeds at both ends. "cpp\nx =
// 1;" gives "x = 1;", while a block without a line feed is kept whole. The lf != 0 test is there
// because all_of is true for an empty range.
std::string code_block_text(std::string_view content) {
  const std::size_t lf = content.find('\n');
  if (lf != std::string_view::npos && lf != 0 &&
      std::all_of(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(lf), is_tag_char))
    content.remove_prefix(lf + 1);
  while (!content.empty() && content.front() == '\n') content.remove_prefix(1);
  while (!content.empty() && content.back() == '\n') content.remove_suffix(1);
  return std::string(content);
}

}  // namespace

ParsedMarkup parse_markup(std::string_view text, const MentionMap& map) {
  ParsedMarkup out;
  std::string_view rest = text;
  while (true) {
    const std::size_t open = rest.find(kFence);
    if (open == std::string_view::npos) break;
    const std::size_t close = rest.find(kFence, open + kFence.size());
    // A fence without a partner ends the loop, and the rest, fence included, is parsed as ordinary
    // lines.
    if (close == std::string_view::npos) break;
    std::string_view before = rest.substr(0, open);
    // The line feed before a fence belongs to the break, not to the text, so "a\n```x```" gives
    // the line "a" and the code, with no empty line between.
    if (before.ends_with('\n')) before.remove_suffix(1);
    parse_inline(before, map, out.links, out.items);
    const std::size_t body = open + kFence.size();
    out.items.emplace_back(MarkupCode{code_block_text(rest.substr(body, close - body))});
    rest.remove_prefix(close + kFence.size());
  }
  parse_inline(rest, map, out.links, out.items);
  return out;
}

std::vector<ClickRun> click_runs(std::span<const StyledChar> chars, const LinkList& list) {
  // Runs are compared by a small key; the address text is copied once per run, not per
  // character, so a long address costs no more than its length.
  enum class Kind { None, Link, Mention, Spoiler };
  struct Key {
    Kind kind = Kind::None;
    std::int64_t value = 0;
    bool operator==(const Key&) const = default;
  };
  std::vector<ClickRun> runs;
  Key last;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const CharStyle& s = chars[i].style;
    Key key;
    // A character gives one kind of click, and the order decides: a link inside a spoiler is a
    // link. "@everyone" has id 0 and falls through to the spoiler test.
    if (s.link) {
      key = {Kind::Link, *s.link};
    } else if (s.mention && *s.mention != 0) {
      key = {Kind::Mention, *s.mention};
    } else if (s.spoiler) {
      key = {Kind::Spoiler, 0};
    }
    // last is left as it was; the end == i test is what keeps runs on both sides of a plain
    // character apart.
    if (key.kind == Kind::None) continue;
    const std::string* address = nullptr;
    // An index outside the list yields an empty address instead of a read past its end.
    if (key.kind == Kind::Link) address = *s.link < list.size() ? &list[*s.link] : nullptr;
    // Two links with equal addresses that touch are one run.
    const bool extends =
        !runs.empty() && runs.back().end == i &&
        (key == last || (key.kind == Kind::Link && last.kind == Kind::Link &&
                         std::get<std::string>(runs.back().target) == (address ? *address : std::string())));
    if (extends) {
      ++runs.back().end;
    } else if (key.kind == Kind::Link) {
      runs.push_back({i, i + 1, address ? *address : std::string()});
    } else if (key.kind == Kind::Mention) {
      runs.push_back({i, i + 1, key.value});
    } else {
      runs.push_back({i, i + 1, ClickRun::Spoiler{}});
    }
    last = key;
  }
  return runs;
}

namespace {

bool is_emoji(char32_t c) {
  return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) ||
         (c >= 0x2190 && c <= 0x21FF);
}

// Joiners and variation selectors are passed over, so a joined sequence counts by its parts: three
// emoji with two joiners between them count as three.
bool skipped_in_emoji_run(char32_t c) {
  return is_space(c) || c == 0x200D || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF);
}

}  // namespace

float body_font_size(std::string_view text) {
  const std::u32string cps = decode_utf8(text);
  std::size_t b = 0, e = cps.size();
  while (b < e && is_space(cps[b])) ++b;
  while (e > b && is_space(cps[e - 1])) --e;
  // Counts code points after trimming, including those skipped below, so a long chain of joined
  // emoji ends here.
  if (e - b > 24) return kBodySize;
  int emoji = 0;
  for (std::size_t i = b; i < e; ++i) {
    const char32_t c = cps[i];
    // Skin tones lie inside the emoji range but do not count as emoji of their own.
    if (skipped_in_emoji_run(c)) continue;
    if (!is_emoji(c)) return kBodySize;
    ++emoji;
  }
  // The lower bound catches empty text and text of skipped characters alone, both of which get the
  // normal size.
  return emoji >= 1 && emoji <= 3 ? kEmojiBodySize : kBodySize;
}

}  // namespace richtext

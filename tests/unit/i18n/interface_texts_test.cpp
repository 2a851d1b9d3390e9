// Every interface text the program hands to the translating helpers, as written in the sources,
// has a Hebrew form in the language table: keys are compared byte for byte, so a call site that
// spells a text differently from its key ("(edited)" against " (edited)") silently stays
// English. The scan reads the string literals passed directly to those helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/translate.hpp"
#include "i18n/translation_table.hpp"
#include "unicode/utf8.hpp"

namespace {

namespace fs = std::filesystem;

// The helpers that pass a text argument through translate.
const std::set<std::string, std::less<>> kTranslating = {
    "translate",
    "translated_galley",
    "translated_galley_string",
    "translated_galley_cloned",
    "translated_bidi_galley",
    "translated_truncated_galley",
    "translated_visual_text",
    "translated_visual",
    "translate_to_string",
    "layout_translated",
    "layout_translated_string",
    "layout_translated_fmt",
    "hover_translated",
    "hover_translated_string",
    "hover_translated_fmt",
    "set_flash",
};

// Texts that stay as they are in Hebrew too.
const std::set<std::string, std::less<>> kUntranslated = {
    "EN",               // the language menu names each language in itself
    "\u05e2\u05d1",     // the same, for Hebrew
    "123456",           // digits: the code field's hint
    "you@example.com",  // an address as an example
    "new-channel",      // a channel name as an example
    "NEW",              // the divider shows the translation of "New" in capitals
    "@",                // punctuation
    "\u2192",           // an arrow
};

struct Found {
  std::string file;
  std::size_t line = 0;
  std::string text;
};

// The bytes a C++ string literal's body stands for.
std::string decode_literal(std::string_view body) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    const char e = body[++i];
    auto hex = [&](std::size_t max_digits) {
      std::uint32_t v = 0;
      std::size_t n = 0;
      while (n < max_digits && i + 1 < body.size() &&
             std::isxdigit(static_cast<unsigned char>(body[i + 1]))) {
        v = v * 16 + static_cast<std::uint32_t>(std::stoi(std::string(1, body[++i]), nullptr, 16));
        ++n;
      }
      return v;
    };
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '0': out += '\0'; break;
      case 'x': out += static_cast<char>(hex(2)); break;
      case 'u': utf8::append(out, hex(4)); break;
      case 'U': utf8::append(out, hex(8)); break;
      default: out += e; break;  // \\ \" \' \?
    }
  }
  return out;
}

struct Token {
  enum Kind { Ident, Literal, Punct } kind;
  std::string text;  // a literal's decoded bytes
  std::size_t line;
};

bool ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool literal_prefix(std::string_view word) {
  static const std::set<std::string, std::less<>> kPrefixes = {"",  "u8",  "u",  "U",  "L",
                                                               "R", "u8R", "uR", "UR", "LR"};
  return kPrefixes.contains(word);
}

// The source as tokens: identifiers and numbers, string literals (decoded; adjacent ones
// joined) and single punctuation characters. Comments, character literals and preprocessor
// lines are dropped.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t line = 1;
  bool line_start = true;
  auto lines_in = [&](std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(
        std::count(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to), '\n'));
  };
  auto push_literal = [&](std::string text) {
    if (!out.empty() && out.back().kind == Token::Literal) {
      out.back().text += text;
    } else {
      out.push_back({Token::Literal, std::move(text), line});
    }
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      line_start = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (line_start && c == '#') {  // a directive, with its continuation lines
      while (i < s.size() && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
          ++line;
          ++i;
        }
        ++i;
      }
      continue;
    }
    line_start = false;
    if (s.compare(i, 2, "//") == 0) {
      i = std::min(s.find('\n', i), s.size());
      continue;
    }
    if (s.compare(i, 2, "/*") == 0) {
      const std::size_t e = std::min(s.find("*/", i + 2), s.size());
      line += lines_in(i, e);
      i = std::min(e + 2, s.size());
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && ident_char(s[j])) ++j;
    const std::string_view word = s.substr(i, j - i);
    if (j < s.size() && s[j] == '"' && literal_prefix(word)) {
      if (word.ends_with('R')) {
        const std::size_t open = std::min(s.find('(', j), s.size());
        const std::string close = ")" + std::string(s.substr(j + 1, open - j - 1)) + "\"";
        const std::size_t e = std::min(s.find(close, open), s.size());
        push_literal(std::string(s.substr(std::min(open + 1, e), e - std::min(open + 1, e))));
        line += lines_in(i, e);
        i = std::min(e + close.size(), s.size());
      } else {
        std::size_t e = j + 1;
        while (e < s.size() && s[e] != '"') e += s[e] == '\\' ? 2 : 1;
        push_literal(decode_literal(s.substr(j + 1, std::min(e, s.size()) - j - 1)));
        i = e + 1;
      }
      continue;
    }
    if (j < s.size() && s[j] == '\'' && literal_prefix(word)) {
      std::size_t e = j + 1;
      while (e < s.size() && s[e] != '\'') e += s[e] == '\\' ? 2 : 1;
      out.push_back({Token::Punct, "'", line});
      i = e + 1;
      continue;
    }
    if (j > i) {
      // A number with digit separators (1'000) or a fraction stays one token.
      if (std::isdigit(static_cast<unsigned char>(word.front()))) {
        while (j < s.size() && (ident_char(s[j]) || s[j] == '\'' || s[j] == '.')) ++j;
      }
      out.push_back({Token::Ident, std::string(s.substr(i, j - i)), line});
      i = j;
      continue;
    }
    out.push_back({Token::Punct, std::string(1, c), line});
    ++i;
  }
  return out;
}

bool is(const Token& t, std::string_view punct) {
  return t.kind == Token::Punct && t.text == punct;
}
bool opens(const Token& t) {
  return is(t, "(") || is(t, "[") || is(t, "{");
}
bool closes(const Token& t) {
  return is(t, ")") || is(t, "]") || is(t, "}");
}
bool ident(const Token& t, std::string_view name) {
  return t.kind == Token::Ident && t.text == name;
}

// The index just past the bracket that closes the one at `open`.
std::size_t past_match(const std::vector<Token>& t, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    if (opens(t[i])) ++depth;
    if (closes(t[i]) && --depth == 0) return i + 1;
  }
  return t.size();
}

using Range = std::pair<std::size_t, std::size_t>;

// The argument ranges [begin, end) of the parenthesised list opening at `open`. A comma inside
// a template argument list (std::pair<int, int>) splits too; such types are not text parameters.
std::vector<Range> arguments(const std::vector<Token>& t, std::size_t open) {
  std::vector<Range> args;
  const std::size_t close = past_match(t, open) - 1;
  std::size_t begin = open + 1;
  int depth = 0;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (opens(t[i])) ++depth;
    if (closes(t[i])) --depth;
    if (depth == 0 && is(t[i], ",")) {
      args.emplace_back(begin, i);
      begin = i + 1;
    }
  }
  if (close > open + 1) args.emplace_back(begin, close);
  return args;
}

// Where a helper takes the texts it translates. A function is known by its name and number of
// parameters; the table starts with the translating helpers and grows by the functions that
// hand one of their own parameters on to one of them.
struct Helper {
  std::size_t params = 0;    // the most arguments a call passes
  std::size_t required = 0;  // the fewest
  std::set<std::size_t> text_args;
};
using Helpers = std::map<std::string, std::vector<Helper>, std::less<>>;

Helpers base_helpers() {
  struct Base {
    const char* name;
    std::size_t params, text;
  };
  static constexpr Base kBase[] = {
      {"translate", 1, 0},
      {"translated_visual", 1, 0},
      {"translated_visual_text", 1, 0},
      {"translate_to_string", 1, 0},
      {"set_flash", 1, 0},         // shown translated by the flash line
      {"start_api_action", 5, 3},  // its success text, shown by the flash line
      {"translated_galley", 4, 1},
      {"translated_galley_string", 4, 1},
      {"translated_galley_cloned", 4, 1},
      {"translated_bidi_galley", 5, 1},
      {"translated_truncated_galley", 5, 1},
      {"layout_translated", 7, 4},
      {"layout_translated_string", 7, 4},
      {"layout_translated_fmt", 7, 4},
      {"hover_translated", 2, 1},
      {"hover_translated_string", 2, 1},
      {"hover_translated_fmt", 2, 1},
  };
  Helpers h;
  for (const Base& b : kBase) h[b.name].push_back({b.params, b.params, {b.text}});
  return h;
}

const Helper* helper_for(const Helpers& helpers, std::string_view name, std::size_t args) {
  const auto it = helpers.find(name);
  if (it == helpers.end()) return nullptr;
  for (const auto& h : it->second) {
    if (args >= h.required && args <= h.params) return &h;
  }
  return nullptr;
}

struct Call {
  std::vector<Range> args;
  const Helper* helper;
};

// Every call of a known helper among the tokens [begin, end).
std::vector<Call> calls_in(const std::vector<Token>& t, Range range, const Helpers& helpers) {
  std::vector<Call> out;
  for (std::size_t i = range.first; i + 1 < range.second; ++i) {
    if (t[i].kind != Token::Ident || !is(t[i + 1], "(")) continue;
    auto args = arguments(t, i + 1);
    if (const Helper* h = helper_for(helpers, t[i].text, args.size())) out.push_back({std::move(args), h});
  }
  return out;
}

struct Definition {
  std::string name;
  std::vector<std::string> params;  // their names
  std::size_t required = 0;
  Range body;
};

// Function definitions: a name, a parameter list and a body in braces.
std::vector<Definition> definitions(const std::vector<Token>& t) {
  static const std::set<std::string, std::less<>> kKeywords = {
      "if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "requires"};
  std::vector<Definition> out;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != Token::Ident || !is(t[i + 1], "(") || kKeywords.contains(t[i].text)) continue;
    std::size_t j = past_match(t, i + 1);
    while (j < t.size() && (ident(t[j], "const") || ident(t[j], "noexcept") || ident(t[j], "override"))) ++j;
    if (j >= t.size() || !is(t[j], "{")) continue;
    Definition d{t[i].text, {}, 0, {j, past_match(t, j)}};
    for (const auto& [b, e] : arguments(t, i + 1)) {
      std::size_t stop = b;
      while (stop < e && !is(t[stop], "=")) ++stop;
      std::string name;
      for (std::size_t k = b; k < stop; ++k) {
        if (t[k].kind == Token::Ident) name = t[k].text;
      }
      d.params.push_back(name);
      if (stop == e) d.required = d.params.size();
    }
    out.push_back(std::move(d));
  }
  return out;
}

bool mentions(const std::vector<Token>& t, Range arg, std::string_view name) {
  for (std::size_t k = arg.first; k < arg.second; ++k) {
    if (ident(t[k], name)) return true;
  }
  return false;
}

// The text of each styled paragraph piece written as {text, tk::TextFormat...} in the range.
std::vector<Range> piece_texts(const std::vector<Token>& t, Range range) {
  std::vector<Range> out;
  for (std::size_t i = range.first; i < range.second; ++i) {
    if (!is(t[i], "{")) continue;
    const std::size_t end = past_match(t, i) - 1;
    int depth = 0;
    for (std::size_t k = i + 1; k + 4 < end; ++k) {
      if (opens(t[k])) ++depth;
      if (closes(t[k])) --depth;
      if (depth == 0 && is(t[k], ",")) {
        if (ident(t[k + 1], "tk") && ident(t[k + 4], "TextFormat") && k > i + 1) out.emplace_back(i + 1, k);
        break;
      }
    }
  }
  return out;
}

struct SourceFile {
  std::string path;
  std::vector<Token> tokens;
  bool pieces = false;  // lays out styled paragraphs
};

// Grows the table by every function that passes one of its parameters on as a text to
// translate, until nothing more is found.
void add_wrappers(const std::vector<SourceFile>& files, Helpers& helpers) {
  // What each definition's body calls, and the texts of the pieces it builds; where a parameter
  // goes does not change while the table grows.
  struct Body {
    const SourceFile* file;
    Definition def;
    std::vector<std::pair<std::string_view, std::vector<Range>>> calls;
    std::vector<Range> pieces;
  };
  std::vector<Body> bodies;
  for (const auto& f : files) {
    for (auto& d : definitions(f.tokens)) {
      Body b{&f, std::move(d), {}, {}};
      const auto& t = f.tokens;
      for (std::size_t i = b.def.body.first; i + 1 < b.def.body.second; ++i) {
        if (t[i].kind == Token::Ident && is(t[i + 1], "("))
          b.calls.emplace_back(t[i].text, arguments(t, i + 1));
      }
      if (f.pieces) b.pieces = piece_texts(t, b.def.body);
      bodies.push_back(std::move(b));
    }
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& b : bodies) {
      const auto& t = b.file->tokens;
      const auto& params = b.def.params;
      std::set<std::size_t> texts;
      auto note = [&](Range arg) {
        for (std::size_t p = 0; p < params.size(); ++p) {
          if (!params[p].empty() && mentions(t, arg, params[p])) texts.insert(p);
        }
      };
      for (const auto& [name, args] : b.calls) {
        const Helper* h = helper_for(helpers, name, args.size());
        if (!h) continue;
        for (const std::size_t a : h->text_args) {
          if (a < args.size()) note(args[a]);
        }
      }
      for (const Range& piece : b.pieces) note(piece);
      if (texts.empty()) continue;
      auto& list = helpers[b.def.name];
      const auto same =
          std::ranges::find_if(list, [&](const Helper& h) { return h.params == params.size(); });
      if (same == list.end()) {
        list.push_back({params.size(), b.def.required, texts});
        grew = true;
      } else if (!std::ranges::includes(same->text_args, texts)) {
        same->text_args.insert(texts.begin(), texts.end());
        grew = true;
      }
    }
  }
}

// A piece of a styled paragraph written as {"text", format}: the format is a tk::TextFormat
// made on the spot or a variable.
bool piece_at(const std::vector<Token>& t, std::size_t i) {
  if (i + 4 >= t.size() || !is(t[i], "{") || t[i + 1].kind != Token::Literal || !is(t[i + 2], ","))
    return false;
  if (ident(t[i + 3], "tk") && i + 6 < t.size() && ident(t[i + 6], "TextFormat")) return true;
  return t[i + 3].kind == Token::Ident && is(t[i + 4], "}") && !ident(t[i + 3], "true") &&
         !ident(t[i + 3], "false") && !ident(t[i + 3], "nullptr");
}

// The literals handed to the helpers as texts: those standing directly in a text argument (both
// arms of a ?: included) and the texts of styled paragraph pieces.
std::vector<Found> texts_in(const SourceFile& f, const Helpers& helpers) {
  const auto& t = f.tokens;
  std::vector<Found> out;
  for (const Call& c : calls_in(t, {0, t.size()}, helpers)) {
    for (const std::size_t a : c.helper->text_args) {
      if (a >= c.args.size()) continue;
      // In a ?: only the two arms are texts, not what the condition compares.
      std::size_t from = c.args[a].first;
      int depth = 0;
      for (std::size_t k = c.args[a].first; k < c.args[a].second; ++k) {
        if (opens(t[k])) ++depth;
        if (closes(t[k])) --depth;
        if (depth == 0 && is(t[k], "?")) from = k;
      }
      depth = 0;
      for (std::size_t k = from; k < c.args[a].second; ++k) {
        if (opens(t[k])) ++depth;
        if (closes(t[k])) --depth;
        if (depth == 0 && t[k].kind == Token::Literal) out.push_back({f.path, t[k].line, t[k].text});
      }
    }
  }
  if (f.pieces) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (piece_at(t, i)) out.push_back({f.path, t[i + 1].line, t[i + 1].text});
    }
  }
  return out;
}

std::vector<Found> scan(const std::vector<std::pair<std::string, std::string>>& sources) {
  std::vector<SourceFile> files;
  for (const auto& [path, text] : sources) {
    files.push_back({path, tokenize(text),
                     text.find("ui/styled_paragraph.hpp") != std::string::npos ||
                         text.find("StyledPiece") != std::string::npos});
  }
  Helpers helpers = base_helpers();
  add_wrappers(files, helpers);
  std::vector<Found> all;
  for (const auto& f : files) {
    auto found = texts_in(f, helpers);
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

std::vector<Found> scan_program() {
  std::vector<std::pair<std::string, std::string>> sources;
  const fs::path root = fs::path(QUORB_SOURCE_DIR) / "src";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp")) continue;
    // The translator's own module holds the table data, not call sites.
    if (fs::relative(path, root).begin()->string() == "i18n") continue;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    sources.emplace_back(fs::relative(path, root).string(), text.str());
  }
  std::ranges::sort(sources);
  return scan(sources);
}

std::vector<std::string> texts_of(const std::vector<Found>& found) {
  std::vector<std::string> out;
  for (const auto& f : found) out.push_back(f.text);
  return out;
}

TEST(InterfaceTexts, TheScanFindsTheTextsHandedToTranslation) {
  const std::string helpers = R"src(
    #include "ui/styled_paragraph.hpp"
    // A wrapper passes its label on; the id is not translated.
    bool pill(tk::Ui& ui, std::string_view id, std::string_view label, bool on = true) {
      return draw(ui, id, ui::translated_galley(ui.ctx().fonts(), std::string(label), font, c));
    }
    /* One more level. */
    void pill_row(tk::Ui& ui, std::string_view caption) { pill(ui, "row", caption); }
    std::vector<ui::StyledPiece> pieces() { return {{"Lead. ", tk::TextFormat::simple(f, c)}, {"link", link}}; }
    void note(tk::Ui& ui, std::string_view id, std::string_view lead) {
      paint(ui, id, {{std::string(lead), tk::TextFormat::simple(f, c)}});
    }
  )src";
  const std::string calls = R"src(
    // translate("in a comment")
    a = i18n::translate(kind == "ban" ? "Ban" : "Kick") + " " + name;
    b = ui::translated_galley(fonts, "two " "parts", font(ctx, "medium", 13), c);
    c = richtext::translated_visual(u8"\u00a0(x)\"q\"" + std::string(1, '"'));
    d = translate(fmt::format("{} members", n));
    app.set_flash(R"(raw "text")");
    e = not_translate("skipped");
    pill(ui, "pill-id", "Pill", false);
    pill_row(ui, "Caption");
    note(ui, "note-id", "Note lead. ");
    app.start_api_action("PATCH", "/api/x", body, "Saved", false);
    body = {{"content", content}, {"on", true}};
  )src";
  EXPECT_EQ(texts_of(scan({{"helpers.cpp", helpers}, {"calls.cpp", calls}})),
            (std::vector<std::string>{"Lead. ", "link", "Ban", "Kick", "two parts", "\u00a0(x)\"q\"",
                                      "raw \"text\"", "Pill", "Caption", "Note lead. ", "Saved"}));
}

TEST(InterfaceTexts, EveryTextHandedToTranslationIsInTheHebrewTable) {
  const i18n::TranslationTable table = i18n::build_translations();
  const std::vector<Found> found = scan_program();
  ASSERT_GT(found.size(), 200u) << "the scan finds the program's call sites";
  std::size_t missing = 0;
  for (const auto& f : found) {
    if (f.text.empty() || kUntranslated.contains(f.text)) continue;
    if (i18n::translate_with(table, f.text) != f.text) continue;
    ++missing;
    ADD_FAILURE() << f.file << ":" << f.line << ": \"" << f.text << "\" has no Hebrew form in the table";
  }
  EXPECT_EQ(missing, 0u);
}

}  // namespace

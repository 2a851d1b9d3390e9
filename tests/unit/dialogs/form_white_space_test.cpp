// Every form trims the same white space: Unicode's, so a pasted no-break or ideographic space
// counts as blank in a group name, a person search, a username, an edited message and the
// composer alike.
#include <gtest/gtest.h>

#include <functional>

#include "chat/composer.hpp"
#include "chat/conversation_pane.hpp"
#include "dialogs/add_group_dialog.hpp"
#include "dialogs/group_settings_dialog.hpp"
#include "dialogs/new_message_dialog.hpp"
#include "dialogs/settings_dialog.hpp"
#include "tests/unit/dialogs/dialog_fixture.hpp"
#include "unicode/utf8.hpp"

namespace {

using dialogtest::DialogTest;

// The blanks a pasted text brings along, each around a word and alone.
const std::pair<const char*, std::string> kBlanks[] = {
    {"blank", " "},
    {"tab", "\t"},
    {"line feed", "\n"},
    {"no-break space", "\u00a0"},
    {"ideographic space", "\u3000"},
    {"em space", "\u2003"},
    {"narrow no-break space and a tab", "\u202f\t"},
};

TEST(TrimWhiteSpace, CutsUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"  a b  ", "a b"}, {"\u00a0dana\u3000", "dana"}, {"", ""},
      {" \t\n", ""},      {"\u05d0", "\u05d0"},         {"a\u00a0b", "a\u00a0b"},
      {"\xff ", "\xff"},  {"\u200b x", "\u200b x"},  // a zero-width space is no white space
  };
  for (const auto& [text, trimmed] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(utf8::trim_white_space(text), trimmed);
  }
}

class FormWhiteSpace : public DialogTest {};

TEST_F(FormWhiteSpace, EveryFormTrimsTheSameBlanks) {
  struct Form {
    const char* name;
    // What the form makes of a typed text: what it sends, searches or compares.
    std::function<std::string(const std::string&)> take;
    std::string word;        // typed between the blanks
    std::string from_word;   // what the form makes of the word
    std::string from_blank;  // what it makes of the blanks alone
  };
  const svc::User me = [] {
    svc::User u;
    u.name = "Maya";
    u.handle = "maya";
    return u;
  }();
  const Form forms[] = {
      {"new group's name", [&](const std::string& t) { return dialogs::new_group_name(t, me.name); }, "Band",
       "Band", "Maya's group"},
      {"group invite number", [](const std::string& t) { return dialogs::join_code(t); }, "123 456", "123456",
       ""},
      {"new message's search", [](const std::string& t) { return dialogs::user_search_text(t); }, "@alex",
       "alex", ""},
      {"settings' username",
       [&](const std::string& t) {
         ui::SettingsForm form;
         form.handle = t;
         return dialogs::profile_body(form, me).contains("handle") ? std::string("changed")
                                                                   : std::string("same");
       },
       "maya", "same", "changed"},
  };
  for (const auto& form : forms) {
    for (const auto& [blank_name, blank] : kBlanks) {
      SCOPED_TRACE(std::string(form.name) + ", " + blank_name);
      EXPECT_EQ(form.take(blank + form.word + blank), form.from_word);
      EXPECT_EQ(form.take(blank + blank), form.from_blank);
    }
  }
}

TEST_F(FormWhiteSpace, AComposerDraftOfBlanksCannotBeSent) {
  auto& a = signed_in_app(kMe);
  for (const auto& [blank_name, blank] : kBlanks) {
    SCOPED_TRACE(blank_name);
    a.draft = blank + blank;
    EXPECT_FALSE(chat::send_possible(a));
    a.draft = blank + "hi" + blank;
    EXPECT_TRUE(chat::send_possible(a));
  }
}

TEST_F(FormWhiteSpace, AnEditUnchangedButForBlanksSendsNothing) {
  auto& a = signed_in_app(kMe);
  auto m = message(3, 70, kMe);
  m.content = "hello";
  a.messages[70] = {m};
  for (const auto& [blank_name, blank] : kBlanks) {
    SCOPED_TRACE(blank_name);
    workers->spawns.clear();
    a.editing = std::pair{std::int64_t{3}, "hello" + blank};
    chat::apply_pane_requests(a, frames.ctx(), 70, {chat::pane_request::SaveEdit{}});
    EXPECT_FALSE(a.editing);
    EXPECT_TRUE(workers->named("api_action").empty()) << "no PATCH, the message is not marked edited";
  }
}

TEST_F(FormWhiteSpace, AGroupNameOfBlanksPreviewsTheStoredName) {
  for (const auto& [blank_name, blank] : kBlanks) {
    SCOPED_TRACE(blank_name);
    ui::Dialog::GroupSettings form;
    form.group = kGroup;
    form.name = blank + blank;
    auto& a = open(ui::Dialog{std::move(form)});
    EXPECT_TRUE(frames.record().text("CC")) << "the initials of \"Chess club\"";
    EXPECT_FALSE(frames.record().text("?"));
    a.dialog.reset();
  }
}

}  // namespace

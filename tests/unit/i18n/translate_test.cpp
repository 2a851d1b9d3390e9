/*
 * Checks what i18n::translate returns while the interface language is Hebrew. The fixture switches
 * the process-wide setting on before each test and off after it, and most tests pass a local list
 * of inputs and expected outputs to its check function. Together the cases pin which lookup wins
 * when several could apply: an exact pair before a rule, an earlier rule before a later one, and a
 * match on the whole text before one on its trimmed core.
 */
#include "i18n/translate.hpp"

#include "i18n/ui_language.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kLrm = "\u200E";
const std::string kRlm = "\u200F";

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

class TranslateHebrew : public ::testing::Test {
 protected:
  void SetUp() override { i18n::set_ui_hebrew(true); }
  // Runs even when an ASSERT has ended the test body early, so the next test does not inherit
  // Hebrew.
  void TearDown() override { i18n::set_ui_hebrew(false); }

  static void check(std::span<const Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(i18n::translate(c.in), c.out);
    }
  }
};

TEST_F(TranslateHebrew, PairsAndCorePairs) {
  // Keys that end in a blank show that the whole text is looked up before its core: "Replying to "
  // yields a value without that blank, whereas a match on the trimmed core would have put the
  // blank back.
  const Case cases[] = {
      {"empty", "", ""},
      {"exact built-in pair", "Quit", "יציאה"},
      {"core pair keeps the white space around it", "  Quit ", "  יציאה "},
      {"unicode white space counts as white space", "\u00A0Quit\u2003", "\u00A0יציאה\u2003"},
      {"line feed around the core", "\nQuit\n", "\nיציאה\n"},
      {"digits only", "123", "123"},
      {"dash only", "—", "—"},
      {"emoji only", "📎", "📎"},
      {"no ascii letter, padded", "  📎 ", "  📎 "},
      {"emoji with a word is an exact pair", "📎 attachment", "📎 קובץ מצורף"},
      {"pair keeps its trailing blank", "Signed in as ", "מחובר/ת בתור "},
      {"pair without the trailing blank", "Replying to ", "תשובה ל-"},
      {"direction mark inside a value", "Type a name, @username or email",
       "שם, " + kLrm + "@שם משתמש או אימייל"},
      {"keys compare exactly", "quit", "quit"},
      {"built-in pair naming the host", "Opening the call on quorb.chat", "פותחים את השיחה ב-quorb.chat"},
      {"table pair naming the host", "Open quorb.chat", "פתיחת quorb.chat"},
      {"no pair and no rule", "Hello there", "Hello there"},
  };
  check(cases);
}

TEST_F(TranslateHebrew, TemplateRules) {
  // The Version cases separate the two attempts. "Version 1.2 " matches as a whole, so its blank
  // travels inside the group. "Version 1\n" fails as a whole, because the dot stops at the line
  // feed and the dollar needs the true end; the core "Version 1" then matches and the line feed is
  // added back.
  const Case cases[] = {
      {"built-in rule 1 wins over table rule 4", "Message #general", "הודעה ל-" + kLrm + "#general"},
      {"table rule 4", "Message x", "הודעה ל-x"},
      {"built-in rule 2", "Welcome to #x", "ברוכים הבאים ל-" + kLrm + "#x"},
      {"built-in rule 3", "Copy group invite number · 123 456",
       "העתקת מספר הזמנה לקבוצה · " + kLrm + "123 456"},
      {"two groups", "couldn't read a.png: no such file", "לא הצלחנו לקרוא את a.png: no such file"},
      {"core matches where the whole text does not", " Version 1.2 ", " גרסה 1.2 "},
      {"whole text matches, blank stays in the group", "Version 1.2 ", "גרסה 1.2 "},
      {"lazy group and empty second group", "This is the start of the #x channel", "זו תחילת הערוץ #x"},
      {"lazy group and a tail", "This is the start of the #x channel. Say hi", "זו תחילת הערוץ #x. Say hi"},
      {"mark after a group", "New mail from Dana: hi", "מייל חדש מ-Dana" + kRlm + ": hi"},
      {"mark before @", "Online as @dana", "מחובר · " + kLrm + "@dana"},
      {"earlier table rule first", "Delete “Boom”?", "למחוק את „Boom”?"},
      {"later general rule", "Delete Dana?", "למחוק את Dana?"},
      {"typing", "Dana is typing…", "Dana מקליד/ה…"},
      {"unicode digits", "٣ members", "٣ חברים"},
      {"dot does not match a line feed", "Version 1\n2", "Version 1\n2"},
      {"dollar does not match before a final line feed", "Version 1\n", "גרסה 1\n"},
      {"english count only", "Members — five", "Members — five"},
  };
  check(cases);
}

TEST_F(TranslateHebrew, ReplacementFunctions) {
  // The copied rule translates its captured group again. For "Invite link copied copied" the group
  // is "Invite link copied", which itself becomes the prefix plus the translated noun, so the
  // prefix appears twice. A group with no translation is kept as written.
  const Case cases[] = {
      {"members", "Members — 5", "חברים — 5"},
      {"online", "Online — 2", "מחוברים — 2"},
      {"offline", "Offline — 0", "לא מחוברים — 0"},
      {"user noun", "user not found", "המשתמש לא נמצא"},
      {"server is a group", "server not found", "הקבוצה לא נמצא"},
      {"nouns are case-sensitive", "User not found", "User לא נמצא"},
      {"unknown noun kept", "thing not found", "thing לא נמצא"},
      {"an exact pair comes before the rule", "Mail not found", "המייל לא נמצא"},
      {"copied translates its group", "Invite link copied", "הועתק: קישור הזמנה"},
      {"copied keeps an unknown group", "Zz copied", "הועתק: Zz"},
      {"copied nests", "Invite link copied copied", "הועתק: הועתק: קישור הזמנה"},
      {"reacted with a count", "A, B and 3 more reacted with 👍", "A, B ועוד 3 הגיבו עם 👍"},
      {"reacted alone", "A reacted with 👍", "A הגיבו עם 👍"},
      {"reacted, count not at the end", "A and 3 more people reacted with 👍",
       "A and 3 more people הגיבו עם 👍"},
  };
  check(cases);
}

TEST_F(TranslateHebrew, RulesLeftOutOfTheTableNeverMatch) {
  const Case cases[] = {
      {"to with colon", "To: Dana", "To: Dana"},
      {"to lower case", "to Dana", "to Dana"},
      {"you played", "🔊 You played Boom", "🔊 You played Boom"},
      {"someone played", "🔊 Dana played Boom", "🔊 Dana played Boom"},
      {"play for everyone", "Play “Boom” for everyone in the call", "Play “Boom” for everyone in the call"},
      {"preview", "Preview “Boom”", "Preview “Boom”"},
  };
  check(cases);
}

TEST_F(TranslateHebrew, LongAndRepetitiveTextsFinish) {
  const std::string long_text(100'000, 'a');
  EXPECT_EQ(i18n::translate(long_text), long_text);
  EXPECT_EQ(i18n::translate(long_text + " copied"), "הועתק: " + long_text);

  // Each " copied" would translate the rest once more; the nesting stops well before the
  // stack does and leaves the remainder as written.
  std::string copies = "x";
  for (int i = 0; i < 20'000; ++i) copies += " copied";
  const std::string out = i18n::translate(copies);
  // The checks leave the exact nesting limit open: at least two levels must be translated at the
  // front, and at least two " copied" must remain untouched after the x.
  EXPECT_TRUE(out.starts_with("הועתק: הועתק: "));
  EXPECT_NE(out.find("x copied copied"), std::string::npos);
  EXPECT_TRUE(out.ends_with(" copied"));
}

TEST_F(TranslateHebrew, IllFormedTextIsHandled) {
  EXPECT_EQ(i18n::translate("\xFF\xFE"), "\xFF\xFE");
  // The stray byte belongs to the core, so the pair for "Quit" does not apply and the original
  // bytes come back unchanged.
  EXPECT_EQ(i18n::translate(" Quit\xC3"), " Quit\xC3");
  // A rule result is rebuilt from the match, where ill-formed bytes read as U+FFFD.
  EXPECT_EQ(i18n::translate("Dana\xFF is typing…"), "Dana\uFFFD מקליד/ה…");
}

}  // namespace

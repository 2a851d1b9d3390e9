/*
 * Supplies the Hebrew texts compiled into the program: whole strings as pairs, and texts with a
 * variable part as regular expressions with a template. Both functions return spans over
 * function-local statics, so callers may keep the views while the program runs, and nothing is
 * copied per call. The English side is a lookup key, so it has to equal the interface text
 * character for character, down to the em dash, the ellipsis and the final full stop.
 */
#include "i18n/builtin_translations.hpp"

#include <vector>

namespace i18n {

// The list is built on the first call, and the language makes concurrent first callers wait for
// it. It is a vector of std::string rather than a constexpr array because two entries are put
// together from kServiceHost at run time. When an English text changes in the interface, its key
// here must change too, or the lookup misses and the text is no longer translated by this pair.
std::span<const BuiltinPair> builtin_pairs() {
  static const std::vector<BuiltinPair> pairs = {
      {"Voice calls run on the website — this opens it in your browser",
       "שיחות קול פועלות באתר — זה פותח אותו בדפדפן"},
      {"Voice calls run on the website — opening it in your browser",
       "שיחות קול פועלות באתר — פותחים אותו בדפדפן"},
      {"Opening the call on " + std::string(kServiceHost), "פותחים את השיחה ב-" + std::string(kServiceHost)},
      {"That message is further up — load older messages to see it",
       "ההודעה הזאת נמצאת למעלה — אפשר לטעון הודעות ישנות כדי לראות אותה"},
      {"Load older messages", "טעינת הודעות ישנות"},
      {"joined the group.", "הצטרף/ה לקבוצה."},
      {"Jump to the message", "מעבר להודעה"},
      {"Open / download in your browser", "פתיחה / הורדה בדפדפן"},
      {"Open " + std::string(kServiceHost), "פתיחת " + std::string(kServiceHost)},
      {"Check for updates", "בדיקת עדכונים"},
      {"Just a call (it runs on the website). Deleted after 5 minutes with no one in it.",
       "רק שיחה (היא פועלת באתר). נמחקת אחרי 5 דקות שאין בה אף אחד."},
      {"unexpected response", "תשובה לא צפויה"},
      {"unexpected response from the server", "תשובה לא צפויה מהשרת"},
      {"the server did not start a session", "השרת לא פתח חיבור"},
      {"bad response", "תשובה שגויה"},
      {"something went wrong", "משהו השתבש"},
      {"Searching…", "מחפשים…"},
      {"# Text", "# טקסט"},
      {"Desktop notifications for direct messages and mentions — also while the app is closed to the tray",
       "התראות במחשב על הודעות פרטיות ואזכורים — גם כשהאפליקציה סגורה למגש"},
      {"Talk and hang out.", "לדבר ולבלות ביחד."},
      {"Groups, channels, direct messages, calls and screen sharing — right on your desktop, with "
       "notifications even when it's closed.",
       "קבוצות, ערוצים, הודעות פרטיות, שיחות ושיתוף מסך — ישר על המחשב, עם התראות גם כשהאפליקציה סגורה."},
      {"Create or join a group", "יצירת קבוצה או הצטרפות"},
      {"Start a direct message.", "התחלת הודעה פרטית."},
      {"A new version is ready", "גרסה חדשה מוכנה"},
      {"Restart", "הפעלה מחדש"},
      {"Restarts the app on the new version (also happens by itself next time you close it)",
       "מפעיל מחדש את האפליקציה בגרסה החדשה (זה קורה גם לבד בפעם הבאה שסוגרים אותה)"},
      {"sent a file", "שלח/ה קובץ"},
      {"QUORB Chat is still running", "QUORB Chat עדיין פועלת"},
      {"You'll get notifications for new messages here. Right-click the tray icon to quit.",
       "התראות על הודעות חדשות ימשיכו להגיע לכאן. כדי לצאת, לוחצים לחיצה ימנית על הסמל במגש."},
      {"Open QUORB Chat", "פתיחת QUORB Chat"},
      {"Start with Windows", "הפעלה עם Windows"},
      // The tray menu's entry on desktops other than Windows.
      {"Start with the system", "הפעלה עם המערכת"},
      {"Quit", "יציאה"},
  };
  // The span points into the static vector; a vector local to the call would leave it dangling.
  return pairs;
}

std::span<const BuiltinRule> builtin_rules() {
  // Rules 1 to 4 carry a left-to-right mark before "#", the group or "@", so a channel or
  // user name keeps its place next to the Hebrew prefix.
  static constexpr BuiltinRule rules[] = {
      {R"(^Message #(.+)$)", "הודעה ל-\u200E#${1}"},
      {R"(^Welcome to #(.+)$)", "ברוכים הבאים ל-\u200E#${1}"},
      {R"(^Copy group invite number · (.+)$)", "העתקת מספר הזמנה לקבוצה · \u200E${1}"},
      {R"(^This is the beginning of your direct messages with @(.+)\.$)",
       "זו תחילת ההודעות הפרטיות שלך עם \u200E@${1}."},
      {R"(^(.+)\. Your groups and messages are tied to this account and work on any device\.$)",
       "${1}. הקבוצות וההודעות שלך שמורות בחשבון ועובדות בכל מכשיר."},
      {R"(^Restart to update \((.+)\)$)", "הפעלה מחדש לעדכון (${1})"},
      {R"(^Version (.+)$)", "גרסה ${1}"},
      {R"(^(\d+) bytes$)", "${1} בתים"},
      {R"(^Couldn't update: (.+)$)", "העדכון נכשל: ${1}"},
      {R"(^couldn't read (.+): (.+)$)", "לא הצלחנו לקרוא את ${1}: ${2}"},
      {R"(^You have the newest version \((.+)\)$)", "יש לך כבר את הגרסה החדשה ביותר (${1})"},
      {R"(^Couldn't check for updates: (.+)$)", "בדיקת העדכונים נכשלה: ${1}"},
  };
  // The array is constexpr and its views refer to string literals, so this span needs no building
  // at run time.
  return rules;
}

}  // namespace i18n

// What signing out does to every field of the application object, and why. The table must name
// each field that chat_app.hpp declares: a field added without deciding its fate fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "chat_app_fixture.hpp"
#include "notify/tray_thread.hpp"

namespace {

using apptest::ChatAppTest;
using Clock = std::chrono::steady_clock;

// Documents the decision only: the test prints it on failure but never acts on it. What is checked
// is the row's holds, so the two have to be changed together.
enum class Fate { Kept, Cleared };

// The test runs fill for the rows that have one, signs out once and then asks holds. The field
// name is matched against the names found in chat_app.hpp, and why appears in the failure trace.
struct Row {
  std::string field;
  Fate fate;
  const char* why;
  // Gives the field what a signed-in session would leave in it; none: as the session left it.
  std::function<void(app::ChatApp&)> fill;
  // Whether sign-out did to it what the row says; none for a field the test cannot reach.
  std::function<bool(app::ChatApp&)> holds;
};

// The member's plain type, without the reference that .* yields. Because it follows from Member
// and is not deduced from the argument, the table can pass a bare braced list such as {10} as the
// value.
template <auto Member>
using FieldType = std::remove_cvref_t<decltype(std::declval<app::ChatApp&>().*Member)>;

// Strings and containers answer empty(), optionals has_value(), and what has neither is compared
// with T{}, so false and 0 count as cleared. An optional string that holds "" is not empty here,
// since only has_value() is asked.
template <class T>
bool is_empty(const T& value) {
  if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else if constexpr (requires { value.has_value(); }) {
    return !value.has_value();
  } else {
    return value == T{};
  }
}

// Emptied, reset or set back to its initial value.
template <auto Member>
Row cleared(const char* field, const char* why, FieldType<Member> value) {
  // The value must not itself count as empty, or the row would hold even if sign-out left the
  // field alone. The lambda keeps its own copy, since the parameter ends with this call.
  return {field, Fate::Cleared, why, [value](app::ChatApp& a) { a.*Member = value; },
          [](app::ChatApp& a) { return is_empty(a.*Member); }};
}

// Sign-out must leave exactly the value that fill put in, so the type needs ==. A value unlike the
// field's initial one also catches a reset.
template <auto Member>
Row kept(const char* field, const char* why, FieldType<Member> value) {
  return {field, Fate::Kept, why, [value](app::ChatApp& a) { a.*Member = value; },
          [value](app::ChatApp& a) { return a.*Member == value; }};
}

// A handle the object was built with: the very same one afterwards.
template <auto Member>
Row same(const char* field, const char* why) {
  // Both lambdas share this one cell: fill records the handle just before sign-out and holds
  // compares with it. With a separate copy in each, what fill stored would never reach holds. The
  // cell also stays shared when the row is copied into the vector.
  auto before = std::make_shared<FieldType<Member>>();
  return {field, Fate::Kept, why, [before](app::ChatApp& a) { *before = a.*Member; },
          [before](app::ChatApp& a) { return a.*Member == *before; }};
}

// The row's name comes from the same word as the member pointer, so a misspelt field does not
// compile. The preprocessor splits arguments at commas outside round brackets, and braces do not
// protect them; that is why a value such as (std::optional<svc::StagedUpdate>({"2027.1",
// "/tmp/x"})) or a map type with two parameters is wrapped in an extra pair.
#define CLEARED(field, why, value) cleared<&app::ChatApp::field>(#field, why, value)
#define KEPT(field, why, value) kept<&app::ChatApp::field>(#field, why, value)
#define SAME(field, why) same<&app::ChatApp::field>(#field, why)

// The data members of class ChatApp as chat_app.hpp declares them, in order.
std::vector<std::string> declared_fields() {
  // A header that cannot be opened leaves the text empty, so the search below finds nothing and
  // the list comes back empty; the test's check on the count reports that.
  std::ifstream in(std::string(QUORB_SOURCE_DIR) + "/src/app/chat_app.hpp");
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  // The match wants the class at the start of a line with its brace right after the name, which
  // passes over a forward declaration. Adding a base class would make it fail and return no names.
  const auto begin = text.find("\nclass ChatApp {");
  if (begin == std::string::npos) return {};
  // The class body without comments.
  std::string body;
  int depth = 0;
  for (std::size_t i = text.find('{', begin); i < text.size(); ++i) {
    // Moves on to the newline, which is then copied into the body, so the words on both sides of a
    // comment stay apart. Dropping comments first keeps their semicolons, commas and braces out of
    // the splitting below.
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    }
    // The class's own opening brace makes depth 1 and is skipped; inner ones raise it further and
    // are copied. The brace that brings depth back to 0 ends the body and is left out as well.
    if (text[i] == '{' && ++depth == 1) continue;
    if (text[i] == '}' && --depth == 0) break;
    body += text[i];
  }
  // Statements at the class's own level: a ";" there, or a "}" closing an inline function body
  // (a brace initialiser is followed by "," or ";").
  std::vector<std::string> statements;
  std::string current;
  depth = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    current += c;
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) {
      // Looks past white space to tell the two uses of a brace apart. In "int n{3};" a ";" comes
      // next, so the statement runs on to it; after "void f() { g(); }" another declaration or the
      // end follows, so it is cut at the brace. The ";" after g() is at depth 1 and cuts nothing.
      const auto next = body.find_first_not_of(" \n\t", i + 1);
      if (next == std::string::npos || (body[next] != ';' && body[next] != ',')) {
        statements.push_back(current);
        current.clear();
      }
    }
    if (c == ';' && depth == 0) {
      statements.push_back(current);
      current.clear();
    }
  }
  std::vector<std::string> fields;
  for (auto s : statements) {
    // A label has no ";" of its own, so it sticks to the front of the statement after it and has
    // to go before the prefix tests below.
    for (const char* label : {"public:", "private:", "protected:"}) {
      for (auto at = s.find(label); at != std::string::npos; at = s.find(label))
        s.erase(at, std::strlen(label));
    }
    const auto first = s.find_first_not_of(" \n\t");
    if (first == std::string::npos) continue;
    s = s.substr(first);
    // None of these is data held by each object. Operators need their own test because the "=" in
    // "operator=" would look like the start of an initialiser and put the word operator on the
    // list.
    if (s == ";" || s.starts_with("static ") || s.starts_with("using ") || s.starts_with("friend ") ||
        s.find("operator") != std::string::npos)
      continue;
    // Declarators at the outermost level, each named by its last identifier before an
    // initialiser, "," or ";"; a "(" there before any initialiser makes it a function.
    std::vector<std::string> names;
    // token is the word being read, last the one completed before it. For "std::optional<int> a, b
    // = 3;" the comma pushes a and clears last, the "=" pushes b and sets in_initialiser, the 3 is
    // ignored and the ";" pushes nothing more, giving a and b.
    std::string token, last;
    int angle = 0, paren = 0, brace = 0;
    bool function = false, in_initialiser = false;
    const auto is_ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (const char c : s) {
      // The counters change after this block, so an opening bracket is still seen at the outer
      // level and its closing partner is not. That is how "(" and "{" get noticed while what they
      // enclose is passed over. In "std::function<int(int)> g;" the "(" lies within angle
      // brackets, so g counts as a field.
      if (angle == 0 && paren == 0 && brace == 0) {
        if (!in_initialiser && is_ident(c)) {
          token += c;
        } else {
          if (!token.empty()) last = token;
          token.clear();
          if (c == '(' && !in_initialiser) function = true;
          if ((c == '=' || c == '{') && !in_initialiser) {
            names.push_back(last);
            in_initialiser = true;
          } else if (c == ',' || c == ';') {
            // With an initialiser the name was pushed at its start; pushing here too would list it
            // twice.
            if (!in_initialiser) names.push_back(last);
            in_initialiser = false;
            last.clear();
          }
        }
      }
      if (c == '<') ++angle;
      // A ">" without an open "<", as in "->", must not take the counter below zero, or what
      // follows would no longer count as outermost.
      if (c == '>' && angle > 0) --angle;
      if (c == '(') ++paren;
      if (c == ')') --paren;
      if (c == '{') ++brace;
      if (c == '}') --brace;
    }
    if (function) continue;
    for (const auto& n : names) {
      if (!n.empty()) fields.push_back(n);
    }
  }
  return fields;
}

// Remembers whether a sound is playing, so the ring row can tell that sign-out silenced it and did
// not merely drop the ring.
class RecordingWindow : public app::WindowHooks {
 public:
  void start_ringtone() override { sounding = true; }
  void stop_sound() override { sounding = false; }
  bool sounding = false;
};

class SignOutTest : public ChatAppTest {};

TEST_F(SignOutTest, EveryFieldHasItsFate) {
  auto& a = signed_in_app(1);
  auto window = std::make_shared<RecordingWindow>();
  // Has to come before the fills: the window_hooks row records the handle then, and the ring row
  // watches this same object through window.
  a.window_hooks = window;
  const auto noon = Clock::now();
  svc::Message quoted = message(40, 10, 2);

  // Rows are written by hand where the macros do not fit, for instance where several conditions
  // decide or the outcome is neither empty nor the same value. messages_version is set to 5, and
  // any other number afterwards counts as bumped. A new hand-written row must put in something
  // that sign-out has to change, or its check proves nothing.
  const std::vector<Row> table = {
      // --- shared handles and channels ---
      {"api", Fate::Kept, "the one client of the process; only its session is forgotten", nullptr,
       [](app::ChatApp& a) { return !svc::session_token(a.api); }},
      {"events_tx", Fate::Kept, "the one event channel of the process", nullptr,
       [](app::ChatApp& a) {
         // Sends before it receives, so an open channel has at least this notice to hand out;
         // try_recv alone would find nothing in a working but idle channel.
         a.events_tx.send(svc::AppEvent{svc::AppEvent::Notice{"still open"}});
         return a.events_rx.try_recv().has_value();
       }},
      {"events_rx", Fate::Kept, "the one event channel of the process", nullptr,
       [](app::ChatApp& a) {
         a.events_tx.send(svc::AppEvent{svc::AppEvent::Notice{"still open"}});
         return a.events_rx.try_recv().has_value();
       }},
      {"tray", Fate::Kept, "the tray thread lives as long as the process", nullptr,
       [](app::ChatApp& a) { return notify::tray_item_shown(a.tray); }},
      KEPT(tray_window, "the tray window lives as long as the process", std::uintptr_t{77}),
      KEPT(waiting_for_tray, "a tray start waits for the desktop's tray, signed in or not", true),
      KEPT(tray_wait_until, "the end of that wait",
           std::optional<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{})),
      SAME(ui, "the window's host, built once"),
      SAME(desktop, "the desktop's hooks, built once"),
      SAME(workers, "the workers' starter, built once"),
      {"stop_flag", Fate::Kept, "set, so the live-session thread ends; the next sign-in makes a new flag",
       nullptr, [](app::ChatApp& a) { return a.stop_flag->load(); }},
      {"notify_state", Fate::Cleared, "back to its initial value: no notifications for the account that left",
       nullptr, [](app::ChatApp& a) { return a.notify_state->snapshot() == svc::NotifyState{}; }},
      {"live_commands", Fate::Kept, "the stopped session's sender; the next sign-in replaces it", nullptr,
       [](app::ChatApp& a) { return a.live_commands.has_value(); }},
      CLEARED(live_started, "the next sign-in starts its own live session", true),

      // --- account, language and look ---
      CLEARED(me, "nobody is signed in", user(1, "me")),
      CLEARED(unverified_user, "the signed-out screen is the welcome screen, not the e-mail check",
              user(1, "me")),
      KEPT(checking_session, "no check runs, and sign-out starts none", false),
      CLEARED(live_connected, "the live session has stopped", true),
      KEPT(language_chosen, "a setting of this computer", true),
      KEPT(theme_choice, "a setting of this computer", std::optional<bool>(false)),
      KEPT(dark_theme, "the palette in use", false),
      KEPT(guest_color, "the welcome form's colour", std::int64_t{7}),
      KEPT(guest_name, "the welcome form's text", std::string("Pat")),
      KEPT(guest_error, "the welcome form's text", std::string("try again")),
      KEPT(account_email, "the account form keeps the address for the next sign-in",
           std::string("pat@example.com")),
      CLEARED(account_password, "a secret: the next person must not sign in with it",
              std::string("hunter22")),
      KEPT(account_name, "the account form's text", std::string("Pat")),
      KEPT(account_error, "the account form's text", std::string("wrong email or password")),
      CLEARED(creating_account, "the account form returns to its sign-in tab", true),
      KEPT(signing_in, "no sign-in runs while signed in; sign-out does not touch it", false),
      {"email_check", Fate::Cleared, "the code form of the account that left",
       [](app::ChatApp& a) {
         a.email_check = {"123456", "wrong code", true};
       },
       [](app::ChatApp& a) {
         return a.email_check.code.empty() && a.email_check.error.empty() && !a.email_check.busy;
       }},

      // --- service data ---
      CLEARED(servers, "the account's groups", {group(5, {channel(10)})}),
      CLEARED(dms, "the account's conversations", {dm(20, {1, 2})}),
      KEPT(users, "people's records: names show at once, and every sign-in refreshes them",
           (std::unordered_map<std::int64_t, svc::User>{{2, user(2, "Noa")}})),
      CLEARED(messages, "the account's messages",
              (std::unordered_map<std::int64_t, std::vector<svc::Message>>{{10, {message(41, 10)}}})),
      CLEARED(history_requested, "the next account loads its own history", {10}),
      CLEARED(has_older, "the account's history", (std::unordered_map<std::int64_t, bool>{{10, true}})),
      KEPT(older_loading, "a page on its way is not asked for twice", (std::unordered_set<std::int64_t>{10})),
      CLEARED(read_positions, "the account's read state",
              (std::unordered_map<std::int64_t, std::int64_t>{{10, 41}})),
      CLEARED(unread, "the account's read state", (std::unordered_map<std::int64_t, std::int64_t>{{10, 3}})),
      CLEARED(unread_marker, "the account's read state",
              (std::unordered_map<std::int64_t, std::int64_t>{{10, 40}})),
      KEPT(last_channel, "where each group was left, kept on purpose",
           (std::unordered_map<std::int64_t, std::int64_t>{{5, 10}})),
      KEPT(voice_members, "who is in each call: the next live snapshot replaces it",
           (std::unordered_map<std::int64_t, std::vector<std::int64_t>>{{30, {2}}})),
      KEPT(typing, "entries run out by themselves",
           (std::unordered_map<std::int64_t, std::unordered_map<std::int64_t, Clock::time_point>>{
               {10, {{2, noon}}}})),
      KEPT(friend_invites_sent, "a person invited once shows \"Invited\" until the program ends",
           (std::set<std::pair<std::int64_t, std::int64_t>>{{5, 2}})),
      KEPT(friend_invites_pending, "the invitation's answer removes it",
           (std::set<std::pair<std::int64_t, std::int64_t>>{{5, 3}})),

      // --- navigation, composer and overlays ---
      CLEARED(open_channel, "no conversation is in view", std::optional<std::int64_t>(10)),
      {"selection", Fate::Cleared, "home", [](app::ChatApp& a) { a.selection = app::Selection::group(5); },
       [](app::ChatApp& a) { return a.selection == app::Selection::home(); }},
      CLEARED(draft, "the next account must not send it", std::string("see you")),
      CLEARED(reply_to, "the next account must not reply to the old one's message", quoted),
      CLEARED(editing, "a message of the account that left",
              (std::optional<std::pair<std::int64_t, std::string>>{{41, "fixed"}})),
      CLEARED(jump_target, "a message of the account that left", std::optional<std::int64_t>(41)),
      CLEARED(jump_flash, "a message of the account that left",
              (std::optional<std::pair<std::int64_t, Clock::time_point>>{{41, noon}})),
      CLEARED(acts_bar, "a message row of the account that left",
              (std::optional<std::pair<std::int64_t, tk::Rect>>{{41, tk::Rect{}}})),
      CLEARED(acts_bar_prev, "a message row of the account that left",
              (std::optional<std::pair<std::int64_t, tk::Rect>>{{41, tk::Rect{}}})),
      CLEARED(revealed_spoilers, "the next account reveals its own", {41}),
      {"pending_uploads", Fate::Cleared, "the next account must not send the old one's files",
       [](app::ChatApp& a) { a.pending_uploads = {upload(3, "cat.png")}; },
       [](app::ChatApp& a) { return a.pending_uploads.empty(); }},
      KEPT(next_upload_id, "upload ids are unique within the process", std::uint64_t{4}),
      CLEARED(last_typing_sent, "the next session says it is typing at once",
              std::optional<Clock::time_point>(noon)),
      {"dialog", Fate::Cleared, "closed",
       [](app::ChatApp& a) { a.dialog = ui::Dialog{ui::Dialog::Invite{5}}; },
       [](app::ChatApp& a) { return !a.dialog; }},
      {"popup", Fate::Cleared, "a menu of the account that left",
       [](app::ChatApp& a) {
         a.popup = ui::Popup{ui::Popup::UserCard{2}, 10, 10};
       },
       [](app::ChatApp& a) { return !a.popup; }},
      {"flash", Fate::Kept, "the line runs out by itself",
       [noon](app::ChatApp& a) {
         a.flash = ui::Flash{"Saved", noon};
       },
       [](app::ChatApp& a) { return a.flash && a.flash->text == "Saved"; }},
      {"row_heights", Fate::Cleared, "measured for the messages that are gone",
       [](app::ChatApp& a) {
         a.row_heights[41] = {1, 20.0f};
       },
       [](app::ChatApp& a) { return a.row_heights.empty(); }},
      {"list_plans", Fate::Cleared, "the places of the rows that are gone",
       [](app::ChatApp& a) { a.list_plans[41] = {}; },
       [](app::ChatApp& a) { return a.list_plans.empty(); }},
      {"messages_version", Fate::Cleared, "bumped: every list of messages changed",
       [](app::ChatApp& a) { a.messages_version = 5; },
       [](app::ChatApp& a) { return a.messages_version != 5; }},
      {"rich_text_cache", Fate::Cleared, "laid out for the messages that are gone",
       [](app::ChatApp& a) { a.rich_text_cache[41] = {}; },
       [](app::ChatApp& a) { return a.rich_text_cache.empty(); }},
      CLEARED(rich_text_used, "ids of the messages that are gone", std::vector<std::int64_t>{41}),
      CLEARED(rich_text_used_before, "ids of the messages that are gone", std::vector<std::int64_t>{41}),
      KEPT(rich_text_trim_due, "a pending hand-back of freed heap to the system, no one's data", true),
      CLEARED(composer_focus, "no composer is shown", true),
      CLEARED(scroll_to_bottom, "no conversation is shown", true),
      CLEARED(group_number_text, "a number typed by the account that left", std::string("123")),
      CLEARED(last_user_search, "the next account's first search must run", std::string("noa")),
      CLEARED(edit_focus, "no message is being edited", true),
      CLEARED(mention_index, "no mention list is open", std::size_t{2}),
      CLEARED(mention_dismissed, "the draft it belonged to is gone", std::optional<std::string>("@a")),

      // --- calls, update and window ---
      {"call_session", Fate::Cleared, "the account's call ends",
       [](app::ChatApp& a) {
         a.call_session = calls::CallSession{};
         a.call_session->channel_id = 30;
       },
       [](app::ChatApp& a) { return !a.call_session; }},
      {"standby_call_window", Fate::Cleared, "it holds the account's hand-off",
       [](app::ChatApp& a) { a.standby_call_window = calls::StandbyCallWindow{}; },
       [](app::ChatApp& a) { return !a.standby_call_window; }},
      {"ring", Fate::Cleared, "its time-out runs only while signed in: it would ring for ever",
       [noon, window](app::ChatApp& a) {
         // The ring is put in directly, without start_ringtone, so the sound has to be switched on
         // by hand. The row then asks for both: no ring left and the sound stopped.
         a.ring = app::Ring{20, 2, noon};
         window->sounding = true;
       },
       [window](app::ChatApp& a) { return !a.ring && !window->sounding; }},
      KEPT(voice_prefs, "a setting of this computer", (calls::VoicePrefs{.mic = "Mic"})),
      KEPT(devices, "the devices of this computer",
           (std::optional<calls::DeviceLists>({{"Mic"}, {"Speakers"}}))),
      {"call_window_rect", Fate::Kept, "valid only in the frame that drew it", nullptr, nullptr},
      KEPT(staged_update, "the update is for this computer",
           (std::optional<svc::StagedUpdate>({"2027.1", "/tmp/x"}))),
      KEPT(window_hidden, "the window's state", false),
      KEPT(window_active, "the window's state", true),
      KEPT(hide_countdown, "the start's own hiding", 0),
      KEPT(frames, "counts the process's frames", std::uint64_t{9}),
      KEPT(tray_note_shown, "shown once per process", true),
      KEPT(hidden_since, "the window's state", std::optional<Clock::time_point>(noon)),
      KEPT(last_prewarm, "the frame resets it once it sees the account gone",
           std::optional<Clock::time_point>(noon)),
      {"stats", Fate::Kept, "the frame statistics", [](app::ChatApp& a) { a.stats.frames = 5; },
       [](app::ChatApp& a) { return a.stats.frames == 5; }},
      KEPT(show_members, "a setting of this computer", true),
      KEPT(notifications_on, "a setting of this computer", false),
      KEPT(sound_on, "a setting of this computer", false),
      CLEARED(attention_wanted, "asked for by a message of the account that left", true),
      CLEARED(ring_attention_wanted, "asked for by the ring that ended", true),
      {"steady_now", Fate::Kept, "the clock", nullptr,
       [](app::ChatApp& a) { return static_cast<bool>(a.steady_now); }},
      {"utc_now_ms", Fate::Kept, "the clock",
       [](app::ChatApp& a) { a.utc_now_ms = [] { return std::int64_t{5}; }; },
       [](app::ChatApp& a) { return a.utc_now_ms && a.utc_now_ms() == 5; }},
      SAME(window_hooks, "the native window"),
      KEPT(quitting, "the process's state", false),
      KEPT(last_launch, "a late launch result must not match a newer window", std::uint64_t{6}),
      {"call_account", Fate::Kept, "the frame compares the account with it, and ends that account's calls",
       [](app::ChatApp& a) { a.call_account = std::optional<std::int64_t>(1); },
       [](app::ChatApp& a) { return a.call_account == std::optional<std::optional<std::int64_t>>(1); }},

      // --- private ---
      {"build_client_", Fate::Kept, "makes the logout's own client (the logout tests see it)", nullptr,
       nullptr},
  };

  // Every declared field is in the table, and the table names nothing else.
  const auto declared = declared_fields();
  // An empty or cut-off list would make the comparisons below meaningless, so the test stops here.
  // The bound lies well below the number of rows and merely tells a real parse from a failed one.
  ASSERT_GT(declared.size(), 50u) << "chat_app.hpp could not be read";
  std::set<std::string> listed;
  // insert gives false in second for a name already present, so a field listed in two rows is
  // caught.
  for (const auto& row : table) EXPECT_TRUE(listed.insert(row.field).second) << row.field << " twice";
  for (const auto& name : declared) {
    EXPECT_TRUE(listed.contains(name)) << "ChatApp::" << name << ": decide what sign-out does to it";
  }
  // The opposite direction catches a row left behind by a removed or renamed field. Macro rows
  // would already fail to compile, but hand-written ones carry their name as a plain string.
  for (const auto& name : listed) {
    EXPECT_NE(std::ranges::find(declared, name), declared.end()) << name << " is not a field of ChatApp";
  }

  // The fills all run before the single sign_out, so fields that affect one another are tested
  // together. An empty std::function tests false; calling it would throw.
  for (const auto& row : table) {
    if (row.fill) row.fill(a);
  }
  a.sign_out();
  for (const auto& row : table) {
    // call_window_rect and build_client_ have no holds; their rows are there for the name
    // comparison above.
    if (!row.holds) continue;
    // A failure then reads, for example, "draft cleared: the next account must not send it". As
    // the check below is an EXPECT, the remaining rows are still tested after one fails.
    SCOPED_TRACE(row.field + (row.fate == Fate::Kept ? " kept: " : " cleared: ") + row.why);
    EXPECT_TRUE(row.holds(a));
  }
}

}  // namespace

/*
 * Checks how an incoming message frame becomes a desktop notification, in two steps.
 * decide_notification weighs the frame against the shared NotifyState and yields a title, body and
 * channel or nothing; deliver_notification then writes the toast log and queues a tray request.
 * The mention rule is also tested by itself through mentions_me. Helpers build a signed-in state
 * and message frames, so a test states just what differs from the usual case.
 */
#include "service/live_notification.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/mentions.hpp"

namespace svc {
namespace {

constexpr std::int64_t kMe = 7;
constexpr std::int64_t kDm = 50;
constexpr std::int64_t kGroupChannel = 10;
// Left out of channel_titles below, so a notification for it carries the author's name alone.
constexpr std::int64_t kUntitledChannel = 11;

// Channel 50 is the one direct conversation, where a message notifies without a mention; in other
// channels it takes a mention or a reply. The handle has a capital letter, so matching "@alex"
// needs case folding on the handle's side too.
std::shared_ptr<SharedNotifyState> signed_in_state() {
  auto state = make_notify_state();
  state->update([](NotifyState& s) {
    s.my_id = kMe;
    s.my_handle = "Alex";
    s.dm_channel_ids = {kDm};
    s.channel_titles = {{kGroupChannel, "#general \u00b7 Team"}};
  });
  return state;
}

nlohmann::json message_frame(std::int64_t channel, std::int64_t author, std::string content,
                             nlohmann::json author_member = {{"name", "Bob"}}) {
  nlohmann::json frame = {
      {"t", "message"},
      {"message", {{"id", 1}, {"channel_id", channel}, {"author_id", author}, {"content", content}}}};
  // Passing nullptr for the author leaves the key out of the frame altogether, while a string or
  // number is stored as it is, to form malformed authors.
  if (!author_member.is_null()) frame["author"] = std::move(author_member);
  return frame;
}

// The angle brackets show which text went through translation: the body for empty content becomes
// "<sent a file>", while the fallback name "someone" stays bare.
std::string fake_translate(const std::string& text) {
  return "<" + text + ">";
}

TEST(DecideNotification, Table) {
  nlohmann::json reply_to_me = message_frame(kGroupChannel, 8, "sure");
  // The text "sure" mentions nobody, so the author of the quoted message alone decides these two
  // rows.
  reply_to_me["message"]["reply"] = {{"id", 3}, {"author_id", kMe}};
  nlohmann::json reply_to_other = message_frame(kGroupChannel, 8, "sure");
  reply_to_other["message"]["reply"] = {{"id", 3}, {"author_id", 9}};

  struct Case {
    const char* name;
    nlohmann::json frame;
    // Silences just the channel it names: with 50 in view a message in 50 is quiet, with 10 in
    // view the same message still notifies.
    std::optional<std::int64_t> viewed;
    std::optional<std::string> title;  // absent: no notification
    std::string body;
  } cases[] = {
      {"own message", message_frame(kDm, kMe, "hi"), std::nullopt, std::nullopt, ""},
      {"conversation in view", message_frame(kDm, 8, "hi"), kDm, std::nullopt, ""},
      {"other conversation in view", message_frame(kDm, 8, "hi"), kGroupChannel, "Bob", "hi"},
      {"any direct message", message_frame(kDm, 8, "hi"), std::nullopt, "Bob", "hi"},
      {"@everyone in any case", message_frame(kGroupChannel, 8, "look @EveryOne"), std::nullopt,
       "Bob \u00b7 #general \u00b7 Team", "look @EveryOne"},
      {"@handle in another case", message_frame(kGroupChannel, 8, "hey @aLEX!"), std::nullopt,
       "Bob \u00b7 #general \u00b7 Team", "hey @aLEX!"},
      {"longer handle with my handle as start", message_frame(kGroupChannel, 8, "@alexandra"), std::nullopt,
       "Bob \u00b7 #general \u00b7 Team", "@alexandra"},
      {"handle without @", message_frame(kGroupChannel, 8, "alex is here"), std::nullopt, std::nullopt, ""},
      {"reply to me", reply_to_me, std::nullopt, "Bob \u00b7 #general \u00b7 Team", "sure"},
      {"reply to someone else", reply_to_other, std::nullopt, std::nullopt, ""},
      {"plain text in a group", message_frame(kGroupChannel, 8, "hello all"), std::nullopt, std::nullopt, ""},
      {"group channel without title", message_frame(kUntitledChannel, 8, "@alex"), std::nullopt, "Bob",
       "@alex"},
      {"no author", message_frame(kDm, 8, "hi", nullptr), std::nullopt, "someone", "hi"},
      {"author name not a string", message_frame(kDm, 8, "hi", {{"name", 5}}), std::nullopt, "someone", "hi"},
      {"author not an object", message_frame(kDm, 8, "hi", "Bob"), std::nullopt, "someone", "hi"},
      {"empty author name", message_frame(kDm, 8, "hi", {{"name", ""}}), std::nullopt, "", "hi"},
      {"empty content", message_frame(kDm, 8, ""), std::nullopt, "Bob", "<sent a file>"},
      {"message missing author_id",
       {{"t", "message"}, {"message", {{"id", 1}, {"channel_id", kDm}}}},
       std::nullopt,
       std::nullopt,
       ""},
      {"message member absent", {{"t", "message"}}, std::nullopt, std::nullopt, ""},
      {"message in array form",
       {{"t", "message"}, {"message", {1, kDm, 8, "arr"}}},
       std::nullopt,
       "someone",
       "arr"},
  };
  // Some rows fix less obvious rules. "@alexandra" notifies Alex because a handle matches as a
  // prefix, an empty author name is kept rather than replaced by "someone", and a message in array
  // form is read by position as id, channel, author and content.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = signed_in_state();
    state->update([&](NotifyState& s) { s.viewed_channel = c.viewed; });
    auto note = decide_notification(c.frame, *state, fake_translate);
    // A mismatch ends the whole table here, which keeps the lines below from reading an absent
    // title.
    ASSERT_EQ(note.has_value(), c.title.has_value());
    if (!note) continue;
    EXPECT_EQ(note->title, *c.title);
    EXPECT_EQ(note->body, c.body);
    // The array form has no "channel_id" key, and looking one up would throw, so its channel is
    // given directly.
    EXPECT_EQ(note->channel_id,
              c.frame["message"].is_array() ? kDm : c.frame["message"]["channel_id"].get<std::int64_t>());
  }
}

TEST(DecideNotification, NobodySignedInNotifiesNothing) {
  // Taken as created, with no user or channels filled in.
  auto state = make_notify_state();
  EXPECT_FALSE(decide_notification(message_frame(kDm, 8, "hi"), *state, fake_translate).has_value());
  // With no translation given the English text is used.
  auto signed_in = signed_in_state();
  auto note = decide_notification(message_frame(kDm, 8, ""), *signed_in, nullptr);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->body, "sent a file");
}

// Both the handle and the content are folded before they are compared. The Greek row needs more
// than ASCII folding, since none of its letters are ASCII. An empty handle must not match a bare
// "@", yet "@everyone" works without a handle.
TEST(MentionsMe, LowerCasesFullUnicode) {
  struct Case {
    const char* handle;
    const char* content;
    bool expected;
  } cases[] = {
      {"Ölaf", "hi @ÖLAF", true}, {"σοφία", "@ΣΟΦΊΑ look", true}, {"", "@ hello", false},
      {"", "@everyone", true},    {"bob", "\xff\xfe @BOB", true},  // invalid bytes do not hide the rest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    Message m;
    m.author_id = 8;
    m.content = c.content;
    EXPECT_EQ(mentions_me(c.handle, kMe, m), c.expected);
  }
  Message own;
  // One's own message is no mention, even when it addresses everyone.
  own.author_id = kMe;
  own.content = "@everyone";
  EXPECT_FALSE(mentions_me("alex", kMe, own));
}

class ToastLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs running at the same time out of each other's
    // log.
    path_ = std::filesystem::temp_directory_path() / ("toast-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(path_);
    ::setenv("QUORB_TOAST_LOG", path_.c_str(), 1);
  }
  // Unsets the variable as well, so that later tests in this process do not write to the log.
  void TearDown() override {
    ::unsetenv("QUORB_TOAST_LOG");
    std::filesystem::remove(path_);
  }
  // Returns an empty string when the file does not exist, so a missing log shows up as a failed
  // comparison.
  std::string log_text() {
    std::ifstream in(path_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path path_;
};

TEST_F(ToastLog, WrittenAlsoWhileNotificationsAreOff) {
  for (bool off : {false, true}) {
    SCOPED_TRACE(off);
    // Both passes expect the same text, so the second must not start with the lines of the first.
    std::filesystem::remove(path_);
    auto state = signed_in_state();
    state->update([&](NotifyState& s) { s.notifications_off = off; });
    auto [sender, receiver] = make_channel<notify::TrayRequest>();
    notify::TrayHandle tray{sender, nullptr};
    const LiveNotification note{kDm, "Bob", "two\nlines"};
    deliver_notification(note, *state, tray);
    deliver_notification(note, *state, tray);
    // Two deliveries give two records, which shows that the log is appended to. The line break in
    // the body is written unescaped, so one record can span several lines.
    EXPECT_EQ(log_text(),
              "toast channel=50 title=Bob body=two\nlines\ntoast channel=50 title=Bob body=two\nlines\n");
    int queued = 0;
    while (receiver.try_recv()) ++queued;
    // Switching notifications off holds back the tray requests but not the log.
    EXPECT_EQ(queued, off ? 0 : 2);
  }
}

// The parent directory does not exist, so the log cannot be opened; the tray request must still be
// queued.
TEST_F(ToastLog, UnwritableFileIsIgnored) {
  ::setenv("QUORB_TOAST_LOG", "/nonexistent-dir/x/toast.log", 1);
  auto state = signed_in_state();
  auto [sender, receiver] = make_channel<notify::TrayRequest>();
  deliver_notification(LiveNotification{kDm, "Bob", "hi"}, *state, notify::TrayHandle{sender, nullptr});
  EXPECT_TRUE(receiver.try_recv().has_value());
}

}  // namespace
}  // namespace svc

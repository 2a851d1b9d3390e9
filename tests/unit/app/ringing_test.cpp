// Ringing for direct calls, driven by live "voice" events as the service sends them: when a
// call rings, who is the caller, what stops it, and what the desktop is asked to do.

#include "chat_app_fixture.hpp"
#include "toolkit/context.hpp"

namespace {

using apptest::ChatAppTest;

// Stands in for the desktop window and writes one word per request into a log. The log is shared
// with the test, which counts the words afterwards to see how often each request was made.
class RingWindow : public app::WindowHooks {
 public:
  explicit RingWindow(std::shared_ptr<apptest::Log> log) : log_(std::move(log)) {}
  void show_main_window() override { log_->push_back("show"); }
  void start_ringtone() override { log_->push_back("ringtone"); }
  void stop_sound() override { log_->push_back("stop-sound"); }

 private:
  std::shared_ptr<apptest::Log> log_;
};

// One live "voice" event: a channel and the user ids in it.
struct Voice {
  // The list is the full set of people in the channel after a change, not the difference: an empty
  // one means all have left. Its order matters, as the first newcomer listed becomes the caller.
  std::int64_t channel;
  std::vector<std::int64_t> members;
};

nlohmann::json voice_frame(const Voice& v) {
  // Made an array explicitly so that a channel nobody is in sends an empty list and not null.
  nlohmann::json members = nlohmann::json::array();
  for (const auto id : v.members) members.push_back({{"user", id}, {"since", 0}});
  return {{"t", "voice"}, {"channel", v.channel}, {"members", members}};
}

class RingingTest : public ChatAppTest {};

TEST_F(RingingTest, VoiceEventsStartAndStopTheRing) {
  // Bob gets a user record below and Cy does not, which is why Cy's calls are announced as
  // "someone". The group voice channel is in no direct conversation, so it cannot ring.
  constexpr std::int64_t kMe = 1, kBob = 2, kCy = 3, kDm = 20, kOtherDm = 21, kGroupVoice = 50;
  struct Case {
    const char* name;
    std::vector<Voice> events;
    // The state after the last event, whereas the counts and balloons below add up over all events
    // of the case.
    std::optional<std::pair<std::int64_t, std::int64_t>> ringing;  // channel, caller
    int ringtones, stops;
    std::vector<std::string> balloons;  // "title body"
  };
  const std::string calling = " is calling you…";
  const Case cases[] = {
      {"the partner starts a call", {{kDm, {kBob}}}, std::pair(kDm, kBob), 1, 0, {"Bob" + calling}},
      {"the same people again neither ring again nor stop",
       {{kDm, {kBob}}, {kDm, {kBob}}},
       std::pair(kDm, kBob),
       1,
       0,
       {"Bob" + calling}},
      {"the partner leaves before it is answered",
       {{kDm, {kBob}}, {kDm, {}}},
       std::nullopt,
       1,
       1,
       {"Bob" + calling}},
      {"answered on another device",
       {{kDm, {kBob}}, {kDm, {kBob, kMe}}},
       std::nullopt,
       1,
       1,
       {"Bob" + calling}},
      {"already in the call when the partner joins",
       {{kDm, {kMe}}, {kDm, {kMe, kBob}}},
       std::nullopt,
       0,
       0,
       {}},
      {"a group voice channel never rings", {{kGroupVoice, {kBob}}}, std::nullopt, 0, 0, {}},
      {"two at once: the first listed calls",
       {{kDm, {kCy, kBob}}},
       std::pair(kDm, kCy),
       1,
       0,
       {"someone" + calling}},
      {"a newer call replaces the ring, sound included",
       {{kDm, {kBob}}, {kOtherDm, {kCy}}},
       std::pair(kOtherDm, kCy),
       2,
       0,
       {"Bob" + calling, "someone" + calling}},
      {"the replaced call ending leaves the newer ring alone",
       {{kDm, {kBob}}, {kOtherDm, {kCy}}, {kDm, {}}},
       std::pair(kOtherDm, kCy),
       2,
       0,
       {"Bob" + calling, "someone" + calling}},
      {"someone who stays after the answer does not ring again",
       {{kDm, {kBob}}, {kDm, {kBob, kMe}}, {kDm, {kBob}}},
       std::nullopt,
       1,
       1,
       {"Bob" + calling}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& a = signed_in_app(kMe);
    a.window_hooks = std::make_shared<RingWindow>(log);
    // The application sends its tray requests into this channel and the test keeps the receiving
    // end, so balloons can be read without a real tray.
    auto [sender, balloons] = svc::make_channel<notify::TrayRequest>();
    a.tray.sender = sender;
    // These have to be in place before the events, because a voice channel rings only when it
    // belongs to a direct conversation.
    a.dms = {dm(kDm, {kMe, kBob}), dm(kOtherDm, {kMe, kCy})};
    a.upsert_user(user(kBob, "Bob"));
    for (const auto& e : c.events) a.handle_live_event(voice_frame(e), true);

    if (c.ringing) {
      ASSERT_TRUE(a.ring);
      EXPECT_EQ(a.ring->channel_id, c.ringing->first);
      EXPECT_EQ(a.ring->caller_id, c.ringing->second);
    } else {
      EXPECT_FALSE(a.ring);
    }
    EXPECT_EQ(std::ranges::count(*log, "ringtone"), c.ringtones);
    // Every new ring brings the window up once along with its sound, so the two counts must match.
    EXPECT_EQ(std::ranges::count(*log, "show"), c.ringtones);
    EXPECT_EQ(std::ranges::count(*log, "stop-sound"), c.stops);
    // Reading stops at the first empty receive, which collects all that was sent, in order,
    // without waiting.
    std::vector<std::string> got;
    while (auto b = balloons.try_recv()) got.push_back(b->title + " " + b->body);
    EXPECT_EQ(got, c.balloons);
    // The last event's channel keeps an entry only while it has people in it; an empty list erases
    // it.
    EXPECT_EQ(a.voice_members.contains(c.events.back().channel), !c.events.back().members.empty());
  }
}

// A ring asks for the critical kind of attention in the next frame, once, and the repaint that
// lets the card's time limit act.
TEST_F(RingingTest, ARingAsksForCriticalAttentionOnce) {
  auto& a = signed_in_app(1);
  a.window_hooks = std::make_shared<RingWindow>(log);
  a.dms = {dm(20, {1, 2})};
  a.handle_live_event(voice_frame({20, {2}}), true);
  EXPECT_EQ(notify::latest_balloon_channel.load(), 20);
  tk::Context ctx;
  // Filters on the kind too, since a frame may carry other viewport commands or a milder request
  // for attention. get_if gives null for commands of another type.
  const auto critical = [](const tk::FrameOutput& out) {
    return std::ranges::count_if(out.viewport_commands, [](const tk::ViewportCommand& c) {
      const auto* r = std::get_if<tk::cmd::RequestUserAttention>(&c);
      return r && r->kind == tk::UserAttention::Critical;
    });
  };
  tk::RawInput in;
  in.screen_rect = tk::Rect({0, 0}, {1120, 760});
  // The event itself has no output to write to, so the request waits for this first frame.
  EXPECT_EQ(critical(ctx.run(in, [&](tk::Context& c) { a.run_frame(c); })), 1);
  in.time = 0.1;
  // A tenth of a second later the request has been used up; repeating it would ask for attention
  // on every frame.
  EXPECT_EQ(critical(ctx.run(in, [&](tk::Context& c) { a.run_frame(c); })), 0);
}

}  // namespace

/*
 * Checks how the status lines of a call helper are cut out of a pipe, parsed and turned into
 * application events. The tests follow that path upwards: first the parser on single lines, then
 * the line reader on awkwardly split input, then the reader function that joins both and posts to
 * a channel. A real pipe carries the bytes, and its write end has to be closed for the reading to
 * come to an end.
 */
#include "calls/call_state_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace {

using calls::StandbyReady;
using Changed = svc::AppEvent::CallStateChanged;

// Flattens the three possible results into short text, so that the table can hold plain strings
// and a failure prints readably.
std::string describe(const std::optional<calls::StateReport>& r) {
  if (!r) return "skipped";
  if (std::holds_alternative<StandbyReady>(*r)) return "ready";
  const auto& c = std::get<Changed>(*r);
  return std::string("muted=") + (c.muted ? "1" : "0") + " deaf=" + (c.deaf ? "1" : "0");
}

TEST(StateLines, Table) {
  struct Case {
    const char* line;
    const char* expected;
  };
  // The line is "state" and a JSON array of strings, whose first string is JSON again. Broken JSON
  // at either level, or an element that is not a string, skips the line. Inside, wrong types
  // merely count as false: "muted":"yes" gives muted=0, and "standby":"true" is not the boolean
  // true, so it reads as an ordinary state.
  const Case cases[] = {
      {R"(state ["{\"standby\":true}"])", "ready"},
      {R"(state ["{\"standby\":true,\"muted\":true}"])", "ready"},
      {R"(state ["{\"muted\":true}"])", "muted=1 deaf=0"},
      {R"(state ["{\"standby\":false,\"muted\":false,\"deaf\":true}"])", "muted=0 deaf=1"},
      {R"(state ["{\"muted\":\"yes\",\"deaf\":1}"])", "muted=0 deaf=0"},
      {R"(state ["[true]"])", "muted=0 deaf=0"},
      {R"(state ["5","extra"])", "muted=0 deaf=0"},
      {R"(state ["{\"standby\":\"true\"}"])", "muted=0 deaf=0"},
      {R"(state [5])", "skipped"},
      {R"(state ["{}",5])", "skipped"},
      {R"(state [])", "skipped"},
      {R"(state {"muted":true})", "skipped"},
      {R"(state ["{muted"])", "skipped"},
      {R"(state)", "skipped"},
      {R"(State ["{\"muted\":true}"])", "skipped"},
      {R"( state ["{\"muted\":true}"])", "skipped"},
      {R"(echo QUORBCtl.mute(true))", "skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(describe(calls::parse_state_line(c.line)), c.expected);
  }
}

struct Pipe {
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
  }
  void put(std::string_view bytes) {
    EXPECT_EQ(::write(write_end.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  svc::UniqueFd read_end, write_end;
};

TEST(StateLines, LinesAreSplitAndOverlongOnesSkipped) {
  Pipe p;
  std::thread writer([&] {
    p.put("one\r\ntw");
    p.put("o\n");
    p.put(std::string(100, 'x') + "\n");  // too long for this reader: skipped whole
    // 30 and 80 bytes make one line of 110, over the limit of 64 although the first part alone
    // fits. The reader must keep discarding up to the line feed and then pick up "three".
    p.put(std::string(30, 'y'));
    p.put(std::string(80, 'y') + "\nthree\n\nunfinished");
    // Closing the write end gives the reader its end of file; without it the loop below would wait
    // forever.
    p.write_end.reset();
  });
  calls::LineReader reader(p.read_end.get(), 64);
  std::vector<std::string> lines;
  while (auto line = reader.next()) lines.push_back(*line);
  writer.join();
  // The carriage return is gone, the blank line is kept as an empty entry, and "unfinished" is
  // dropped because no line feed ended it.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", ""}));
}

TEST(StateLines, TheReaderPostsAndStopsAtTextThatIsNotUtf8) {
  Pipe p;
  auto [tx, rx] = svc::make_channel<svc::AppEvent>();
  int repaints = 0;
  p.put("state [\"{\\\"standby\\\":true}\"]\r\n");
  p.put("hello\n");
  p.put("state [\"{\\\"muted\\\":true}\"]\n");
  p.put("state [\"\xff\"]\n");
  p.put("state [\"{\\\"deaf\\\":true}\"]\n");
  // Everything is written and closed before the reader runs on this same thread, so it meets end
  // of file instead of blocking.
  p.write_end.reset();
  calls::call_status_reader(std::move(p.read_end), 321, tx, [&] { ++repaints; });
  auto first = rx.try_recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(std::get<svc::AppEvent::CallHelperReady>(first->payload).pid, 321u);
  auto second = rx.try_recv();
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(std::get<Changed>(second->payload).muted);
  // The valid "deaf" line after the \xff byte is not posted, so bad text ends the reading and does
  // not just skip a line. "hello" gave neither an event nor a repaint.
  EXPECT_FALSE(rx.try_recv().has_value());
  EXPECT_EQ(repaints, 2);
}

}  // namespace

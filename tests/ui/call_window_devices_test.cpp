// The device listing against a private PulseAudio server with null devices whose names hold a
// tab and letters beyond ASCII: the exact bytes of "--devices", and that those names are the
// labels the call page's engine shows for the same devices (the page picks devices by them).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/xvfb.hpp"
#include "tests/ui/call_window_harness.hpp"

namespace {

using namespace callwin_test;

const std::vector<std::string> kModules = {
    "module-null-sink sink_name=speakers sink_properties='device.description=\"Speakers\t\xc3\x9c"
    "ber\"'",
    "module-null-source source_name=mic description=\"Mikrofon\t\xc3\xbc \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\"",
    "module-null-sink sink_name=second sink_properties=device.description=Second",
    "module-null-source source_name=line description=Line",
};
const char* const kListing =
    "in\tMikrofon\t\xc3\xbc \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\n"
    "in\tLine\n"
    "out\tSpeakers\t\xc3\x9c"
    "ber\n"
    "out\tSecond\n";

// Reports the labels the engine gives the sound server's devices, once the microphone is
// allowed (labels stay hidden before that), as "audioinput<TAB>label" lines.
const char* const kPage = R"html(<!doctype html>
<html><body><script>
window.QUORBCtl = {
  labels: function () {
    navigator.mediaDevices.getUserMedia({ audio: true }).then(function (stream) {
      stream.getTracks().forEach(function (t) { t.stop(); });
      return navigator.mediaDevices.enumerateDevices();
    }).then(function (devices) {
      var out = devices.filter(function (d) {
        return d.kind !== "videoinput" && d.deviceId !== "default" && d.deviceId !== "communications";
      }).map(function (d) { return d.kind + "\t" + d.label; });
      QUORBApp.state(JSON.stringify(out));
    }, function (e) { QUORBApp.state("error " + e.name); });
  }
};
QUORBApp.state("loaded");
</script></body></html>
)html";

class CallWindowDevices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pulse_.ok()) << "the private sound server did not start"; }

  std::vector<std::string> env() const {
    auto e = base_environment(home_.path());
    set_env(e, "PULSE_SERVER", pulse_.server());
    return e;
  }

  TempDir home_;
  PulseServer pulse_{kModules};
};

TEST_F(CallWindowDevices, ListingIsInputsThenOutputsWithoutMonitors) {
  Child listing({call_program(), "--devices", "ignored", "arguments"}, env());
  EXPECT_EQ(listing.rest_of_output(), kListing);
  EXPECT_EQ(listing.wait_exit(), 0) << listing.error_output();
}

TEST_F(CallWindowDevices, NamesAreTheLabelsThePageSees) {
  quorb_test::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok());
  PageServer page(kPage);
  auto e = env();
  Child call({call_program(), page.origin() + "/", "Call", home_.path() + "/web", page.origin()}, e);
  ASSERT_EQ(call.line(60s), R"(state ["loaded"])") << call.error_output();
  call.send("QUORBCtl.labels()\n");
  const auto line = call.line();
  ASSERT_TRUE(line);

  // The page's report: a JSON array of texts inside the state line's one-element array.
  std::string expected = "[";
  bool first = true;
  std::string text = kListing;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    std::string entry = text.substr(start, end - start);
    start = end + 1;
    const std::string kind = entry.starts_with("in\t") ? "audioinput" : "audiooutput";
    std::string label = entry.substr(entry.find('\t') + 1);
    std::string escaped;
    for (char c : label) escaped += c == '\t' ? std::string("\\\\t") : std::string(1, c);
    expected += (first ? "" : ",") + std::string("\\\"") + kind + "\\\\t" + escaped + "\\\"";
    first = false;
  }
  expected += "]";
  EXPECT_EQ(*line, "state [\"" + expected + "\"]");
}

}  // namespace

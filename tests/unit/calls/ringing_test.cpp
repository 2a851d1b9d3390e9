/*
 * Checks the ringtone: where its sound file is looked up, that it loops, and that it stays quiet
 * without an error when the sound or the device is missing. Playback is made observable through
 * SDL's disk driver, which writes the samples to a file instead of a sound card. The tests choose
 * driver, output file and data folders through environment variables set before the ringtone
 * starts, then judge it by playing() and by the recorded bytes. The playing tests run in real time
 * and need the freedesktop sound theme to be installed.
 */
#include "calls/ringing.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include "tests/support/env_var.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kThemeSound = "/usr/share/sounds/freedesktop/stereo/phone-incoming-call.oga";

using support::EnvVar;

class RingtoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs in parallel apart. A folder left by an earlier
    // process with the same id is removed first.
    root_ = fs::temp_directory_path() / ("quorb-ring-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // A data folder holding the theme's sound under the given name, or the given bytes.
  fs::path theme_folder(const std::string& name, std::optional<std::string> bytes = std::nullopt) {
    const fs::path dir = root_ / name;
    const fs::path sounds = dir / "sounds" / "freedesktop" / "stereo";
    fs::create_directories(sounds);
    if (bytes) {
      std::ofstream(sounds / "phone-incoming-call.oga", std::ios::binary) << *bytes;
    } else {
      fs::copy_file(kThemeSound, sounds / "phone-incoming-call.oga");
    }
    // Returns the data folder itself and not the folder of the sound, because XDG_DATA_DIRS lists
    // such roots.
    return dir;
  }
  // A file that does not exist yet counts as 0 bytes, so a test can poll for it before the device
  // has created it.
  static std::uintmax_t size_of(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
  }
  fs::path root_;
};

TEST_F(RingtoneTest, TheSoundIsLookedUpAlongTheDataFolders) {
  const fs::path first = theme_folder("first"), second = theme_folder("second");
  const fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  // The order of the list decides: in empty, second, first, the sound of "second" wins although
  // "first" has it too.
  const struct {
    const char* name;
    std::optional<std::string> dirs;
    std::optional<fs::path> want;
  } cases[] = {
      {"the first folder that has it", empty.string() + ":" + second.string() + ":" + first.string(),
       second / "sounds/freedesktop/stereo/phone-incoming-call.oga"},
      {"relative folders are skipped", "relative/share:" + first.string(),
       first / "sounds/freedesktop/stereo/phone-incoming-call.oga"},
      {"no folder has it", empty.string(), std::nullopt},
      {"unset: the system's folders", std::nullopt, kThemeSound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvVar dirs("XDG_DATA_DIRS", c.dirs);
    EXPECT_EQ(calls::ringtone_file(), c.want);
  }
}

// Through SDL's disk audio driver: the device exists only while it rings, and it carries sound.
TEST_F(RingtoneTest, ItPlaysOnADeviceOpenOnlyWhileRinging) {
  ASSERT_TRUE(fs::exists(kThemeSound)) << "sound-theme-freedesktop is installed by scripts/setup";
  const fs::path recorded = root_ / "ring.raw";
  EnvVar driver("SDL_AUDIODRIVER", "disk");
  EnvVar file("SDL_DISKAUDIOFILE", recorded.string());
  EnvVar dirs("XDG_DATA_DIRS", theme_folder("share").string());
  // Declared after the EnvVar objects and so destroyed before them, also when an ASSERT leaves the
  // test early.
  calls::Ringtone ring;
  EXPECT_FALSE(ring.playing());
  ring.start();
  ASSERT_TRUE(ring.playing());
  std::this_thread::sleep_for(300ms);
  ring.start();  // a new ring begins it again
  std::this_thread::sleep_for(300ms);
  ring.stop();
  EXPECT_FALSE(ring.playing());
  const auto written = size_of(recorded);
  EXPECT_GT(written, 0u);
  std::ifstream in(recorded, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // A file of the right size may still hold nothing but zero samples, so at least one other byte
  // is required.
  EXPECT_NE(bytes.find_first_not_of('\0'), std::string::npos) << "only silence was written";
  std::this_thread::sleep_for(200ms);
  // Compares the size with the one taken just after stop(); growth in these 200 ms would mean that
  // the device is still open.
  EXPECT_EQ(size_of(recorded), written) << "the device kept playing after stop";
}

// Past the sound's end it starts again from its first sample.
TEST_F(RingtoneTest, TheSoundLoops) {
  SF_INFO info{};
  SNDFILE* f = sf_open(kThemeSound.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  // Bytes in one pass of the sound as 16-bit samples: 44100 stereo frames would make 44100 * 2 * 2
  // = 176400.
  const std::size_t one_pass =
      static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels) * 2;
  // Multiplies before dividing, so that parts of a second survive the integer division: 66150
  // frames at 44100 Hz give 1500 ms and not 1000.
  const auto seconds = std::chrono::milliseconds(info.frames * 1000 / info.samplerate);
  ASSERT_LT(seconds, 10s) << "a ring this long would make a slow test";

  const fs::path recorded = root_ / "ring.raw";
  EnvVar driver("SDL_AUDIODRIVER", "disk");
  EnvVar file("SDL_DISKAUDIOFILE", recorded.string());
  EnvVar dirs("XDG_DATA_DIRS", theme_folder("share").string());
  calls::Ringtone ring;
  ring.start();
  ASSERT_TRUE(ring.playing());
  ASSERT_TRUE([&] {
    // One pass is played in real time; the extra 5 seconds leave room for a slow start and for the
    // part of the second pass that is compared.
    const auto end = std::chrono::steady_clock::now() + seconds + 5s;
    while (std::chrono::steady_clock::now() < end) {
      if (size_of(recorded) > one_pass + 8192) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }());
  // Stopped before the file is read, so it no longer grows under the reader.
  ring.stop();
  std::ifstream in(recorded, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), one_pass + 8192);
  // The second pass must begin exactly at one_pass. A gap or a lost sample at the seam would shift
  // the bytes and break the match.
  EXPECT_EQ(bytes.substr(one_pass, 8192), bytes.substr(0, 8192));
}

TEST_F(RingtoneTest, AMissingOrBrokenSoundIsSilence) {
  const fs::path recorded = root_ / "ring.raw";
  EnvVar driver("SDL_AUDIODRIVER", "disk");
  EnvVar file("SDL_DISKAUDIOFILE", recorded.string());
  const fs::path empty = root_ / "empty";
  fs::create_directories(empty);
  // The broken file begins with the Ogg signature, so looking at the first bytes is not enough to
  // turn it down; decoding has to fail.
  const struct {
    const char* name;
    std::string dirs;
  } cases[] = {
      {"no sound file", empty.string()},
      {"not a sound at all", theme_folder("broken", std::string("OggS but not really")).string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvVar dirs("XDG_DATA_DIRS", c.dirs);
    calls::Ringtone ring;
    ring.start();
    EXPECT_FALSE(ring.playing());
    ring.stop();
    // No recording means that the device was not even opened: the sound is checked before that.
    EXPECT_FALSE(fs::exists(recorded));
  }
}

TEST_F(RingtoneTest, NoAudioDeviceIsSilence) {
  // The sound is good here, so the unknown driver is the only reason for silence.
  EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
  EnvVar dirs("XDG_DATA_DIRS", theme_folder("share").string());
  calls::Ringtone ring;
  ring.start();
  EXPECT_FALSE(ring.playing());
}

}  // namespace

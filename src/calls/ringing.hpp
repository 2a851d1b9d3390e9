#pragma once

// The incoming-call sound: the sound theme's phone-incoming-call sound, looped on an audio
// device that is open only while it rings. Used by the window's hooks for the ring of a direct
// call; a missing sound file or no audio device gives silence.

#include <filesystem>
#include <memory>
#include <optional>

namespace calls {

// phone-incoming-call from the freedesktop sound theme, looked up under every folder of
// XDG_DATA_DIRS (default /usr/local/share:/usr/share); none when no folder has it.
std::optional<std::filesystem::path> ringtone_file();

class Ringtone {
 public:
  Ringtone();
  ~Ringtone();
  Ringtone(const Ringtone&) = delete;
  Ringtone& operator=(const Ringtone&) = delete;

  // Starts the sound from its beginning, also when it already plays.
  void start();
  // Stops it and closes the device; nothing happens when it is silent.
  void stop();
  // The device is open and playing.
  bool playing() const;

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};

}  // namespace calls

#pragma once

// The "--devices" mode: the sound server's active inputs and outputs under the names the call
// page's engine shows for them, as "in\t<name>" and "out\t<name>" lines.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace callwin {

struct AudioDevices {
  std::vector<std::string> inputs;   // in the server's order
  std::vector<std::string> outputs;  // in the server's order
};

// One output line: kind, a tab, the name with each CR and LF turned into a blank (a name
// cannot break the line), and the line feed. Tabs in the name stay: the reader splits at the
// first tab only.
std::string device_line(std::string_view kind, std::string_view name);

// All lines, inputs first.
std::string device_lines(const AudioDevices& devices);

// Asks the PulseAudio server (never starting one): sources that are not monitors of an output,
// and sinks, each by its description, which is the label the engine gives the same device.
// An error when no server answers.
std::expected<AudioDevices, std::string> list_audio_devices();

}  // namespace callwin

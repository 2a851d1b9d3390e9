#pragma once

// The command lines that drive the call page ("QUORBCtl." calls on its control object), and
// how one is written to the call window program's standard input without blocking.

#include <string>
#include <string_view>

#include "service/unique_fd.hpp"

namespace calls {

std::string mute_command(bool on);
std::string deaf_command(bool on);
std::string noise_command(bool on);
// The device name as a JSON string; "" for the default device.
std::string mic_command(std::string_view device);
std::string speaker_command(std::string_view device);
// Two decimals: 0.8 gives "volume(0.80)".
std::string volume_command(float volume);
// Adopting the standby window: the channel, the in-page route and the options object.
std::string join_command(std::int64_t channel_id, std::string_view route, std::string_view options_json);

// The text as one line: each line feed inside turned into a blank, one line feed after.
std::string command_line(std::string_view text);
// "QUORBCtl." and the command as one line.
std::string control_line(std::string_view command);

// Writes the line without blocking. A line goes in whole or not at all: when the pipe cannot
// take it whole (the program ended, or stopped reading and the pipe is full) the pipe is
// closed, so the program never receives half a line. SIGPIPE is kept from this thread.
// Returns whether the line was written.
bool write_whole_line(svc::UniqueFd& pipe, std::string_view line);

}  // namespace calls

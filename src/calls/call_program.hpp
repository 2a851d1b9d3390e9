#pragma once

// The call window program that quorb-chat carries inside itself: writing it out into the
// per-user folder under a name that holds part of its digest, and listing the audio devices
// through it.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/app_event.hpp"
#include "util/channel.hpp"

namespace calls {

// The carried program file, byte for byte.
std::span<const std::byte> carried_call_program();

// "quorb-call-" and the first 4 bytes of the image's SHA-256 digest in lower-case hex.
std::string call_program_file_name(std::span<const std::byte> image);

// The OS error text for an errno value: its message, " (os error N)".
std::string os_error_text(int code);

// Makes sure `folder` holds the image under its file name and returns that path. A file of the
// image's size is taken as it is, unread; otherwise the image is written under a temporary name
// and renamed into place, so a half-written file never carries the final name and a running
// copy is never written into.
std::expected<std::filesystem::path, std::string> write_out_call_program(const std::filesystem::path& folder,
                                                                         std::span<const std::byte> image);

// QUORB_CALL_EXE when set (even empty, not looked at), else the carried program written out
// into the per-user data folder.
std::expected<std::filesystem::path, std::string> call_helper_path();

struct DeviceLists {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  bool operator==(const DeviceLists&) const = default;
};

// The program's "--devices" output: "in"/"out", a tab, the name, one per line.
DeviceLists parse_device_listing(std::string_view output);

// Runs `program --devices` with stdin from /dev/null and stderr discarded. A program that has
// not ended within `limit` is killed and gives empty lists.
std::expected<DeviceLists, std::string> list_audio_devices(
    const std::filesystem::path& program, std::chrono::milliseconds limit = std::chrono::seconds(10));
std::expected<DeviceLists, std::string> list_audio_devices();

// The body of the device-listing thread: posts one DevicesListed (empty lists on failure) and
// asks for a repaint.
void list_devices_thread(svc::EventSender events, std::function<void()> repaint);

}  // namespace calls

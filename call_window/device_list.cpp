/*
 * Asks the PulseAudio server for its sources and sinks and formats device names as lines.
 * list_audio_devices drives its own main loop on the calling thread; the two callbacks run inside
 * its iterations, fill the Listing on its stack and count down pending, which ends the loop. The
 * line functions need no server.
 */
#include "call_window/device_list.hpp"

#include <pulse/pulseaudio.h>

namespace callwin {

std::string device_line(std::string_view kind, std::string_view name) {
  std::string line(kind);
  line += '\t';
  for (char c : name) line += (c == '\r' || c == '\n') ? ' ' : c;
  line += '\n';
  return line;
}

std::string device_lines(const AudioDevices& devices) {
  std::string out;
  for (const auto& n : devices.inputs) out += device_line("in", n);
  for (const auto& n : devices.outputs) out += device_line("out", n);
  return out;
}

namespace {

struct Listing {
  AudioDevices devices;
  int pending = 0;
};

void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* listing = static_cast<Listing*>(data);
  // A nonzero eol is the list's last call, for its end or for an error, and carries no device, so
  // info must not be read.
  if (eol != 0) {
    --listing->pending;
    return;
  }
  // Monitors of outputs are not microphones; the engine leaves them out too.
  if (info->monitor_of_sink != PA_INVALID_INDEX) return;
  // Building a string from a null pointer is undefined, so a device without a description gets an
  // empty name.
  listing->devices.inputs.emplace_back(info->description != nullptr ? info->description : "");
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (eol != 0) {
    --listing->pending;
    return;
  }
  listing->devices.outputs.emplace_back(info->description != nullptr ? info->description : "");
}

}  // namespace

std::expected<AudioDevices, std::string> list_audio_devices() {
  pa_mainloop* loop = pa_mainloop_new();
  if (loop == nullptr) return std::unexpected("no sound server: out of memory");
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "quorb-call");
  std::expected<AudioDevices, std::string> result = std::unexpected("no sound server");
  if (context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    Listing listing;
    // The context stays ready on later turns; this flag keeps the requests from being sent again.
    bool asked = false;
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context);
      if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        result = std::unexpected(std::string("no sound server: ") + pa_strerror(pa_context_errno(context)));
        break;
      }
      if (state == PA_CONTEXT_READY && !asked) {
        asked = true;
        listing.pending = 2;
        // Both requests go out together; the server answers them in the order they were made.
        if (pa_operation* op = pa_context_get_source_info_list(context, on_source, &listing)) {
          // Gives up only our reference; the request goes on and its callback still comes.
          pa_operation_unref(op);
        } else {
          // A request that could not be made gets no final callback, so its share is taken off
          // here.
          --listing.pending;
        }
        if (pa_operation* op = pa_context_get_sink_info_list(context, on_sink, &listing)) {
          pa_operation_unref(op);
        } else {
          --listing.pending;
        }
      }
      // Checked before the blocking iterate: with both requests refused, pending is already 0 and
      // no answer would come to wake it.
      if (asked && listing.pending <= 0) {
        result = std::move(listing.devices);
        break;
      }
      if (pa_mainloop_iterate(loop, 1, nullptr) < 0) {
        result = std::unexpected("no sound server: the connection broke");
        break;
      }
    }
    // Done while listing is still in scope, since the callbacks hold its address.
    pa_context_disconnect(context);
  } else if (context != nullptr) {
    result = std::unexpected(std::string("no sound server: ") + pa_strerror(pa_context_errno(context)));
  }
  // The context uses the loop's API, so it is released before the loop is freed.
  if (context != nullptr) pa_context_unref(context);
  pa_mainloop_free(loop);
  return result;
}

}  // namespace callwin

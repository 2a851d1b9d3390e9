/*
 * Finds the ring file, decodes it into memory and plays it in a loop through SDL. Ringtone::start
 * runs these steps in turn and gives up silently at the first that fails, leaving device_ empty.
 * From the unpause until the close, SDL's audio thread reads the Device through Device::fill, so
 * the samples must neither move nor be freed in between. Each start that succeeds holds one
 * reference on SDL's audio subsystem, which stop gives back.
 */
#include "calls/ringing.hpp"

#include <SDL.h>
#include <sndfile.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace calls {

namespace fs = std::filesystem;

namespace {

// Decoded once per ring and freed when it stops: an idle program holds no audio.
struct Samples {
  std::vector<std::int16_t> data;  // interleaved
  int channels = 0;
  int rate = 0;
};

std::optional<Samples> decode(const fs::path& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  if (!f) return std::nullopt;
  Samples s;
  s.channels = info.channels;
  s.rate = info.samplerate;
  // A sound theme's ring is a few seconds; a file claiming far more is not read whole.
  constexpr sf_count_t kMaxFrames = 48000 * 60;
  if (info.channels <= 0 || info.channels > 8 || info.samplerate <= 0 || info.frames <= 0) {
    sf_close(f);
    return std::nullopt;
  }
  const sf_count_t frames = std::min(info.frames, kMaxFrames);
  s.data.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_short(f, s.data.data(), frames);
  sf_close(f);
  if (got <= 0) return std::nullopt;
  // Fewer frames may be read than the file's header promised; the unfilled tail is cut off so that
  // the loop has no silent gap.
  s.data.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels));
  return s;
}

}  // namespace

struct Ringtone::Device {
  Samples samples;
  std::size_t position = 0;  // touched only by the audio callback once the device runs
  SDL_AudioDeviceID id = 0;

  static void fill(void* user, Uint8* stream, int length) {
    auto* d = static_cast<Device*>(user);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    // SDL gives the length in bytes: 2048 stereo frames are 8192 bytes, so 4096 values. The wrap
    // below needs non-empty data, which start checks.
    const std::size_t wanted = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    const auto& data = d->samples.data;
    for (std::size_t i = 0; i < wanted; ++i) {
      out[i] = data[d->position];
      if (++d->position == data.size()) d->position = 0;
    }
  }
};

std::optional<fs::path> ringtone_file() {
  const char* env = std::getenv("XDG_DATA_DIRS");
  std::string dirs = env && *env ? env : "/usr/local/share:/usr/share";
  std::stringstream list(dirs);
  std::string dir;
  while (std::getline(list, dir, ':')) {
    // Relative entries are skipped. The first folder holding one of the three names wins, even
    // when a later folder has a name that stands earlier in the list.
    if (dir.empty() || dir.front() != '/') continue;
    for (const char* name :
         {"phone-incoming-call.oga", "phone-incoming-call.ogg", "phone-incoming-call.wav"}) {
      const fs::path p = fs::path(dir) / "sounds" / "freedesktop" / "stereo" / name;
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) return p;
    }
  }
  return std::nullopt;
}

Ringtone::Ringtone() = default;

Ringtone::~Ringtone() {
  stop();
}

void Ringtone::start() {
  stop();
  const auto file = ringtone_file();
  if (!file) return;
  auto samples = decode(*file);
  if (!samples || samples->data.empty()) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  auto device = std::make_unique<Device>();
  device->samples = std::move(*samples);
  SDL_AudioSpec want{};
  want.freq = device->samples.rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(device->samples.channels);
  want.samples = 2048;
  want.callback = &Device::fill;
  // The Device lives on the heap, so this pointer stays good when the unique_ptr is moved into
  // device_.
  want.userdata = device.get();
  SDL_AudioSpec have{};
  device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(device->id, 0);
  device_ = std::move(device);
}

void Ringtone::stop() {
  if (!device_) return;
  // Closing comes first: it waits for a running callback, which still reads the Device that the
  // reset frees.
  SDL_CloseAudioDevice(device_->id);
  device_.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Ringtone::playing() const {
  return device_ != nullptr;
}

}  // namespace calls

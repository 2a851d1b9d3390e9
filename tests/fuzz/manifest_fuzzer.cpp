// The update manifest comes from the network; whatever it holds, reading it must end in a
// manifest or an error, and a manifest read must read back the same from its own form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "updater/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto manifest = updater::read_manifest(text);
  if (!manifest) {
    if (manifest.error().empty()) __builtin_trap();
    return 0;
  }
  const nlohmann::json written = {{"build", manifest->build},
                                  {"url", manifest->url},
                                  {"sha256", manifest->sha256},
                                  {"size", manifest->size}};
  const auto again = updater::read_manifest(written.dump());
  if (!again || *again != *manifest) __builtin_trap();
  // What the sanity rules let through is safe to put into a file name and a request path.
  if (updater::manifest_is_sane(*manifest)) {
    if (manifest->build.find_first_of("/\\") != std::string_view::npos || manifest->url.front() != '/' ||
        manifest->url.starts_with("//") || manifest->size == 0 || manifest->size > updater::kMaxUpdateSize) {
      __builtin_trap();
    }
  }
  return 0;
}

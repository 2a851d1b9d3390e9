#pragma once

// The process-wide cache of pictures by source and size, with their loading state.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "images/picture.hpp"
#include "images/picture_texture.hpp"

namespace images {

enum class PictureState { Loading, Ready, Failed };

// Pictures by source and requested size. An entry is made Loading by the first request of
// its key, moves once to Ready or Failed and is never removed; a failed picture is not retried.
class PictureCache {
 public:
  // Gives the decoded, already downscaled picture for a source and size (runs on a loader thread).
  using Loader = std::function<PictureResult(const std::string& source, std::uint32_t size)>;
  // Starts a job on a detached thread; false when no thread could be started.
  using Spawner = std::function<bool(std::function<void()> job)>;

  explicit PictureCache(Loader loader, Spawner spawn = detached_thread);

  static bool detached_thread(std::function<void()> job);
  static std::string key(std::string_view source, std::uint32_t size);

  // The texture when ready; otherwise nothing, and a missing key starts its one loader.
  std::optional<TextureHandle> get_or_request(std::string_view source, std::uint32_t size);
  bool failed(std::string_view source, std::uint32_t size) const;
  std::optional<PictureState> state(std::string_view source, std::uint32_t size) const;

  // Set once; later calls change nothing. Loaders drop their result while it is empty.
  void store_toolkit_context(std::shared_ptr<ToolkitContext> context);

 private:
  struct Shared;
  static void loader_thread(const std::shared_ptr<Shared>& shared, const std::string& source,
                            std::uint32_t size, const std::string& key);

  std::shared_ptr<Shared> shared_;  // loader threads hold it too, so they outlive nothing they use
  Spawner spawn_;
};

// The process-wide cache, made on first use; it loads with load_picture against the base
// address given to set_picture_base_url.
PictureCache& picture_cache();

// The service base address that relative picture sources are appended to.
void set_picture_base_url(std::string base_url);

std::optional<TextureHandle> image_get_or_request(std::string_view source, std::uint32_t size);
bool image_failed(std::string_view source, std::uint32_t size);
void store_toolkit_context(std::shared_ptr<ToolkitContext> context);

}  // namespace images

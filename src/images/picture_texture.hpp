#pragma once

// Textures of the toolkit as the picture loaders see them: the handle, its options and the upload seam.

#include <cstdint>
#include <memory>
#include <string_view>

#include "images/picture.hpp"
#include "images/picture_resize.hpp"

namespace images {

enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { ClampToEdge, Repeat, MirroredRepeat };

struct TextureOptions {
  TextureFilter magnification = TextureFilter::Linear;
  TextureFilter minification = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::ClampToEdge;
  bool mipmaps = false;
};

// A texture of the toolkit: its id and size in pixels. The texture lives while any copy of
// the handle (its keep_alive) is held.
struct TextureHandle {
  std::uint64_t id = 0;
  PixelSize size;
  std::shared_ptr<const void> keep_alive;
};

// What the picture loaders need of the toolkit. The toolkit implements it; both calls are
// safe from any thread (the upload itself happens on the UI thread at its next paint).
class ToolkitContext {
 public:
  virtual ~ToolkitContext() = default;
  virtual TextureHandle upload_picture_texture(std::string_view name, const Picture& picture,
                                               const TextureOptions& options) = 0;
  virtual void request_repaint() = 0;
};

inline TextureHandle upload_picture_texture(ToolkitContext& context, std::string_view name,
                                            const Picture& picture, const TextureOptions& options) {
  return context.upload_picture_texture(name, picture, options);
}

}  // namespace images

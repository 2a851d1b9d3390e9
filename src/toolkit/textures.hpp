#pragma once

// The texture manager: handles usable from any thread and the changes applied on the UI thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/geometry.hpp"
#include "toolkit/image.hpp"
#include "toolkit/texture_id.hpp"

namespace tk {

class TextureManager;

// A registered texture; the texture lives while a copy of its handle does. Any thread.
class TextureHandle {
 public:
  TextureHandle() = default;

  TextureId id() const { return state_ ? state_->id : TextureId{}; }
  // Size in pixels.
  std::uint32_t width() const { return state_ ? state_->width : 0; }
  std::uint32_t height() const { return state_ ? state_->height : 0; }
  Vec2 size_vec2() const { return {float(width()), float(height())}; }
  explicit operator bool() const { return state_ != nullptr; }

 private:
  friend class TextureManager;
  struct State {
    std::weak_ptr<struct TextureQueue> queue;
    TextureId id;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ~State();
  };
  explicit TextureHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

// One change for the draw backend: a whole new image, or a patch at `pos` of an existing one.
// A whole image without pixels makes a cleared (transparent) texture of the texture's size.
// The pixels are in `image` or `coverage`, by the texture's format.
struct ImageDelta {
  ColorImage image;        // for Rgba8 textures
  CoverageImage coverage;  // for Coverage8 textures
  TextureOptions options;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pos;  // absent: replaces the whole texture
  std::uint32_t texture_width = 0;                             // the texture's size after this change
  std::uint32_t texture_height = 0;
};

struct TexturesDelta {
  std::vector<std::pair<TextureId, ImageDelta>> set;  // in the order they were made
  std::vector<TextureId> free;                        // after the frame is drawn

  bool empty() const { return set.empty() && free.empty(); }
};

struct TextureMeta {
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureOptions options;
  bool delivered = false;  // taken by the backend at least once
};

struct TextureQueue {
  std::mutex mutex;
  std::uint64_t next_id = std::uint64_t{1} << 32;  // clear of any name the draw backend hands out itself
  std::unordered_map<std::uint64_t, TextureMeta> live;
  TexturesDelta pending;
};

// Registers textures from any thread and queues their pixels; the UI thread takes the queue
// each frame and applies it to the graphics card.
class TextureManager {
 public:
  TextureManager() : queue_(std::make_shared<TextureQueue>()) {}

  // An image that is not width × height × 4 bytes gives an empty handle.
  TextureHandle load(std::string name, ColorImage image, TextureOptions options);
  // A texture whose pixels come later through update() (a glyph atlas filled as it goes).
  TextureHandle reserve(std::string name, std::uint32_t width, std::uint32_t height, TextureOptions options);
  // Replaces a region (or, without pos, the whole image) of a live texture; false when it is gone
  // or the patch does not fit.
  bool update(const TextureHandle& texture, ColorImage patch,
              std::optional<std::pair<std::uint32_t, std::uint32_t>> pos);
  // The same for a Coverage8 texture; false for one of another format.
  bool update(const TextureHandle& texture, CoverageImage patch,
              std::optional<std::pair<std::uint32_t, std::uint32_t>> pos);
  // Gives a live texture a new size, all transparent; patches queued before are dropped.
  bool resize(const TextureHandle& texture, std::uint32_t width, std::uint32_t height);

  // Makes a live texture transparent (it keeps its size).
  bool clear(const TextureHandle& texture);

  std::optional<TextureMeta> meta(TextureId id) const;
  std::size_t live_count() const;

  // UI thread: everything queued since the last call.
  TexturesDelta take_delta();

 private:
  std::shared_ptr<TextureQueue> queue_;
};

}  // namespace tk

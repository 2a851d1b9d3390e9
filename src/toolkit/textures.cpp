/*
 * Keeps a locked queue between texture handles and the draw backend. Loads, updates, resizes and
 * clears append image changes to it, and take_delta hands the whole batch over at once. The live
 * table records each texture's size, its options and whether the backend has received it, and
 * patches are checked against it. When the last copy of a handle goes, the texture leaves the
 * table and, if needed, its release is queued.
 */
#include "toolkit/textures.hpp"

#include <type_traits>

namespace tk {

// The queue is held weakly, so a handle that outlives its manager ends here without doing
// anything. Pending changes for the id are withdrawn, so the backend gets no pixels for a texture
// that is gone.
TextureHandle::State::~State() {
  if (auto q = queue.lock()) {
    std::lock_guard lock(q->mutex);
    auto it = q->live.find(id.value);
    const bool delivered = it != q->live.end() && it->second.delivered;
    if (it != q->live.end()) q->live.erase(it);
    std::erase_if(q->pending.set, [this](const auto& entry) { return entry.first == id; });
    // A texture that never reached the backend needs no free.
    if (delivered) q->pending.free.push_back(id);
  }
}

TextureHandle TextureManager::load(std::string name, ColorImage image, TextureOptions options) {
  if (!image.is_valid() || image.width == 0 || image.height == 0) return {};
  if (options.format != TextureFormat::Rgba8) return {};
  auto state = std::make_shared<TextureHandle::State>();
  state->queue = queue_;
  state->width = image.width;
  state->height = image.height;
  // state is declared before the lock and so destroyed after it: if an emplace throws, the mutex
  // is free again when ~State locks it.
  std::lock_guard lock(queue_->mutex);
  state->id = TextureId{queue_->next_id++};
  queue_->live.emplace(state->id.value, TextureMeta{std::move(name), image.width, image.height, options});
  // Copied first, because the image is moved from within the same initializer that needs its size.
  const std::uint32_t w = image.width, h = image.height;
  queue_->pending.set.emplace_back(state->id, ImageDelta{std::move(image), {}, options, std::nullopt, w, h});
  return TextureHandle(std::move(state));
}

// Queues no change; the entry in the live table is enough for later patches to be checked against
// size and format.
TextureHandle TextureManager::reserve(std::string name, std::uint32_t width, std::uint32_t height,
                                      TextureOptions options) {
  if (width == 0 || height == 0) return {};
  auto state = std::make_shared<TextureHandle::State>();
  state->queue = queue_;
  state->width = width;
  state->height = height;
  std::lock_guard lock(queue_->mutex);
  state->id = TextureId{queue_->next_id++};
  queue_->live.emplace(state->id.value, TextureMeta{std::move(name), width, height, options});
  return TextureHandle(std::move(state));
}

namespace {

// Checks a patch against the live texture and queues it; a whole image sets the texture's size.
template <class Image>
bool queue_patch(TextureQueue& queue, const TextureHandle& texture, TextureFormat format, Image patch,
                 std::optional<std::pair<std::uint32_t, std::uint32_t>> pos) {
  if (!texture || !patch.is_valid()) return false;
  std::lock_guard lock(queue.mutex);
  auto it = queue.live.find(texture.id().value);
  if (it == queue.live.end()) return false;
  TextureMeta& meta = it->second;
  if (meta.options.format != format) return false;
  if (pos) {
    // Summed in 64 bits: an offset of 4294967295 plus a width of 2 would wrap to 1 in 32 bits and
    // pass. An offset of 48 plus 16 exactly fits a width of 64.
    if (std::uint64_t(pos->first) + patch.width > meta.width ||
        std::uint64_t(pos->second) + patch.height > meta.height) {
      return false;
    }
  } else {
    meta.width = patch.width;
    meta.height = patch.height;
  }
  ImageDelta delta{{}, {}, meta.options, pos, meta.width, meta.height};
  if constexpr (std::is_same_v<Image, CoverageImage>) {
    delta.coverage = std::move(patch);
  } else {
    delta.image = std::move(patch);
  }
  queue.pending.set.emplace_back(texture.id(), std::move(delta));
  return true;
}

}  // namespace

bool TextureManager::update(const TextureHandle& texture, ColorImage patch,
                            std::optional<std::pair<std::uint32_t, std::uint32_t>> pos) {
  return queue_patch(*queue_, texture, TextureFormat::Rgba8, std::move(patch), pos);
}

bool TextureManager::update(const TextureHandle& texture, CoverageImage patch,
                            std::optional<std::pair<std::uint32_t, std::uint32_t>> pos) {
  return queue_patch(*queue_, texture, TextureFormat::Coverage8, std::move(patch), pos);
}

bool TextureManager::resize(const TextureHandle& texture, std::uint32_t width, std::uint32_t height) {
  if (!texture || width == 0 || height == 0) return false;
  std::lock_guard lock(queue_->mutex);
  auto it = queue_->live.find(texture.id().value);
  if (it == queue_->live.end()) return false;
  TextureMeta& meta = it->second;
  meta.width = width;
  meta.height = height;
  // Patches queued so far were checked against the old size, so they must not reach the resized
  // texture.
  std::erase_if(queue_->pending.set, [&](const auto& e) { return e.first == texture.id(); });
  queue_->pending.set.emplace_back(texture.id(),
                                   ImageDelta{{}, {}, meta.options, std::nullopt, width, height});
  return true;
}

bool TextureManager::clear(const TextureHandle& texture) {
  if (!texture) return false;
  std::lock_guard lock(queue_->mutex);
  auto it = queue_->live.find(texture.id().value);
  if (it == queue_->live.end()) return false;
  const TextureMeta& meta = it->second;
  // Earlier patches are covered by the clear.
  std::erase_if(queue_->pending.set, [&](const auto& e) { return e.first == texture.id(); });
  queue_->pending.set.emplace_back(
      texture.id(), ImageDelta{ColorImage{}, {}, meta.options, std::nullopt, meta.width, meta.height});
  return true;
}

// Returns a copy, since a reference into the table would be read after the lock is released.
std::optional<TextureMeta> TextureManager::meta(TextureId id) const {
  std::lock_guard lock(queue_->mutex);
  auto it = queue_->live.find(id.value);
  if (it == queue_->live.end()) return std::nullopt;
  return it->second;
}

std::size_t TextureManager::live_count() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->live.size();
}

TexturesDelta TextureManager::take_delta() {
  std::lock_guard lock(queue_->mutex);
  // Marked under the same lock as the hand-over: a handle dropped later finds delivered set and
  // queues a free, while one dropped earlier has already withdrawn its changes.
  for (const auto& [id, delta] : queue_->pending.set) {
    if (auto it = queue_->live.find(id.value); it != queue_->live.end()) it->second.delivered = true;
  }
  TexturesDelta out = std::move(queue_->pending);
  queue_->pending = {};
  return out;
}

}  // namespace tk

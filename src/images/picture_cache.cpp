/*
 * Loads pictures in the background and hands out their textures. The first request for a key
 * records it as loading and spawns a job; that job runs the loader, uploads the texture, stores
 * the outcome and asks for a repaint, so that a later request can find it. Callers and jobs meet
 * only in `Shared`, whose entries and toolkit context have separate locks. The toolkit context has
 * to be stored before a job finishes loading for its result to be kept.
 */
#include "images/picture_cache.hpp"

#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <variant>

#include "images/picture_loader.hpp"

namespace images {

namespace {
struct LoadingEntry {};
struct FailedEntry {};
using Entry = std::variant<LoadingEntry, TextureHandle, FailedEntry>;
}  // namespace

// Kept apart from the cache object so that each job can share ownership and go on using it even if
// the cache is destroyed first.
struct PictureCache::Shared {
  explicit Shared(Loader l) : loader(std::move(l)) {}
  const Loader loader;
  mutable std::mutex lock;
  std::unordered_map<std::string, Entry> entries;
  mutable std::mutex context_lock;
  std::shared_ptr<ToolkitContext> context;

  // Returns an owning copy, so the context stays alive during an upload without the lock being
  // held.
  std::shared_ptr<ToolkitContext> toolkit() const {
    std::lock_guard guard(context_lock);
    return context;
  }
};

PictureCache::PictureCache(Loader loader, Spawner spawn)
    : shared_(std::make_shared<Shared>(std::move(loader))), spawn_(std::move(spawn)) {}

bool PictureCache::detached_thread(std::function<void()> job) {
  try {
    std::thread(std::move(job)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

std::string PictureCache::key(std::string_view source, std::uint32_t size) {
  // The size is all digits, so the last '#' always separates it from the source: "a.png" at 48
  // gives "a.png#48", and no two requests share a key by accident.
  return std::string(source) + "#" + std::to_string(size);
}

std::optional<TextureHandle> PictureCache::get_or_request(std::string_view source, std::uint32_t size) {
  std::string k = key(source, size);
  {
    std::lock_guard guard(shared_->lock);
    // Looks up and inserts in one step; an existing entry is left as it is, whatever its state.
    auto [it, inserted] = shared_->entries.try_emplace(k, LoadingEntry{});
    if (!inserted) {
      if (const auto* ready = std::get_if<TextureHandle>(&it->second)) return *ready;
      return std::nullopt;
    }
  }
  // Loading is in place before the lock is released, so no other request starts a second load.
  auto shared = shared_;
  // The job may run after the caller's view has expired, so it gets its own copy. The spawner is
  // called with the lock released, because a spawner that ran the job at once would otherwise lock
  // the same mutex twice.
  std::string src(source);
  const bool started = spawn_([shared, src, size, k] { loader_thread(shared, src, size, k); });
  if (!started) {
    // Without a thread the entry would stay Loading for the whole run; failing it at least
    // lets the interface show its plain placeholder.
    std::lock_guard guard(shared_->lock);
    shared_->entries[k] = FailedEntry{};
  }
  return std::nullopt;
}

std::optional<PictureState> PictureCache::state(std::string_view source, std::uint32_t size) const {
  std::lock_guard guard(shared_->lock);
  const auto it = shared_->entries.find(key(source, size));
  if (it == shared_->entries.end()) return std::nullopt;
  if (std::holds_alternative<TextureHandle>(it->second)) return PictureState::Ready;
  if (std::holds_alternative<FailedEntry>(it->second)) return PictureState::Failed;
  return PictureState::Loading;
}

bool PictureCache::failed(std::string_view source, std::uint32_t size) const {
  // An unknown key gives an empty state, which compares unequal to Failed, so the answer is false.
  return state(source, size) == PictureState::Failed;
}

void PictureCache::store_toolkit_context(std::shared_ptr<ToolkitContext> context) {
  std::lock_guard guard(shared_->context_lock);
  // The first context stays, so uploads never switch to another one.
  if (!shared_->context) shared_->context = std::move(context);
}

void PictureCache::loader_thread(const std::shared_ptr<Shared>& shared, const std::string& source,
                                 std::uint32_t size, const std::string& key) {
  PictureResult picture = shared->loader(source, size);
  const auto context = shared->toolkit();
  if (!context) return;  // too early: the entry stays Loading
  // Failure is the starting value; only a successful load followed by a successful upload replaces
  // it.
  Entry entry = FailedEntry{};
  if (picture) {
    const TextureOptions options{TextureFilter::Linear, TextureFilter::Linear, TextureWrap::ClampToEdge,
                                 false};
    auto texture = upload_picture_texture(*context, key, *picture, options);
    // A texture the toolkit would not take is a failed picture, not a ready one with nothing to draw.
    if (texture.id != 0) entry = std::move(texture);
  }
  {
    // Loading and uploading are done by now, so the lock covers just the assignment and requests
    // are not held up.
    std::lock_guard guard(shared->lock);
    shared->entries[key] = std::move(entry);
  }
  // Comes after the entry is stored; an earlier repaint could still find it loading and nothing
  // would prompt another.
  context->request_repaint();
}

namespace {

// Process-wide values are never destroyed: detached loaders may still run at exit.
std::mutex& base_url_lock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::string& base_url_slot() {
  static auto* base = new std::string;
  return *base;
}

std::string picture_base_url() {
  // The string is copied out under the lock, so a loader never reads it while it is being
  // replaced.
  std::lock_guard guard(base_url_lock());
  return base_url_slot();
}

}  // namespace

void set_picture_base_url(std::string base_url) {
  std::lock_guard guard(base_url_lock());
  base_url_slot() = std::move(base_url);
}

PictureCache& picture_cache() {
  // The base address is read at each load, so a change affects later loads but not pictures
  // already cached.
  static auto* cache = new PictureCache([](const std::string& source, std::uint32_t size) {
    return load_picture(source, size, picture_base_url());
  });
  return *cache;
}

std::optional<TextureHandle> image_get_or_request(std::string_view source, std::uint32_t size) {
  return picture_cache().get_or_request(source, size);
}

bool image_failed(std::string_view source, std::uint32_t size) {
  return picture_cache().failed(source, size);
}

void store_toolkit_context(std::shared_ptr<ToolkitContext> context) {
  picture_cache().store_toolkit_context(std::move(context));
}

}  // namespace images

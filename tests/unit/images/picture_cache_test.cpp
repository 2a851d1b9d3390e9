/*
 * Drives the picture cache with a fake toolkit and a job queue in place of threads, so a test can
 * look at an entry before and after its load. A request for an unknown key hands a job to the
 * spawner; running that job calls the loader, uploads the pixels and asks for a repaint; later
 * requests read the stored outcome. The usual order is to store the toolkit, make requests, run
 * the jobs and then check states and counters.
 */
#include "images/picture_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "picture_samples.hpp"

namespace {

using images::PictureState;

struct FakeToolkit : images::ToolkitContext {
  struct Upload {
    std::string name;
    images::PixelSize size;
    images::TextureOptions options;
  };
  std::mutex lock;
  std::vector<Upload> uploads;
  int repaints = 0;
  std::uint64_t next_id = 1;
  bool refuse = false;  // as the toolkit does with pixels that do not match the size

  images::TextureHandle upload_picture_texture(std::string_view name, const images::Picture& picture,
                                               const images::TextureOptions& options) override {
    std::lock_guard guard(lock);
    // Recorded even when the upload is refused, so the list counts attempts, not textures.
    uploads.push_back({std::string(name), {picture.width, picture.height}, options});
    if (refuse) return {};
    // Ids start at 1 and rise with each upload, which lets a test tell a reused texture from one
    // that was uploaded a second time.
    return {next_id++, {picture.width, picture.height}, std::make_shared<int>(0)};
  }
  void request_repaint() override {
    std::lock_guard guard(lock);
    ++repaints;
  }
};

// Loader threads are queued instead of started, so each test decides when a load finishes.
struct Harness {
  std::deque<std::function<void()>> jobs;
  std::vector<std::pair<std::string, std::uint32_t>> loads;
  std::map<std::string, images::PictureResult> results;  // by source; missing = a 4 x 2 picture
  bool refuse_threads = false;
  std::shared_ptr<FakeToolkit> toolkit = std::make_shared<FakeToolkit>();

  // Declared last because the callbacks reach the members above through this: those are built
  // before the cache and destroyed after it. The first callback is the loader, the second the
  // spawner.
  images::PictureCache cache{[this](const std::string& source, std::uint32_t size) -> images::PictureResult {
                               loads.emplace_back(source, size);
                               if (auto it = results.find(source); it != results.end()) return it->second;
                               // The width follows the requested size up to 4, so 128 gives 4 x 2
                               // and 3 gives 3 x 2, which tells two entries of one source apart.
                               return samples::solid(std::min(size, 4u), 2, {1, 2, 3, 255});
                             },
                             [this](std::function<void()> job) {
                               if (refuse_threads) return false;
                               jobs.push_back(std::move(job));
                               return true;
                             }};

  void run_jobs() {
    while (!jobs.empty()) {
      // Taken off the queue before it runs, so a job that queues another does not disturb the
      // loop, and the new one is run too.
      auto job = std::move(jobs.front());
      jobs.pop_front();
      job();
    }
  }
};

TEST(PictureCache, KeyIsSourceHashSize) {
  EXPECT_EQ(images::PictureCache::key("/a/b.png", 128), "/a/b.png#128");
}

TEST(PictureCache, HundredRequestsStartOneLoadThenGiveTheSameTexture) {
  Harness h;
  h.cache.store_toolkit_context(h.toolkit);
  // The first call queues the job; the other 99 find the entry Loading and must add nothing.
  for (int frame = 0; frame < 100; ++frame) EXPECT_FALSE(h.cache.get_or_request("/p.png", 128));
  EXPECT_EQ(h.jobs.size(), 1u);
  EXPECT_EQ(h.cache.state("/p.png", 128), PictureState::Loading);
  h.run_jobs();
  ASSERT_EQ(h.loads.size(), 1u);
  std::uint64_t id = 0;
  for (int frame = 0; frame < 100; ++frame) {
    auto texture = h.cache.get_or_request("/p.png", 128);
    ASSERT_TRUE(texture);
    if (frame == 0) id = texture->id;
    EXPECT_EQ(texture->id, id);
  }
  EXPECT_TRUE(h.jobs.empty());
  EXPECT_EQ(h.toolkit->repaints, 1);
  ASSERT_EQ(h.toolkit->uploads.size(), 1u);
  const auto& upload = h.toolkit->uploads[0];
  EXPECT_EQ(upload.name, "/p.png#128");
  EXPECT_EQ(upload.options.magnification, images::TextureFilter::Linear);
  EXPECT_EQ(upload.options.minification, images::TextureFilter::Linear);
  EXPECT_EQ(upload.options.wrap, images::TextureWrap::ClampToEdge);
  EXPECT_FALSE(upload.options.mipmaps);
}

TEST(PictureCache, TwoSizesAreTwoEntriesAndTwoLoads) {
  Harness h;
  h.cache.store_toolkit_context(h.toolkit);
  h.cache.get_or_request("/p.png", 128);
  h.cache.get_or_request("/p.png", 3);
  h.run_jobs();
  EXPECT_EQ(h.loads, (std::vector<std::pair<std::string, std::uint32_t>>{{"/p.png", 128}, {"/p.png", 3}}));
  EXPECT_EQ(h.cache.get_or_request("/p.png", 128)->size.width, 4u);
  EXPECT_EQ(h.cache.get_or_request("/p.png", 3)->size.width, 3u);
}

TEST(PictureCache, FailedStaysFailedForItsKeyOnly) {
  Harness h;
  h.cache.store_toolkit_context(h.toolkit);
  h.results["/bad"] = std::unexpected(std::string("download failed: status 404"));
  h.cache.get_or_request("/bad", 128);
  h.cache.get_or_request("/good", 128);
  EXPECT_FALSE(h.cache.failed("/bad", 128));  // still loading
  h.run_jobs();
  EXPECT_TRUE(h.cache.failed("/bad", 128));
  EXPECT_FALSE(h.cache.failed("/good", 128));
  EXPECT_FALSE(h.cache.failed("/bad", 64));  // never asked for
  for (int frame = 0; frame < 10; ++frame) EXPECT_FALSE(h.cache.get_or_request("/bad", 128));
  EXPECT_TRUE(h.jobs.empty());  // never retried
  EXPECT_TRUE(h.cache.failed("/bad", 128));
  EXPECT_EQ(h.toolkit->uploads.size(), 1u);
  // One repaint for each finished load, the failed one included, since its outcome changes what is
  // drawn too.
  EXPECT_EQ(h.toolkit->repaints, 2);
}

TEST(PictureCache, ATextureTheToolkitRefusesIsAFailedPicture) {
  Harness h;
  h.toolkit->refuse = true;
  h.cache.store_toolkit_context(h.toolkit);
  h.cache.get_or_request("/p.png", 128);
  h.run_jobs();
  EXPECT_EQ(h.cache.state("/p.png", 128), PictureState::Failed);
  EXPECT_FALSE(h.cache.get_or_request("/p.png", 128));
  EXPECT_EQ(h.toolkit->repaints, 1);  // the placeholder is drawn at once
}

TEST(PictureCache, WithoutToolkitTheResultIsDroppedAndTheEntryStaysLoading) {
  Harness h;
  h.cache.get_or_request("/p.png", 128);
  h.run_jobs();
  EXPECT_EQ(h.cache.state("/p.png", 128), PictureState::Loading);
  h.cache.store_toolkit_context(h.toolkit);
  // Storing the toolkit later does not bring the result back: the key still counts as Loading, so
  // no second job is queued.
  EXPECT_FALSE(h.cache.get_or_request("/p.png", 128));
  EXPECT_TRUE(h.jobs.empty());
  EXPECT_TRUE(h.toolkit->uploads.empty());
}

TEST(PictureCache, ToolkitContextIsSetOnce) {
  Harness h;
  auto second = std::make_shared<FakeToolkit>();
  h.cache.store_toolkit_context(h.toolkit);
  // The second call must change nothing: the upload still goes to the first toolkit.
  h.cache.store_toolkit_context(second);
  h.cache.get_or_request("/p.png", 128);
  h.run_jobs();
  EXPECT_EQ(h.toolkit->uploads.size(), 1u);
  EXPECT_TRUE(second->uploads.empty());
}

TEST(PictureCache, NoThreadMeansFailedRatherThanLoadingForever) {
  Harness h;
  h.cache.store_toolkit_context(h.toolkit);
  h.refuse_threads = true;
  // The spawner returns false inside this call, so the entry is already Failed when it returns,
  // with no job left to run.
  EXPECT_FALSE(h.cache.get_or_request("/p.png", 128));
  EXPECT_TRUE(h.cache.failed("/p.png", 128));
}

TEST(PictureCache, ConcurrentRequestsFromManyThreadsStartOneLoad) {
  std::atomic<int> spawned{0};
  images::PictureCache cache([](const std::string&, std::uint32_t) { return images::PictureResult{}; },
                             [&](std::function<void()>) {
                               ++spawned;
                               return true;
                             });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) cache.get_or_request("/same", 96);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(spawned.load(), 1);
}

}  // namespace

// A picture served by the stand-in reaches the graphics side through the window's own UI host:
// the application object started as the window starts it, its loaders handed the toolkit
// context and the service address, frames run until the picture's texture is delivered.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "app/settings.hpp"
#include "images/picture_cache.hpp"
#include "images/png_encoder.hpp"
#include "shell/window_start.hpp"
#include "tests/support/standin.hpp"
#include "toolkit/context.hpp"

namespace {

using namespace std::chrono_literals;

// Fills every channel, alpha included, with 0x80, at four bytes a pixel, so a 6 by 4 picture holds
// 96 bytes. A failed encode is recorded with EXPECT, since ASSERT cannot be used in a function
// that returns a value, and gives an empty string.
std::string png_bytes(std::uint32_t width, std::uint32_t height) {
  images::Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0x80)};
  const auto png = images::encode_png(picture);
  EXPECT_TRUE(png.has_value());
  return png ? std::string(png->begin(), png->end()) : std::string();
}

TEST(PictureEndToEnd, AServedPictureBecomesATextureAfterAFewFrames) {
  quorb_test::StandIn service;
  ASSERT_FALSE(service.url().empty()) << "the stand-in did not start";
  const auto root = std::filesystem::temp_directory_path() / fmt::format("quorb-picture-e2e-{}", ::getpid());
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  ::setenv("APPDATA", root.c_str(), 1);
  ::setenv("QUORB_SERVER", service.url().c_str(), 1);

  const auto person = service.call("POST", "/_test/users", {{"name", "Pia"}});
  // The token serves the upload alone: no "session" setting is written, so the application object
  // is not handed this user.
  const std::string cookie = "chat_session=" + person["token"].get<std::string>();
  const auto upload = service.send_bytes("/api/upload?name=dot.png", png_bytes(6, 4),
                                         {{"Cookie", cookie}, {"Origin", service.url()}});
  ASSERT_TRUE(upload.is_object() && upload.contains("url"));
  const std::string source = upload["url"].get<std::string>();  // relative to the service
  app::write_setting("lang", "en");

  // Declared before the application object, whose UI host is built on it, so it is destroyed after
  // that object.
  tk::Context ctx;
  app::AppSetup setup;
  setup.ui = app::make_toolkit_ui_host(ctx);
  auto chat = app::ChatApp::create(std::move(setup));

  std::optional<images::TextureHandle> texture;
  // Collected over all frames, because a texture's change is taken once and need not come in the
  // last frame; a later change for the same id replaces the earlier one.
  std::map<std::uint64_t, tk::ImageDelta> handed_over;  // by texture id
  bool delivered = false;
  const auto until = std::chrono::steady_clock::now() + 20s;
  double time = 1.0;
  while (!delivered && std::chrono::steady_clock::now() < until) {
    tk::RawInput in;
    in.screen_rect = tk::Rect({0, 0}, {1120, 760});
    // The toolkit's clock moves 0.05 s a frame whatever the real time, while the loop's limit uses
    // the steady clock.
    in.time = time += 0.05;
    ctx.run(std::move(in), [&](tk::Context& c) {
      chat->run_frame(c);
      // Asked again in every frame; the answer stays empty until the picture is ready.
      texture = images::image_get_or_request(source, 64);
    });
    // What the runner hands to the graphics card after the frame.
    for (auto& [id, change] : ctx.textures().take_delta().set) handed_over[id.value] = std::move(change);
    // A handle alone is not enough: its id must also be among the changes taken from the context.
    delivered = texture && handed_over.contains(texture->id);
    if (!delivered) std::this_thread::sleep_for(20ms);
  }
  // Checked first, so a failed load is told apart from one that merely ran out of time.
  ASSERT_FALSE(images::image_failed(source, 64)) << "the picture failed to load";
  ASSERT_TRUE(texture) << "the picture never left Loading";
  ASSERT_TRUE(delivered);
  const tk::ImageDelta& change = handed_over[texture->id];
  EXPECT_EQ(change.image.width, 6u);
  EXPECT_EQ(change.image.height, 4u);
  EXPECT_EQ(change.image.rgba.size(), 6u * 4u * 4u);
  EXPECT_EQ(texture->size, (images::PixelSize{6, 4}));
  EXPECT_EQ(images::picture_cache().state(source, 64), images::PictureState::Ready);
  std::filesystem::remove_all(root);
}

}  // namespace

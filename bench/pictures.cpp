// Decoding and downscaling a large photo and a large PNG to each size the interface asks for.
#include <benchmark/benchmark.h>

#include <cmath>

#include "images/picture_decode.hpp"
#include "images/picture_resize.hpp"
#include "tests/unit/images/picture_samples.hpp"

namespace {

// A photo-like picture: smooth gradients with some texture, so the encoders do real work.
images::Picture photo(std::uint32_t w, std::uint32_t h) {
  return samples::make_picture(w, h, [](std::uint32_t x, std::uint32_t y) {
    const auto v = [](double t) { return static_cast<std::uint8_t>(127.5 + 127.5 * std::sin(t)); };
    return samples::Rgba{v(x * 0.011), v(y * 0.017 + x * 0.003), v((x + y) * 0.007 + ((x * 7 + y * 13) % 5)), 255};
  });
}

const samples::Bytes& large_jpeg() {
  static const samples::Bytes bytes = samples::jpeg(photo(4000, 3000));
  return bytes;
}
const samples::Bytes& large_png() {
  static const samples::Bytes bytes = samples::png(photo(2048, 2048));
  return bytes;
}

void decode_and_fit(benchmark::State& state, const samples::Bytes& bytes) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    auto picture = images::decode_picture(bytes);
    if (!picture) {
      state.SkipWithError(picture.error().c_str());
      return;
    }
    auto fitted = images::fit_picture(std::move(*picture), size);
    benchmark::DoNotOptimize(fitted.rgba.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Jpeg4000x3000(benchmark::State& state) { decode_and_fit(state, large_jpeg()); }
void BM_Png2048x2048(benchmark::State& state) { decode_and_fit(state, large_png()); }

// 128 avatars and icons, 96 upload thumbnails, 1024 message pictures, 2048 the viewer.
BENCHMARK(BM_Jpeg4000x3000)->Arg(96)->Arg(128)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png2048x2048)->Arg(96)->Arg(128)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State& state) {
  const auto& bytes = state.range(0) == 0 ? large_jpeg() : large_png();
  for (auto _ : state) benchmark::DoNotOptimize(images::decode_picture(bytes));
}
BENCHMARK(BM_DecodeOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

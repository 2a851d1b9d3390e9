/*
 * Resizes and crops RGBA pictures. A resize is split into two one-dimensional passes: area_taps or
 * lanczos_taps lists the source pixels and weights for each output column and row, then resample
 * applies the column taps to the source rows it needs and sums those rows by the row taps. The two
 * filters differ only in their taps. Between horizontal and store, pixels are floats with colour
 * multiplied by alpha, and store divides the alpha out again.
 */
#include "images/picture_resize.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace images {
namespace {

// One output column (or row) of a resample: the source pixels it reads and their weights.
struct Taps {
  // The taps of output o are entries first[o] up to, not including, first[o] + count[o] of index
  // and weight, so all outputs share two flat arrays.
  std::vector<std::uint32_t> first;  // per output: index into index/weight
  std::vector<std::uint32_t> count;  // per output: number of taps
  std::vector<std::uint32_t> index;  // source pixel
  std::vector<float> weight;         // normalised to sum 1
};

// Exact coverage in integer units: source pixel s spans [s*dst, (s+1)*dst), output pixel o
// spans [o*src, (o+1)*src), so no rounding drift reaches the last pixel.
Taps area_taps(std::uint32_t src, std::uint32_t dst) {
  Taps taps;
  taps.first.resize(dst);
  taps.count.resize(dst);
  for (std::uint32_t o = 0; o < dst; ++o) {
    // These products can exceed 32 bits, hence the wider type. For src 5 and dst 2, output 0 spans
    // [0, 5) and each source pixel is 2 units long: pixels 0 and 1 are covered fully and pixel 2
    // by one unit, giving weights 0.4, 0.4 and 0.2.
    const std::uint64_t begin = std::uint64_t(o) * src, end = begin + src;
    const std::uint64_t s0 = begin / dst, s1 = (end + dst - 1) / dst;
    taps.first[o] = static_cast<std::uint32_t>(taps.index.size());
    for (std::uint64_t s = s0; s < s1 && s < src; ++s) {
      const std::uint64_t lo = std::max(begin, s * dst), hi = std::min(end, (s + 1) * dst);
      if (hi <= lo) continue;
      taps.index.push_back(static_cast<std::uint32_t>(s));
      taps.weight.push_back(static_cast<float>(double(hi - lo) / double(src)));
    }
    taps.count[o] = static_cast<std::uint32_t>(taps.index.size()) - taps.first[o];
  }
  return taps;
}

// The Lanczos kernel sinc(x) · sinc(x / 3), which is zero from 3 outwards. At x = 0 the formula
// would be 0 / 0, so its limit of 1 is returned instead.
double lanczos3(double x) {
  x = std::abs(x);
  if (x < 1e-8) return 1.0;
  if (x >= 3.0) return 0.0;
  const double px = std::numbers::pi * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Neither size may be 0, since both are divided by in effect; resize_lanczos3 turns such sizes
// away first.
Taps lanczos_taps(std::uint32_t src, std::uint32_t dst) {
  Taps taps;
  taps.first.resize(dst);
  taps.count.resize(dst);
  const double scale = double(dst) / double(src);
  const double stretch = std::max(1.0 / scale, 1.0);  // widen the kernel when reducing
  const double support = 3.0 * stretch;
  for (std::uint32_t o = 0; o < dst; ++o) {
    // Pixel centres lie at half units. Going from 512 to 256 gives scale 0.5, stretch 2 and
    // support 6, so output 0 is centred at 1.0 and an output away from the edges draws on 12
    // source pixels. When enlarging, stretch stays 1 and at most 6 take part.
    const double center = (o + 0.5) / scale;
    const auto lo = static_cast<std::int64_t>(std::floor(center - support));
    const auto hi = static_cast<std::int64_t>(std::ceil(center + support));
    taps.first[o] = static_cast<std::uint32_t>(taps.index.size());
    double total = 0;
    const std::size_t start = taps.weight.size();
    for (std::int64_t s = std::max<std::int64_t>(lo, 0); s < std::min<std::int64_t>(hi, src); ++s) {
      const double w = lanczos3((double(s) + 0.5 - center) / stretch);
      if (w == 0.0) continue;
      taps.index.push_back(static_cast<std::uint32_t>(s));
      taps.weight.push_back(static_cast<float>(w));
      total += w;
    }
    if (taps.weight.size() == start) {  // cannot happen for sane sizes; keep the nearest pixel
      taps.index.push_back(std::min<std::uint32_t>(static_cast<std::uint32_t>(center), src - 1));
      taps.weight.push_back(1.0f);
      total = 1.0;
    }
    // Taps outside the picture were left out, and the sampled kernel rarely adds up to exactly 1.
    // Dividing by the total keeps a flat area at its own value right up to the border.
    for (std::size_t i = start; i < taps.weight.size(); ++i) taps.weight[i] = float(taps.weight[i] / total);
    taps.count[o] = static_cast<std::uint32_t>(taps.index.size()) - taps.first[o];
  }
  return taps;
}

// Premultiplied float row of the source, resampled horizontally.
void horizontal(const Picture& source, std::uint32_t y, const Taps& taps, float* out) {
  const std::uint8_t* row = source.rgba.data() + std::size_t{y} * source.width * 4;
  const std::size_t dst = taps.first.size();
  for (std::size_t o = 0; o < dst; ++o) {
    float r = 0, g = 0, b = 0, a = 0;
    const std::uint32_t first = taps.first[o], end = first + taps.count[o];
    for (std::uint32_t t = first; t < end; ++t) {
      const std::uint8_t* p = row + std::size_t{taps.index[t]} * 4;
      // Colour is weighted by alpha as well as by the tap. An opaque red pixel and a transparent
      // green one at 0.5 each give r = 0.5 · 255 · 255, g = 0 and a = 127.5; store then divides
      // back to pure red with alpha 128.
      const float wa = taps.weight[t] * p[3];
      r += wa * p[0], g += wa * p[1], b += wa * p[2], a += taps.weight[t] * p[3];
    }
    out[o * 4 + 0] = r, out[o * 4 + 1] = g, out[o * 4 + 2] = b, out[o * 4 + 3] = a;
  }
}

std::uint8_t to_byte(float v) {
  // Clamped before narrowing: Lanczos weights can push a value below 0 or above 255, and the cast
  // alone would wrap it round.
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}

void store(const float* acc, std::size_t width, std::uint8_t* out) {
  for (std::size_t o = 0; o < width; ++o) {
    const float a = acc[o * 4 + 3];
    // This also keeps a zero or negative alpha out of the divisions below.
    if (a < 0.5f) {  // rounds to fully transparent (Lanczos lobes may even go negative)
      out[o * 4 + 0] = out[o * 4 + 1] = out[o * 4 + 2] = out[o * 4 + 3] = 0;
      continue;
    }
    out[o * 4 + 0] = to_byte(acc[o * 4 + 0] / a);
    out[o * 4 + 1] = to_byte(acc[o * 4 + 1] / a);
    out[o * 4 + 2] = to_byte(acc[o * 4 + 2] / a);
    out[o * 4 + 3] = to_byte(a);
  }
}

Picture resample(const Picture& source, PixelSize target, const Taps& columns, const Taps& rows) {
  Picture out;
  out.width = target.width;
  out.height = target.height;
  out.rgba.resize(std::size_t{target.width} * target.height * 4);
  const std::size_t row_floats = std::size_t{target.width} * 4;
  // Horizontally resampled source rows, computed on demand; neighbouring output rows share
  // source rows, so a small ring of recent ones avoids recomputing them.
  std::vector<float> cache;
  std::vector<std::int64_t> cached_row;
  std::size_t ring = 1;
  // The ring holds one row more than the longest tap list, or the whole source if that is shorter.
  // Halving the height by area needs 2 rows per output, so the ring is 3.
  for (std::size_t o = 0; o < rows.count.size(); ++o) ring = std::max<std::size_t>(ring, rows.count[o]);
  ring = std::min<std::size_t>(ring + 1, source.height);
  cache.resize(ring * row_floats);
  // -1 matches no row number, so each slot counts as unfilled at first; the 64-bit type leaves
  // room for it beside the full range of y.
  cached_row.assign(ring, -1);
  std::vector<float> acc(row_floats);
  for (std::uint32_t o = 0; o < target.height; ++o) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const std::uint32_t first = rows.first[o], end = first + rows.count[o];
    for (std::uint32_t t = first; t < end; ++t) {
      const std::uint32_t y = rows.index[t];
      // Rows that share a slot cost a recomputation, not a wrong result, because each row is added
      // to acc before its slot can be overwritten.
      const std::size_t slot = y % ring;
      float* h = cache.data() + slot * row_floats;
      if (cached_row[slot] != y) {
        horizontal(source, y, columns, h);
        cached_row[slot] = y;
      }
      const float w = rows.weight[t];
      for (std::size_t i = 0; i < row_floats; ++i) acc[i] += w * h[i];
    }
    store(acc.data(), target.width, out.rgba.data() + std::size_t{o} * row_floats);
  }
  return out;
}

// Also true when the buffer is shorter than the size claims, which resampling would otherwise read
// past.
bool empty(const Picture& p) {
  return p.width == 0 || p.height == 0 || p.rgba.size() < std::size_t{p.width} * p.height * 4;
}

}  // namespace

PixelSize fit_within(PixelSize picture, std::uint32_t size) {
  if (picture.width == 0 || picture.height == 0) return picture;
  if (std::max(picture.width, picture.height) <= size) return picture;
  // 4000 × 3000 with size 1024 scales by 0.256 to 1024 × 768. A 5000 × 1 strip would round to a
  // height of 0, which the lower bound of 1 prevents; for the same reason size 0 gives 1 × 1.
  const double scale = std::min(double(size) / picture.width, double(size) / picture.height);
  auto side = [&](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::max<long long>(1, std::llround(v * scale)));
  };
  return {side(picture.width), side(picture.height)};
}

Picture resize_area(const Picture& source, PixelSize target) {
  if (empty(source) || target.width == 0 || target.height == 0) return {};
  return resample(source, target, area_taps(source.width, target.width),
                  area_taps(source.height, target.height));
}

Picture resize_lanczos3(const Picture& source, PixelSize target) {
  if (empty(source) || target.width == 0 || target.height == 0) return {};
  return resample(source, target, lanczos_taps(source.width, target.width),
                  lanczos_taps(source.height, target.height));
}

Picture crop(const Picture& source, std::uint32_t x, std::uint32_t y, PixelSize size) {
  Picture out;
  // Tested by subtraction, after x and y are known to be in range, because x + width could wrap in
  // 32 bits. A rectangle that sticks out gives an empty picture, not a clipped one.
  if (x > source.width || y > source.height || size.width > source.width - x ||
      size.height > source.height - y) {
    return out;
  }
  out.width = size.width;
  out.height = size.height;
  out.rgba.resize(std::size_t{size.width} * size.height * 4);
  for (std::uint32_t row = 0; row < size.height; ++row) {
    const std::uint8_t* from = source.rgba.data() + ((std::size_t{y} + row) * source.width + x) * 4;
    std::copy_n(from, std::size_t{size.width} * 4, out.rgba.data() + std::size_t{row} * size.width * 4);
  }
  return out;
}

Picture fit_picture(Picture picture, std::uint32_t size) {
  const PixelSize target = fit_within({picture.width, picture.height}, size);
  // Covers pictures without an area too, since fit_within hands their size back unchanged. The
  // parameter is held by value, so returning it moves the pixels instead of copying them.
  if (target == PixelSize{picture.width, picture.height}) return picture;
  return resize_area(picture, target);
}

}  // namespace images

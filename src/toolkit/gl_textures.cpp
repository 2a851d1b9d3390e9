/*
 * Keeps one GL texture per toolkit texture id and carries queued changes into it. A frame goes
 * through apply, resolve, drawing and free in that order: uploads must exist before ids are
 * swapped for GL names, and a name must outlive the draw that uses it. A change without a position
 * makes the whole texture anew, one with a position overwrites a rectangle of it. Everything that
 * calls GL, the destructor included, needs the context that owns the textures to be current.
 */
#include "toolkit/gl_textures.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <imgui.h>

#include <vector>

namespace tk {
namespace {

GLint gl_filter(TextureFilter f, bool mip) {
  if (f == TextureFilter::Nearest) return mip ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
  return mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
}

GLint gl_wrap(TextureWrap w) {
  switch (w) {
    case TextureWrap::Repeat: return GL_REPEAT;
    case TextureWrap::MirroredRepeat: return 0x8370;  // GL_MIRRORED_REPEAT
    case TextureWrap::ClampToEdge: break;
  }
  return 0x812F;  // GL_CLAMP_TO_EDGE
}

constexpr GLint kR8 = 0x8229;                   // GL_R8
constexpr GLenum kRed = 0x1903;                 // GL_RED
constexpr GLenum kTextureSwizzleRgba = 0x8E46;  // GL_TEXTURE_SWIZZLE_RGBA

bool coverage(const TextureOptions& options) {
  return options.format == TextureFormat::Coverage8;
}

using GenerateMipmapFn = void (*)(GLenum);

GenerateMipmapFn generate_mipmap() {
  // Looked up once, on the first call, so a GL context must be current by then. The result is kept
  // for the whole run, a null included.
  static auto fn = reinterpret_cast<GenerateMipmapFn>(SDL_GL_GetProcAddress("glGenerateMipmap"));
  return fn;
}

}  // namespace

GlTextures::~GlTextures() {
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
}

GlTextures::Texture& GlTextures::create(std::uint64_t id, std::uint32_t w, std::uint32_t h,
                                        const TextureOptions& options, const std::uint8_t* pixels) {
  // A new id gets an entry with name 0 here, which the next line turns into a GL texture. An id
  // already known keeps its GL name and only has its storage replaced.
  Texture& t = textures_[id];
  if (t.name == 0) glGenTextures(1, &t.name);
  t.width = w;
  t.height = h;
  glBindTexture(GL_TEXTURE_2D, t.name);
  // Magnification reads only the base level, and GL accepts the mipmap filters for minification
  // alone, hence the fixed false.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(options.magnification, false));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(options.minification, options.mipmaps));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_wrap(options.wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_wrap(options.wrap));
  // Rows are packed without gaps. With GL's default alignment of 4, a one-channel row 5 texels
  // wide would be read as 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const bool one_channel = coverage(options);
  t.one_channel = one_channel;
  // A texture without pixels starts transparent (GL leaves new storage undefined).
  std::vector<std::uint8_t> zeros;
  if (!pixels) {
    // `zeros` is declared outside this block because `pixels` points into it until the upload
    // below. A 256x256 texture takes 65536 bytes with one channel and 262144 as RGBA.
    zeros.assign(std::size_t(w) * h * (one_channel ? 1 : 4), 0);
    pixels = zeros.data();
  }
  if (one_channel) {
    // Sampled as white with the coverage as alpha, as the shaders expect of text.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, kTextureSwizzleRgba, swizzle);
    glTexImage2D(GL_TEXTURE_2D, 0, kR8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, kRed,
                 GL_UNSIGNED_BYTE, pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels);
  }
  return t;
}

void GlTextures::apply(const TexturesDelta& delta) {
  for (const auto& [id, d] : delta.set) {
    const bool one_channel = coverage(d.options);
    const std::vector<std::uint8_t>& pixels = one_channel ? d.coverage.coverage : d.image.rgba;
    const std::uint32_t pw = one_channel ? d.coverage.width : d.image.width;
    const std::uint32_t ph = one_channel ? d.coverage.height : d.image.height;
    if (!d.pos) {
      create(id.value, d.texture_width, d.texture_height, d.options,
             pixels.empty() ? nullptr : pixels.data());
    } else {
      auto it = textures_.find(id.value);
      // A patch for an unknown id first gets a transparent texture of the full size, so the texels
      // around the patch are defined.
      Texture& t = it != textures_.end()
                       ? it->second
                       : create(id.value, d.texture_width, d.texture_height, d.options, nullptr);
      // A patch of the other format, or one that runs past the edge, is dropped whole: 16 texels
      // wide at x 250 in a 256-wide texture would end at 266.
      if (t.one_channel != one_channel || d.pos->first + pw > t.width || d.pos->second + ph > t.height)
        continue;
      glBindTexture(GL_TEXTURE_2D, t.name);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(d.pos->first), static_cast<GLint>(d.pos->second),
                      static_cast<GLsizei>(pw), static_cast<GLsizei>(ph), one_channel ? kRed : GL_RGBA,
                      GL_UNSIGNED_BYTE, pixels.data());
    }
    // Works on the texture still bound from the branch above. A patch changes level 0 only, so the
    // smaller levels are made again after each one.
    if (d.options.mipmaps && generate_mipmap()) generate_mipmap()(GL_TEXTURE_2D);
  }
}

void GlTextures::free(const TexturesDelta& delta) {
  for (TextureId id : delta.free) {
    auto it = textures_.find(id.value);
    if (it == textures_.end()) continue;
    glDeleteTextures(1, &it->second.name);
    textures_.erase(it);
  }
}

void GlTextures::resolve(ImDrawData* data) const {
  if (!data) return;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer) {
      const auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
      auto it = textures_.find(id);
      // An id that is neither in the map nor at least 2^32 passes through unchanged. GL names fit
      // in 32 bits, so ids from 2^32 up cannot be mistaken for them.
      if (it != textures_.end()) {
        cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(it->second.name));
      } else if (id >= (std::uint64_t{1} << 32)) {
        cmd.ElemCount = 0;  // ours, not uploaded yet (or already freed): draw nothing
      }
    }
  }
}

}  // namespace tk

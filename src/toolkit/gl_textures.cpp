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

using GenerateMipmapFn = void (*)(GLenum);

GenerateMipmapFn generate_mipmap() {
  static auto fn = reinterpret_cast<GenerateMipmapFn>(SDL_GL_GetProcAddress("glGenerateMipmap"));
  return fn;
}

}  // namespace

GlTextures::~GlTextures() {
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
}

GlTextures::Texture& GlTextures::create(std::uint64_t id, std::uint32_t w, std::uint32_t h,
                                        const TextureOptions& options, const std::uint8_t* pixels) {
  Texture& t = textures_[id];
  if (t.name == 0) glGenTextures(1, &t.name);
  t.width = w;
  t.height = h;
  glBindTexture(GL_TEXTURE_2D, t.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(options.magnification, false));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(options.minification, options.mipmaps));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_wrap(options.wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_wrap(options.wrap));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A texture without pixels starts transparent (GL leaves new storage undefined).
  std::vector<std::uint8_t> zeros;
  if (!pixels) {
    zeros.assign(std::size_t(w) * h * 4, 0);
    pixels = zeros.data();
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, pixels);
  return t;
}

void GlTextures::apply(const TexturesDelta& delta) {
  for (const auto& [id, d] : delta.set) {
    if (!d.pos) {
      create(id.value, d.texture_width, d.texture_height, d.options,
             d.image.rgba.empty() ? nullptr : d.image.rgba.data());
    } else {
      auto it = textures_.find(id.value);
      Texture& t = it != textures_.end()
                       ? it->second
                       : create(id.value, d.texture_width, d.texture_height, d.options, nullptr);
      if (d.pos->first + d.image.width > t.width || d.pos->second + d.image.height > t.height) continue;
      glBindTexture(GL_TEXTURE_2D, t.name);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(d.pos->first), static_cast<GLint>(d.pos->second),
                      static_cast<GLsizei>(d.image.width), static_cast<GLsizei>(d.image.height), GL_RGBA,
                      GL_UNSIGNED_BYTE, d.image.rgba.data());
    }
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
      if (it != textures_.end()) {
        cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(it->second.name));
      } else if (id >= (std::uint64_t{1} << 32)) {
        cmd.ElemCount = 0;  // ours, not uploaded yet (or already freed): draw nothing
      }
    }
  }
}

}  // namespace tk

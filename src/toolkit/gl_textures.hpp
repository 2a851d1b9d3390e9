#pragma once
// The GL side of the texture manager: applies queued texture changes and resolves our texture
// ids to GL names in the draw data. Inside the toolkit only.

#include <cstdint>
#include <unordered_map>

#include "toolkit/textures.hpp"

struct ImDrawData;

namespace tk {

class GlTextures {
 public:
  GlTextures() = default;
  ~GlTextures();
  GlTextures(const GlTextures&) = delete;
  GlTextures& operator=(const GlTextures&) = delete;

  void apply(const TexturesDelta& delta);  // the sets; call before drawing
  void free(const TexturesDelta& delta);   // the frees; call after drawing
  void resolve(ImDrawData* data) const;    // our ids to GL names
  std::size_t count() const { return textures_.size(); }

 private:
  struct Texture {
    unsigned name = 0;
    std::uint32_t width = 0, height = 0;
    bool one_channel = false;
  };
  Texture& create(std::uint64_t id, std::uint32_t w, std::uint32_t h, const TextureOptions& options,
                  const std::uint8_t* pixels);
  std::unordered_map<std::uint64_t, Texture> textures_;
};

}  // namespace tk

#pragma once

// Laid-out message text kept between frames, per message id, with a hash of everything that
// shapes the layout. The message row lays the markup out again only when the hash changes.

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace richtext {
struct RichTextLayout;
}  // namespace richtext

namespace chat {

struct RichTextEntry {
  std::uint64_t hash = 0;
  std::shared_ptr<const richtext::RichTextLayout> layout;
};
using RichTextCache = std::unordered_map<std::int64_t, RichTextEntry>;

}  // namespace chat

#pragma once

// Laid-out message text kept between frames, per message id, with a hash of everything that
// shapes the layout. The message row lays the markup out again only when the hash changes, and
// not even then when only the width changed and the layout is known to come out the same at
// the new one.

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace richtext {
struct RichTextLayout;
struct PreparedRichText;
}  // namespace richtext

namespace chat {

struct RichTextEntry {
  std::uint64_t hash = 0;
  float wrap_width = 0.0f;  // the layout's
  std::shared_ptr<const richtext::RichTextLayout> layout;
  // The parsed markup of a text whose lines wrap (only those are laid out again at another
  // width), and the hash of what shapes it besides the width.
  std::shared_ptr<const richtext::PreparedRichText> prepared;
  std::uint64_t prepared_hash = 0;
};
using RichTextCache = std::unordered_map<std::int64_t, RichTextEntry>;

}  // namespace chat

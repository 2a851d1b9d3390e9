#pragma once

// Native keys to toolkit keys, physical and logical.

#include <optional>
#include <string_view>

#include "toolkit/keys.hpp"
#include "window_bridge/native_event.hpp"

namespace wb {

// The toolkit key of a physical key code value ("KeyA", "Numpad7", "BracketLeft"); codes the
// toolkit has no key for give nothing.
std::optional<tk::Key> physical_key_from_code(std::string_view code);

// The toolkit key of a logical key: named keys by name, character keys through the toolkit's
// lookup by name (so a Hebrew letter gives nothing and the physical key serves instead).
std::optional<tk::Key> logical_key_to_toolkit(const LogicalKey& key);

// False for text with a private-use character or an ASCII control character.
bool is_printable_text(std::string_view utf8);

}  // namespace wb

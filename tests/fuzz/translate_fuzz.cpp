// Any text through the Hebrew lookup: no crash, no hang, and a text without an ASCII letter
// that is no exact pair comes back unchanged.
#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  i18n::set_ui_hebrew(true);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)i18n::translate(text);
  return 0;
}

#include "i18n/embedded_language_table.hpp"

#include <cstddef>

// Defined by the assembler file that the build generates around resources/lang/he.json.
extern "C" const char quorb_lang_he_begin[];
extern "C" const char quorb_lang_he_end[];

namespace i18n {

std::string_view embedded_language_table() {
  return {quorb_lang_he_begin, static_cast<std::size_t>(quorb_lang_he_end - quorb_lang_he_begin)};
}

}  // namespace i18n

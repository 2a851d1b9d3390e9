/*
 * Holds the interface language in one atomic flag; relaxed order suffices, as no other data
 * depends on it.
 */
#include "i18n/ui_language.hpp"

#include <atomic>

namespace i18n {
namespace {

std::atomic<bool> ui_hebrew{false};

}  // namespace

bool ui_is_hebrew() {
  return ui_hebrew.load(std::memory_order_relaxed);
}

void set_ui_hebrew(bool hebrew) {
  ui_hebrew.store(hebrew, std::memory_order_relaxed);
}

}  // namespace i18n

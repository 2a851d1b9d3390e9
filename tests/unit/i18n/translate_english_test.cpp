#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"

#include <gtest/gtest.h>

namespace {

// Its own program: the table must still be unbuilt when this runs.
TEST(TranslateEnglish, ReturnsTheInputWithoutBuildingTheTable) {
  ASSERT_FALSE(i18n::ui_is_hebrew());
  for (const char* text : {"Quit", "", "  Quit ", "Members — 5", "Invite link copied"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(i18n::translate(text), text);
  }
  i18n::set_ui_hebrew(true);
  EXPECT_EQ(i18n::translate(""), "");  // an empty text never needs the table either
  EXPECT_EQ(i18n::translation_table_builds(), 0u);
  i18n::set_ui_hebrew(false);
}

}  // namespace

#pragma once

// The signed-out screen: the dotted background, the top bar, and below it in a scroll area the
// hero text with the guest card and the account card. While the stored session is checked it
// shows only a spinner. The forms only collect input; ChatApp::start_sign_in sends it.

#include "app/chat_app.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace welcome {

inline constexpr float kTopBarHeight = 88.0f;
inline constexpr float kMaxTopBarWidth = 992.0f;
inline constexpr float kMaxColumnWidth = 832.0f;
inline constexpr float kSideBySideColumn = 660.0f;  // narrower columns stack the cards
inline constexpr float kLargeHeadlineColumn = 600.0f;
inline constexpr float kCardGap = 16.0f;
inline constexpr float kCardInset = 28.0f;

// The card column's width in a content area W wide.
float card_column_width(float area_width);
// Swatches per row in a card content of this width (26-point squares at a pitch of 34).
int swatches_per_row(float content_width);

void signed_out_screen(tk::Ui& ui, const theme::Palette& palette, app::ChatApp& app);
void welcome_card(tk::Ui& ui, const tk::Rect& rect, app::ChatApp& app);
// Draws the account card at the rectangle's top-left and width; returns its height, at least
// min_height unless stacked.
float account_form(app::ChatApp& app, tk::Ui& ui, const tk::Rect& card, float min_height, bool stacked);

}  // namespace welcome

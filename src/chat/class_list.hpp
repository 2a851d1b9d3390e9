#pragma once

// The class section of the home screen: for a school user, the people of their class group as a
// grid of cards, online people first, each with a button that opens a direct conversation. The
// people helpers are shared with the group settings dialog.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/chat_app.hpp"
#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/ui.hpp"

namespace chat {

inline constexpr float kClassCardMinWidth = 220.0f;
inline constexpr float kClassCardGap = 8.0f;
inline constexpr float kClassCardHeight = 52.0f;
inline constexpr float kClassCardPitch = 60.0f;  // card height plus the gap below it
inline constexpr float kClassAvatar = 30.0f;

// The first group marked as the class group, in the user's group order; null when none is.
const svc::Server* class_group(const app::ChatApp& app);

// One display record per id other than `excluded`, in the order of the ids; unknown ids give
// the "someone" placeholder.
std::vector<svc::User> collect_users_except(const std::vector<std::int64_t>& ids, std::int64_t excluded,
                                            const app::ChatApp& app);

// The card grid for a content width: as many columns as fit (no upper bound), never fewer than one.
struct ClassGrid {
  int columns = 1;
  float card_width = 0.0f;
  float height = 0.0f;  // of the whole block, 0 for no people

  // The card of entry j, with the block's top-left corner at `origin`.
  tk::Rect card(tk::Vec2 origin, std::size_t j) const;
};
ClassGrid class_grid(float content_width, std::size_t people);

// The section: header with the group's name, the explanatory line and the sorted cards, drawn
// from x over the content width; a card's message button starts a direct conversation.
void class_section(tk::Ui& ui, const theme::Palette& palette, app::ChatApp& app, const svc::Server& group,
                   std::int64_t my_id, float x, float content_width, float row_width);

}  // namespace chat

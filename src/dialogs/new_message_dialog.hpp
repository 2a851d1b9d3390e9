#pragma once

// "New message": finds a person by full username or e-mail address as it is typed and opens a
// direct conversation with the one picked. Every change of the search text starts one search;
// the results shown are those of the last answer that arrived, filtered again every frame.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat_app.hpp"
#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace dialogs {

inline constexpr std::size_t kMaxFoundShown = 8;
inline constexpr float kFoundRowHeight = 44.0f;

// What is searched for: the typed text trimmed, without its leading "@" signs.
std::string user_search_text(std::string_view typed);
// The records whose id differs from the given one, in list order.
std::vector<std::reference_wrapper<const svc::User>> users_except(const std::vector<svc::User>& users,
                                                                  std::int64_t id);

void new_message_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& palette);

}  // namespace dialogs

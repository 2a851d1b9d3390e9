/*
 * Draws the confirmation form and turns the accepted action into its API request. Each frame
 * confirm_dialog works on the form held in app.dialog, so a reset of that dialog ends the life of
 * everything reached through the form pointer. An accepted action is therefore copied out before
 * the dialog closes and then passed to run_confirm_action, which picks the request by the action's
 * variant type.
 */
#include "dialogs/confirm_dialog.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "dialogs/menus.hpp"
#include "theme/fonts.hpp"
#include "ui/dialog_host.hpp"
#include "ui/input_queries.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace dialogs {

namespace {

// Merges several lambdas into one callable for std::visit. It has no catch-all, so a new kind of
// action that no lambda accepts stops the build instead of being ignored.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Scales each channel by 0.9, so 200 becomes 180. The alpha of 230 is 255 scaled the same way,
// which keeps the premultiplied channels from exceeding it.
tk::Color32 hovered_danger(tk::Color32 danger) {
  auto dim = [](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * 0.9f), 0L, 255L));
  };
  return tk::Color32::from_rgba_premultiplied(dim(danger.r()), dim(danger.g()), dim(danger.b()), 230);
}

}  // namespace

void run_confirm_action(app::ChatApp& app, const ui::ConfirmAction& action) {
  using A = ui::ConfirmAction;
  std::visit(Overloaded{
                 [&](const A::DeleteMessage& a) {
                   app.start_api_action("DELETE", fmt::format("/api/messages/{}", a.message), std::nullopt,
                                        std::nullopt, false);
                 },
                 [&](const A::DeleteChannel& a) {
                   app.start_api_action("DELETE", fmt::format("/api/channels/{}", a.channel), std::nullopt,
                                        std::nullopt, false);
                 },
                 [&](const A::DeleteGroup& a) {
                   // The name as it is now: the group leaves the list once the service has deleted it.
                   const auto it = std::ranges::find(app.servers, a.group, &svc::Server::id);
                   // A group that has already left the list gives an empty name; the request is
                   // sent all the same.
                   const std::string name = it != app.servers.end() ? it->name : std::string();
                   app.start_api_action("DELETE", fmt::format("/api/servers/{}", a.group), std::nullopt,
                                        fill_in("Deleted \u201c{}\u201d", name), false);
                 },
                 [&](const A::LeaveGroup& a) { app.start_leave_group(a.group); },
                 [&](const A::RemoveMember& a) {
                   // The name is read before the request starts, so the notice doesn't depend on
                   // the member still being known afterwards.
                   const std::string name = app.user_display(a.user).name;
                   app.start_api_action(
                       "DELETE",
                       fmt::format("/api/servers/{}/members/{}{}", a.group, a.user, a.ban ? "?ban=1" : ""),
                       std::nullopt, fill_in(a.ban ? "{} was banned" : "{} was kicked", name), false);
                 },
             },
             action.kind);
}

void confirm_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p) {
  auto* form = ui::open_dialog_as<ui::Dialog::Confirm>(app.dialog);
  if (!form) return;
  const float width = ui.available_width();
  tk::Fonts& fonts = ui.ctx().fonts();
  ui::wrapped_label(ui, form->text, tk::FontId::proportional(14.5f), p.text_dim);
  ui.add_space(18.0f);
  const tk::Rect row = ui.allocate_space({width, 40.0f});
  const tk::Color32 white = tk::Color32::from_rgb(255, 255, 255);
  const ui::Galley label = ui::translated_galley(fonts, form->button, theme::font_regular(15), white);
  // The buttons are laid out from the right edge. With the row ending at 400 and a label 64 wide,
  // the confirm button spans 300 to 400 and Cancel 196 to 292.
  const tk::Rect ok({row.max.x - (label->size().x + 36.0f), row.min.y}, row.max);
  const tk::Rect cancel({ok.min.x - 8.0f - kCancelWidth, row.min.y}, {ok.min.x - 8.0f, row.max.y});
  const bool cancelled = ui::outline_button(ui, cancel, "confirm-cancel", "Cancel", p);
  const tk::Response r = ui::clickable_area(ui, ok, "confirm-ok");
  ui.painter().rect_filled(ok, ui::kButtonRounding, r.hovered ? hovered_danger(p.danger) : p.danger);
  ui.painter().galley(ok.center() - label->size() / 2.0f, label, white);
  // Cancel is tested first, so a frame with both a Cancel click and Enter runs nothing.
  if (cancelled) {
    app.dialog.reset();
    return;
  }
  if (r.clicked() || ui::enter_pressed(ui.ctx())) {
    // The copy must come before the reset, which destroys the form. Running the action last also
    // keeps the reset from clearing any dialog state the action sets.
    const ui::ConfirmAction action = form->action;
    app.dialog.reset();
    run_confirm_action(app, action);
  }
}

}  // namespace dialogs

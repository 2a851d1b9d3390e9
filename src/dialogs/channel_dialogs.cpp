/*
 * Draws the forms that create a channel, rename it or set its topic, and sends each as a JSON
 * request through app.start_api_action. Each function first asks whether its dialog is the open
 * one and returns if not. The fields edit the dialog's own text in place, and a click or Enter
 * sends that text untrimmed.
 */
#include "dialogs/channel_dialogs.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "toolkit/layout_job.hpp"
#include "ui/dialog_host.hpp"
#include "ui/widgets.hpp"

namespace dialogs {

void create_channel_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p) {
  auto* form = ui::open_dialog_as<ui::Dialog::CreateChannel>(app.dialog);
  if (!form) return;
  const float width = ui.available_width();
  ui::field_caption(ui, p, "Type");
  const tk::Rect tabs = ui.allocate_space({width, 42.0f});
  if (const auto chosen =
          ui::segmented_tabs(ui, tabs, "ch-kind", "# Text", "Voice", form->voice ? 1 : 0, p)) {
    form->voice = *chosen == 1;
  }
  ui.add_space(12.0f);
  ui::field_caption(ui, p, "Channel name");
  const tk::TextEditOutput field = ui::text_field_row(ui, p, form->name, "new-channel", "ch-name", false);
  ui::dialog_error_line(ui, p, form->error);
  ui.add_space(16.0f);
  const bool clicked = ui::action_button_row(ui, p, "ch-go", "Create channel", true);
  // Click and Enter are joined in one condition, so both in the same frame still send a single
  // request.
  if (clicked || ui::field_submitted(ui.ctx(), field)) {
    // The service judges the name, an empty one too.
    nlohmann::json body = {{"name", form->name}, {"kind", form->voice ? "voice" : "text"}};
    app.start_api_action("POST", fmt::format("/api/servers/{}/channels", form->group), std::move(body),
                         std::nullopt, true);
  }
}

// Serves two dialogs with one form. The pointers are set in both branches that go on, so they can
// be dereferenced below without a check, and a new branch must set them too. topic picks the
// caption, the hint and the JSON key.
void channel_text_dialog(app::ChatApp& app, tk::Ui& ui, const theme::Palette& p) {
  std::string* text = nullptr;
  const std::string* error = nullptr;
  std::int64_t channel = 0;
  bool topic = false;
  if (auto* rename = ui::open_dialog_as<ui::Dialog::RenameChannel>(app.dialog)) {
    text = &rename->text;
    error = &rename->error;
    channel = rename->channel;
  } else if (auto* about = ui::open_dialog_as<ui::Dialog::ChannelTopic>(app.dialog)) {
    text = &about->text;
    error = &about->error;
    channel = about->channel;
    topic = true;
  } else {
    return;
  }
  ui::field_caption(ui, p, topic ? "Topic" : "Channel name");
  const tk::TextEditOutput field =
      ui::text_field_row(ui, p, *text, topic ? "What's this channel about?" : "", "ch-form", false);
  if (!error->empty()) {
    ui.add_space(8.0f);
    ui::wrapped_label(ui, *error, tk::FontId::proportional(13.5f), p.danger);
  }
  ui.add_space(16.0f);
  const bool clicked = ui::action_button_row(ui, p, "ch-save", "Save", true);
  if (clicked || ui::field_submitted(ui.ctx(), field)) {
    // The inner pair starts with a string, so nlohmann builds an object, such as {"topic":
    // "News"}, sent to /api/channels/7 for channel 7. The text is copied, so the field keeps its
    // content after sending.
    nlohmann::json body = {{topic ? "topic" : "name", *text}};
    app.start_api_action("PATCH", fmt::format("/api/channels/{}", channel), std::move(body), std::nullopt,
                         true);
  }
}

}  // namespace dialogs

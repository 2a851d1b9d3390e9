/*
 * Splits a message's attachments into pictures and other files, measures the block they need and
 * draws it. `measure_attachments` runs first, and `draw_attachments` takes its picture sizes and
 * repeats the same steps downward, so the gaps and card steps in the two must stay equal or the
 * block will not fill the height reserved for it. Clicks are not acted on here but added to
 * `requests`.
 */
#include "chat/message_attachments.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "richtext/translated_display.hpp"
#include "service/base_url.hpp"
#include "toolkit/area.hpp"
#include "ui/avatars.hpp"
#include "ui/icons.hpp"
#include "ui/translated_text.hpp"
#include "ui/widgets.hpp"

namespace chat {

namespace {

constexpr float kBlockGap = 6.0f;
constexpr float kPictureGap = 8.0f;
constexpr float kPictureRadius = 10.0f;
constexpr float kSpinnerSize = 18.0f;

}  // namespace

bool is_image_attachment(const svc::Attachment& a) {
  return a.mime.starts_with("image/");
}

bool is_not_image_attachment(const svc::Attachment& a) {
  return !is_image_attachment(a);
}

// Keeps the stored order. The pointers refer to elements of `all`, so they hold only while that
// vector lives and is not changed.
std::vector<const svc::Attachment*> image_attachments(const std::vector<svc::Attachment>& all) {
  std::vector<const svc::Attachment*> out;
  for (const auto& a : all)
    if (is_image_attachment(a)) out.push_back(&a);
  return out;
}

std::vector<const svc::Attachment*> file_attachments(const std::vector<svc::Attachment>& all) {
  std::vector<const svc::Attachment*> out;
  for (const auto& a : all)
    if (is_not_image_attachment(a)) out.push_back(&a);
  return out;
}

// The unit is chosen before rounding: 1536 is 1.5 and gives "2 KB", 2560 is 2.5 and also gives "2
// KB", and 1048575, one byte short of a megabyte, gives "1024 KB".
std::string format_file_size(std::int64_t size) {
  const double s = static_cast<double>(size);
  // fmt rounds half to even, as the sizes should.
  if (s < 1024.0) return fmt::format("{} bytes", size);
  if (s < 1024.0 * 1024.0) return fmt::format("{:.0f} KB", s / 1024.0);
  return fmt::format("{:.1f} MB", s / (1024.0 * 1024.0));
}

AttachmentLayout measure_attachments(images::PictureCache& cache, const svc::Message& message,
                                     float wrap_width) {
  AttachmentLayout out;
  if (message.attachments.empty()) return out;
  out.height = kBlockGap;
  // Walks the stored order although drawing puts pictures first; the sum is the same, and
  // `pictures` still lines up with `image_attachments`. One picture 300 high and one file give 6 +
  // (300 + 8) + 66 = 380.
  for (const auto& a : message.attachments) {
    if (is_image_attachment(a)) {
      const auto size = images::attachment_picture_size(cache, a.url, wrap_width);
      out.pictures.push_back(size);
      out.height += size.height + kPictureGap;
    } else {
      out.height += kFileCardStep;
    }
  }
  return out;
}

void draw_attachments(tk::Ui& ui, images::PictureCache& cache, const svc::Message& message,
                      const AttachmentLayout& layout, float left, float top, float wrap_width,
                      const theme::Palette& p, std::vector<PaneRequest>& requests) {
  if (message.attachments.empty()) return;
  auto& fonts = ui.ctx().fonts();
  const auto& painter = ui.painter();
  const auto id = static_cast<std::uint64_t>(message.id);
  float y = top + kBlockGap;

  std::size_t k = 0;
  for (const svc::Attachment* a : image_attachments(message.attachments)) {
    // A layout holding fewer sizes than there are pictures yields a default size instead of a read
    // past the end.
    const images::PointSize size = k < layout.pictures.size() ? layout.pictures[k] : images::PointSize{};
    ++k;
    const tk::Rect r = tk::Rect::from_min_size({left, y}, {size.width, size.height});
    const auto response = ui::clickable_area_text_id_text(ui, r, "img", id, a->id);
    // Until the texture is there, a plain card fills the picture's box. The spinner is left out
    // once loading has failed, so a failed picture does not look as if it were still on its way.
    // Both calls must pass the same size to speak of the same picture.
    if (const auto texture = cache.get_or_request(a->url, kAttachmentPictureSize)) {
      ui::paint_picture_cover(painter, r, kPictureRadius, *texture);
    } else {
      painter.rect_filled(r, kPictureRadius, p.card);
      if (!cache.failed(a->url, kAttachmentPictureSize)) {
        tk::Ui inner = ui.child_ui(tk::Rect::from_center_size(r.center(), {kSpinnerSize, kSpinnerSize}),
                                   tk::Direction::TopDown);
        tk::spinner(inner, kSpinnerSize, p.text_faint);
      }
    }
    richtext::hover_translated(response, a->name);
    if (response.clicked()) requests.emplace_back(pane_request::ViewPicture{a->url, a->name});
    y += size.height + kPictureGap;
  }

  std::uint64_t j = 0;
  const float card_width = std::min(wrap_width, kFileCardMaxWidth);
  for (const svc::Attachment* a : file_attachments(message.attachments)) {
    const tk::Rect f = tk::Rect::from_min_size({left, y}, {card_width, kFileCardHeight});
    // Files are told apart by their place among the message's files, where pictures use the
    // attachment's own id.
    const auto response = ui::clickable_area_text_id_id(ui, f, "att", id, j++);
    const bool hovered = response.hovered;
    painter.rect_filled(f, 10.0f, hovered ? p.hover : p.raised);
    ui::paint_outline_rect(painter, f, 10.0f, hovered ? p.border_focus : p.border);
    ui::paint_icon(painter, ui::Icon::Document, tk::Rect::from_center_size({left + 25, y + 29}, {26, 26}),
                   p.text_dim, 1.4f);
    // The 98 points are 50 before the name and 48 after it. On a card 440 wide the name ends by
    // 392, and the download icon spans 410 to 426.
    const auto name =
        ui::visual_truncated_galley(fonts, a->name, tk::FontId::proportional(14.5f), p.link, card_width - 98);
    painter.galley({left + 50, y + 10}, name, p.link);
    richtext::layout_translated_string(painter, fonts, {left + 50, y + 32}, tk::Align2::left_top(),
                                       format_file_size(a->size), tk::FontId::proportional(12), p.text_faint);
    ui::paint_icon(painter, ui::Icon::Download,
                   tk::Rect::from_center_size({f.right() - 22, y + 29}, {16, 16}), p.text_dim, 1.5f);
    richtext::hover_translated(response, "Open / download in your browser");
    // The stored address is relative to the service, so the base address goes in front.
    if (response.clicked()) requests.emplace_back(pane_request::OpenLink{svc::cached_base_url() + a->url});
    y += kFileCardStep;
  }
}

}  // namespace chat

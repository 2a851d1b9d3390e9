#pragma once

// A message's attachments below its text: pictures first (a fixed box while loading, then the
// picture at its display size), then one card per other file. The row measures the block
// before it draws; clicks become PaneRequests (view the picture, open the file's address).

#include <cstdint>
#include <string>
#include <vector>

#include "chat/pane_request.hpp"
#include "images/picture_cache.hpp"
#include "images/picture_layout.hpp"
#include "service/records.hpp"
#include "theme/palette.hpp"
#include "toolkit/ui.hpp"

namespace chat {

inline constexpr std::uint32_t kAttachmentPictureSize = 1024;
inline constexpr float kFileCardHeight = 58.0f;
inline constexpr float kFileCardStep = 66.0f;
inline constexpr float kFileCardMaxWidth = 440.0f;

// Pictures are the attachments whose type starts with "image/" exactly (an upper-case prefix
// makes a file).
bool is_image_attachment(const svc::Attachment& a);
bool is_not_image_attachment(const svc::Attachment& a);
std::vector<const svc::Attachment*> image_attachments(const std::vector<svc::Attachment>& all);
std::vector<const svc::Attachment*> file_attachments(const std::vector<svc::Attachment>& all);

// "1023 bytes", "2 KB", "5.1 MB".
std::string format_file_size(std::int64_t size);

// The display size of each picture, in order (asking the cache for the ones it lacks), and the
// block's whole height: 0 without attachments.
struct AttachmentLayout {
  std::vector<images::PointSize> pictures;
  float height = 0.0f;
};
AttachmentLayout measure_attachments(images::PictureCache& cache, const svc::Message& message,
                                     float wrap_width);

// Draws the block measured above from (left, top).
void draw_attachments(tk::Ui& ui, images::PictureCache& cache, const svc::Message& message,
                      const AttachmentLayout& layout, float left, float top, float wrap_width,
                      const theme::Palette& palette, std::vector<PaneRequest>& requests);

}  // namespace chat

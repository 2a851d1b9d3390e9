// The toolkit's own pieces (text in Latin, Hebrew and emoji, styled sections, a shadowed card,
// a text field) and formatted messages with right-to-left fields.
#include <string>

#include "markup_page.hpp"
#include "scene.hpp"
#include "theme/fonts.hpp"
#include "toolkit/area.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/text_edit.hpp"
#include "toolkit/widgets.hpp"

namespace screens {

namespace {

// Lays the pieces out from top to bottom at the cursor of ui. The field's text comes in by
// reference because the text edit changes it in place and the caller keeps it between frames.
void toolkit_page(tk::Ui& ui, const theme::Palette& p, std::string& field) {
  tk::label(ui, "Toolkit pieces", theme::font_medium(26), p.text);
  ui.add_space(10);
  tk::label(ui, "Latin: The quick brown fox jumps over the lazy dog.", tk::FontId::proportional(17), p.text);
  // Display order: the bidi helpers that reorder Hebrew are not part of the toolkit.
  tk::label(ui, "Hebrew: \xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9 \xd7\x9d\xd7\x9c\xd7\x95\xd7\xa2",
            theme::font_regular(17), p.text);
  tk::label(ui, "Emoji: \xf0\x9f\x98\x80 \xf0\x9f\x8e\x89 \xf0\x9f\x91\x8d \xe2\x9c\xa8 \xe2\x98\x95",
            tk::FontId::proportional(20), p.text);
  ui.add_space(8);

  // One job holds several differently styled sections, so they flow and wrap together as a single
  // paragraph; separate labels would each start their own block.
  tk::LayoutJob job;
  tk::TextFormat lead = tk::TextFormat::simple(theme::font_medium(15), p.text);
  tk::TextFormat body = tk::TextFormat::simple(tk::FontId::proportional(15), p.text_dim);
  tk::TextFormat link = tk::TextFormat::simple(theme::font_regular(15), p.link);
  link.underline = tk::Stroke{1.0f, p.link};
  tk::TextFormat spaced = tk::TextFormat::simple(theme::font_medium(11.5f), p.text_faint);
  spaced.extra_letter_spacing = 0.7f;
  tk::TextFormat marked = tk::TextFormat::simple(tk::FontId::proportional(15), p.text);
  marked.background = p.button;
  job.append("Sections: ", 0, lead);
  job.append("a lead in medium, ordinary text, ", 0, body);
  job.append("a link", 0, link);
  job.append(", ", 0, body);
  job.append("SPACED CAPITALS", 0, spaced);
  job.append(" and ", 0, body);
  job.append("inline code", 0, marked);
  job.append(", wrapped at the width of the page so that it takes more than one row.", 0, body);
  // A fixed width in a 640-point scene, so the paragraph breaks at the same limit in every
  // variant.
  job.wrap.max_width = 520;
  tk::label_job(ui, std::move(job));
  ui.add_space(24);

  // A card with a soft shadow.
  const tk::Rect card = tk::Rect::from_min_size(ui.cursor() + tk::Vec2{0, 0}, {420, 120});
  // Shadow, fill, border: later shapes cover earlier ones, so the fill hides the part of the
  // shadow under the card. The shadow sits 8 points lower than the card.
  ui.painter().shadow(card.translate({0, 8}), 14, p.shadow, 24);
  ui.painter().rect_filled(card, 12, p.raised);
  ui.painter().border(card, 12, p.border);
  // With 18 points off each side, the 420-point card would leave 384, enough for the 380-point
  // field.
  tk::Ui inside = ui.child_ui(card.shrink(18), tk::Direction::TopDown);
  tk::label(inside, "A shadowed card", theme::font_medium(16), p.text);
  inside.add_space(10);
  auto edit = tk::TextEdit::singleline(field)
                  .id(tk::Id("toolkit-field"))
                  .desired_width(380)
                  .hint_text("Write a message")
                  .frame(true);
  edit.show(inside);
  // Content of the child does not move the parent's cursor, so without this the spinner would be
  // drawn over the card.
  ui.advance_past(card);
  ui.add_space(20);
  tk::spinner(ui, 24, p.text_dim);
}

// The pages keep their edited texts between frames.
class ToolkitRun : public SceneRun {
 public:
  void frame(SceneFrame& f) override {
    // Passing the member, not a copy, lets an edit made in one frame show in the next. Each
    // variant gets a new run and so starts from the same text.
    tk::central_panel(f.ctx, f.palette.bg, 28, [&](tk::Ui& ui) { toolkit_page(ui, f.palette, field_); });
  }

 private:
  std::string field_ = "Hello \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80";
};

class MarkupRun : public SceneRun {
 public:
  void frame(SceneFrame& f) override {
    tk::central_panel(f.ctx, f.palette.bg, 28, [&](tk::Ui& ui) { markup_page(ui, f.palette, state_); });
  }

 private:
  // Kept in the run for the same reason: the page receives it by reference in every frame.
  MarkupPageState state_;
};

}  // namespace

void add_toolkit_scenes(std::vector<Scene>& out) {
  // Fields follow Scene's order: name, about, size, frames, start. These two take 4 frames instead
  // of the default 5, and their start functions capture nothing, as all state lives in the run.
  out.push_back({"toolkit",
                 "text in three scripts, styled sections, a shadowed card and a text field",
                 {640, 560},
                 4,
                 [](tk::Context&, const Variant&) { return std::make_unique<ToolkitRun>(); }});
  out.push_back({"markup",
                 "formatted messages, a Hebrew field and a Hebrew composer",
                 {640, 720},
                 4,
                 [](tk::Context&, const Variant&) { return std::make_unique<MarkupRun>(); }});
}

}  // namespace screens

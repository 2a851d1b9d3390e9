// Draws a page of the toolkit's pieces (text in Latin, Hebrew and emoji, styled sections, a
// shadowed card, a text field) in a window and writes a PNG of it:
//   quorb_gallery [out.png] [--light] [--markup]
// --markup draws formatted messages and right-to-left fields instead.
#include <cstdio>
#include <string>

#include "markup_page.hpp"
#include "png_file.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/visuals.hpp"
#include "window_bridge/toolkit_bridge.hpp"
#include "toolkit/area.hpp"
#include "toolkit/galley.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/runner.hpp"
#include "toolkit/text_edit.hpp"
#include "toolkit/widgets.hpp"

namespace {

// Draws one page of toolkit pieces for a few frames, asks the window for a screenshot and saves
// the image when it comes back as an input event. main reads the arguments, sizes the window and
// lends Gallery a reference to its exit code. The code starts at 1 and becomes 0 once the PNG is
// written, so every other ending counts as a failure. The window is told to close after the write,
// whether or not it worked.
class Gallery : public tk::App {
 public:
  Gallery(tk::Context& ctx, std::string out, bool dark, bool markup, int& exit_code)
      : out_(std::move(out)), palette_(theme::Palette::of(dark)), markup_(markup), exit_code_(exit_code) {
    // Done before the first update, because the page asks for the theme's fonts as soon as it
    // draws.
    theme::set_fonts(ctx);
    theme::apply_visuals(palette_, ctx);
  }

  void update(tk::Context& ctx) override {
    // The first update is frame 1, so the picture is requested in the fourth.
    ++frame_;
    for (const auto& e : ctx.input().events()) {
      // The image may be null; such an event is passed over and the window stays open.
      if (const auto* s = std::get_if<tk::ev::Screenshot>(&e); s && s->image) {
        if (auto r = gallery::write_png(out_, *s->image)) {
          std::printf("wrote %s (%ux%u)\n", out_.c_str(), s->image->width, s->image->height);
          exit_code_ = 0;
        } else {
          std::fprintf(stderr, "gallery: %s\n", r.error().c_str());
        }
        // Sent after a failed write too: the exit code is still 1 then, and another frame wouldn't
        // help.
        ctx.send_viewport_cmd(tk::cmd::Close{});
      }
    }
    const theme::Palette& p = palette_;
    tk::central_panel(ctx, p.bg, 28, [&](tk::Ui& ui) {
      if (markup_) {
        gallery::markup_page(ui, p, markup_state_);
      } else {
        page(ui);
      }
    });
    // A few frames let the fields and areas settle before the picture is taken.
    if (frame_ == 4) ctx.send_viewport_cmd(tk::cmd::Screenshot{});
    // Nothing else here asks for frames, so frames 1 to 5 each request the next one, which carries
    // the count past the screenshot request at 4.
    if (frame_ < 6) ctx.request_repaint();
  }

 private:
  void page(tk::Ui& ui) {
    const theme::Palette& p = palette_;
    tk::label(ui, "Toolkit gallery", theme::font_medium(26), p.text);
    ui.add_space(10);
    tk::label(ui, "Latin: The quick brown fox jumps over the lazy dog.", tk::FontId::proportional(17),
              p.text);
    // Display order: the bidi helpers that reorder Hebrew are not part of the toolkit.
    tk::label(ui, "Hebrew: \xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9 \xd7\x9d\xd7\x9c\xd7\x95\xd7\xa2",
              theme::font_regular(17), p.text);
    tk::label(ui, "Emoji: \xf0\x9f\x98\x80 \xf0\x9f\x8e\x89 \xf0\x9f\x91\x8d \xe2\x9c\xa8 \xe2\x98\x95",
              tk::FontId::proportional(20), p.text);
    ui.add_space(8);

    // One job holds all eight runs, so that they wrap together as one paragraph while each keeps
    // its own format.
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
    // Has to be set before the job is moved into the label; 520 is narrower than the 640 of the
    // window.
    job.wrap.max_width = 520;
    tk::label_job(ui, std::move(job));
    ui.add_space(24);

    // A card with a soft shadow.
    const tk::Rect card = tk::Rect::from_min_size(ui.cursor() + tk::Vec2{0, 0}, {420, 120});
    // Painted before the fill, which would otherwise lie under it, and shifted 8 down so that more
    // of it shows below the card.
    ui.painter().shadow(card.translate({0, 8}), 14, p.shadow, 24);
    ui.painter().rect_filled(card, 12, p.raised);
    ui.painter().border(card, 12, p.border);
    // Shrinking by 18 on each side leaves 384 by 84 of the 420 by 120 card, enough for the field's
    // width of 380.
    tk::Ui inside = ui.child_ui(card.shrink(18), tk::Direction::TopDown);
    tk::label(inside, "A shadowed card", theme::font_medium(16), p.text);
    inside.add_space(10);
    auto edit = tk::TextEdit::singleline(field_)
                    .id(tk::Id("gallery-field"))
                    .desired_width(380)
                    .hint_text("Write a message")
                    .frame(true);
    edit.show(inside);
    // The card was painted at a fixed rectangle, so the outer layout is moved past it before the
    // spinner is placed.
    ui.advance_past(card);
    ui.add_space(20);
    tk::spinner(ui, 24, p.text_dim);
  }

  std::string out_;
  theme::Palette palette_;
  bool markup_ = false;
  gallery::MarkupPageState markup_state_;
  // Refers to a local variable of main, which must outlive the Gallery.
  int& exit_code_;
  std::string field_ = "Hello \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80";
  int frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string out = "gallery.png";
  bool dark = true;
  bool markup = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--light") {
      dark = false;
    } else if (a == "--markup") {
      markup = true;
    } else {
      // Whatever isn't one of the two flags is the output path; if several are given, the last one
      // wins.
      out = a;
    }
  }
  tk::NativeOptions options;
  options.viewport.inner_size = markup ? tk::Vec2{640, 720} : tk::Vec2{640, 560};
  // Limits for the case where no screenshot arrives and nothing else closes the window.
  options.max_frames = 60;
  options.max_seconds = 30;
  options.make_bridge = wb::sdl_bridge_factory(options.viewport);
  int code = 1;
  auto r = tk::run_native("Toolkit gallery", options, [&](tk::Context& ctx) {
    return std::make_unique<Gallery>(ctx, out, dark, markup, code);
  });
  if (!r) {
    std::fprintf(stderr, "gallery: %s\n", r.error().c_str());
    return 1;
  }
  // The run ended normally but code was never set to 0: the window closed before the picture came,
  // or the write failed and its reason is already printed.
  if (code != 0) std::fprintf(stderr, "gallery: no picture was written\n");
  return code;
}

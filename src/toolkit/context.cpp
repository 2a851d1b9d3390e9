#include "toolkit/context.hpp"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "toolkit/context_impl.hpp"
#include "toolkit/layout_job.hpp"
#include "toolkit/response.hpp"

namespace tk {
namespace {

// A press held longer or moved farther is no click; a finger held so is a long touch instead.
constexpr float kClickMaxDistance = kLongTouchMaxDistance;
constexpr double kClickMaxSeconds = kLongTouchSeconds;

bool is_button(const Event& e) {
  return std::holds_alternative<ev::PointerButton>(e);
}

// Events that come from the person at the window (as opposed to notes about the window).
bool is_user_input(const Event& e) {
  return std::holds_alternative<ev::PointerMoved>(e) || std::holds_alternative<ev::PointerButton>(e) ||
         std::holds_alternative<ev::PointerGone>(e) || std::holds_alternative<ev::MouseWheel>(e) ||
         std::holds_alternative<ev::Zoom>(e) || std::holds_alternative<ev::Key>(e) ||
         std::holds_alternative<ev::Text>(e) || std::holds_alternative<ev::Cut>(e) ||
         std::holds_alternative<ev::Copy>(e) || std::holds_alternative<ev::Paste>(e) ||
         std::holds_alternative<ev::Ime>(e) || std::holds_alternative<ev::Touch>(e);
}

// The start of one keystroke's worth of input: a key press, or text, a paste or an input-method
// commit that no key press brought along.
bool starts_keystroke(const Event& e, const Event* before) {
  if (const auto* k = std::get_if<ev::Key>(&e)) return k->pressed;
  if (std::holds_alternative<ev::Text>(e)) {
    const auto* k = before ? std::get_if<ev::Key>(before) : nullptr;
    return !(k && k->pressed);
  }
  if (const auto* ime = std::get_if<ev::Ime>(&e)) return ime->kind == ev::Ime::Kind::Commit;
  return std::holds_alternative<ev::Paste>(e) || std::holds_alternative<ev::Cut>(e) ||
         std::holds_alternative<ev::Copy>(e);
}

// Typed characters, which are never shortcuts: safe to hand to the next frame again.
bool is_typed_text(const Event& e) {
  if (const auto* ime = std::get_if<ev::Ime>(&e)) return ime->kind == ev::Ime::Kind::Commit;
  return std::holds_alternative<ev::Text>(e) || std::holds_alternative<ev::Paste>(e);
}

// How much of the queued input one frame takes. Widgets read state (where the pointer is,
// which button is down, who has the focus) rather than events, so every change of that state
// needs a frame of its own before the next input is judged by it:
//  - a button change is the last event of its frame, and only input that needs no hover comes
//    before it in that frame: a pointer move just before a press gets a frame of its own, so
//    the press lands on what is hovered at the new place;
//  - one keystroke per frame: a key that moves the focus (Tab, Enter in a form, a click's
//    effect) has moved it before the next key is typed.
std::size_t frame_share(const std::vector<Event>& queue) {
  bool took_input = false, took_keystroke = false;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const Event& e = queue[i];
    if (is_button(e)) return took_input ? i : i + 1;
    if (starts_keystroke(e, i > 0 ? &queue[i - 1] : nullptr)) {
      if (took_keystroke) return i;
      took_keystroke = true;
    }
    took_input |= is_user_input(e);
  }
  return queue.size();
}

}  // namespace

void ContextHandle::request_repaint() const {
  request_repaint_after(std::chrono::duration<double>(0));
}

void ContextHandle::request_repaint_after(std::chrono::duration<double> delay) const {
  if (!shared_) return;
  std::function<void(std::uint64_t)> waker;
  std::uint64_t wake = 0;
  {
    std::lock_guard lock(shared_->mutex);
    const auto at = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::max(delay, {}));
    if (!shared_->repaint_at || at < *shared_->repaint_at) shared_->repaint_at = at;
    waker = shared_->waker;
    wake = ++shared_->wakes;
  }
  if (waker) waker(wake);
}

bool ContextHandle::wake_answered(std::uint64_t wake) const {
  if (!shared_) return true;
  std::lock_guard lock(shared_->mutex);
  return wake <= shared_->wakes_answered;
}

TextureManager* ContextHandle::textures() const {
  return shared_ ? &shared_->textures : nullptr;
}

void ContextHandle::set_waker(std::function<void(std::uint64_t)> waker) const {
  if (!shared_) return;
  std::lock_guard lock(shared_->mutex);
  shared_->waker = std::move(waker);
}

LayerState& Context::Impl::add_layer(Context& ctx, Id id, Order order, ImGuiWindow* window) {
  LayerState& layer = layers.emplace_back();
  layer.id = id;
  layer.order = order;
  layer.window = window;
  layer.sink = std::make_unique<DrawListSink>(window->DrawList, ctx.pixels_per_point(), ctx.recorder_,
                                              ctx.fonts_.get(), ctx.font_texture());
  window_orders[window->ID] = order;
  return layer;
}

void Context::Impl::reorder_windows() {
  ImGuiContext& g = *imgui;
  auto rank = [&](ImGuiWindow* w) {
    auto it = window_orders.find(w->ID);
    return it == window_orders.end() ? -1 : static_cast<int>(it->second);  // ImGui's own go first
  };
  // ImGui raises a window that appears or is clicked; re-impose the layers, keeping that
  // order within a layer, and keep each root window's children right after it.
  // Windows not drawn this frame are not shown and take no input: they keep their place at
  // the back, unsorted, so the cost follows what is on screen.
  std::vector<ImGuiWindow*> roots;
  std::unordered_map<ImGuiWindow*, std::vector<ImGuiWindow*>> children;
  for (ImGuiWindow* w : g.Windows) {
    if (w->RootWindow == w) {
      roots.push_back(w);
    } else {
      children[w->RootWindow].push_back(w);
    }
  }
  const auto first_active =
      std::stable_partition(roots.begin(), roots.end(), [](ImGuiWindow* w) { return !w->Active; });
  std::stable_sort(first_active, roots.end(),
                   [&](ImGuiWindow* a, ImGuiWindow* b) { return rank(a) < rank(b); });
  ImVector<ImGuiWindow*> out;
  out.reserve(g.Windows.Size);
  for (ImGuiWindow* root : roots) {
    out.push_back(root);
    if (auto it = children.find(root); it != children.end()) {
      for (ImGuiWindow* w : it->second) out.push_back(w);
    }
  }
  if (out.Size == g.Windows.Size) g.Windows.swap(out);
}

ImDrawData* frame_draw_data(Context& ctx) {
  ctx.impl().make_current();
  return ImGui::GetDrawData();
}

Context::Context()
    : impl_(std::make_unique<Impl>()),
      shared_(std::make_shared<ContextHandle::Shared>()),
      fonts_(std::make_unique<Fonts>()) {
  TextureOptions coverage;
  coverage.format = TextureFormat::Coverage8;
  atlas_texture_ =
      shared_->textures.reserve("glyph-atlas", static_cast<std::uint32_t>(fonts_->atlas().width()),
                                static_cast<std::uint32_t>(fonts_->atlas().height()), coverage);
  atlas_texture_side_ = fonts_->atlas().width();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  impl_->imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(impl_->imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigWindowsMoveFromTitleBarOnly = true;
  io.MouseDragThreshold = kClickMaxDistance;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  // ImGui draws no text of ours, but needs a built atlas for its white pixel.
  io.Fonts->AddFontDefault();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(0, 0);
  style.WindowBorderSize = 0.0f;
  style.WindowRounding = 0.0f;
  style.WindowMinSize = ImVec2(1, 1);
  style.ItemSpacing = ImVec2(0, 0);
  style.ChildBorderSize = 0.0f;
  style.ChildRounding = 0.0f;
  style.AntiAliasedLinesUseTex = false;  // our strokes may sit on other textures
  if (previous) ImGui::SetCurrentContext(previous);
}

Context::~Context() {
  ImGui::DestroyContext(impl_->imgui);
}

void Context::set_fonts(FontDefinitions definitions) {
  fonts_->set_definitions(std::move(definitions));
  atlas_sent_ = false;
}

std::shared_ptr<const Galley> Context::layout(LayoutJob job) {
  return fonts_->layout(std::move(job));
}

void Context::upload_atlas() {
  GlyphAtlas& atlas = fonts_->atlas();
  auto dirty = atlas.take_dirty();
  if (!dirty || dirty->empty()) return;
  const int w = atlas.width(), h = atlas.height();
  const std::vector<std::uint8_t>& alpha = atlas.alpha();
  if (!atlas_sent_ || (dirty->w == w && dirty->h == h)) {
    // After a reset only the rows in use need pixels; the rest of the texture is cleared.
    if (atlas_texture_side_ != w) {
      shared_->textures.resize(atlas_texture_, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
      atlas_texture_side_ = w;
    } else {
      shared_->textures.clear(atlas_texture_);
    }
    atlas_sent_ = true;
    int last = -1;
    for (int y = h - 1; y >= 0 && last < 0; --y) {
      const std::uint8_t* row = alpha.data() + std::size_t(y) * w;
      if (std::any_of(row, row + w, [](std::uint8_t a) { return a != 0; })) last = y;
    }
    if (last < 0) return;
    *dirty = AtlasRegion{0, 0, w, last + 1};
  }
  CoverageImage patch{static_cast<std::uint32_t>(dirty->w), static_cast<std::uint32_t>(dirty->h), {}};
  patch.coverage.resize(std::size_t(dirty->w) * dirty->h);
  for (int y = 0; y < dirty->h; ++y) {
    const std::uint8_t* src = alpha.data() + std::size_t(dirty->y + y) * w + dirty->x;
    std::copy(src, src + dirty->w, patch.coverage.data() + std::size_t(y) * dirty->w);
  }
  shared_->textures.update(
      atlas_texture_, std::move(patch),
      std::pair(static_cast<std::uint32_t>(dirty->x), static_cast<std::uint32_t>(dirty->y)));
}

const Style& Context::style() const {
  return theme() == Theme::Dark ? dark_style_ : light_style_;
}

Theme Context::theme() const {
  switch (theme_pref_) {
    case ThemePreference::Dark: return Theme::Dark;
    case ThemePreference::Light: return Theme::Light;
    case ThemePreference::System: break;
  }
  return input_.raw().system_theme.value_or(Theme::Dark);
}

void Context::begin_frame(RawInput raw) {
  impl_->make_current();
  Impl& impl = *impl_;
  ImGuiIO& io = ImGui::GetIO();

  const double now = raw.time.value_or(impl.last_time ? *impl.last_time + 1.0 / 60.0 : 0.0);
  float dt = impl.last_time ? static_cast<float>(now - *impl.last_time) : 1.0f / 60.0f;
  if (!(dt > 0.0f)) dt = 1e-4f;
  impl.last_time = now;
  input_.time_ = now;
  input_.dt_ = dt;
  input_.pixels_per_point_ = raw.native_pixels_per_point() * zoom_factor_;
  if (raw.screen_rect) impl.last_screen = *raw.screen_rect;
  input_.screen_rect_ = impl.last_screen;
  {
    // This frame answers every request already due: whatever their threads posted before asking
    // is there for it to take. A request made from here on still asks for a frame after this one.
    std::lock_guard lock(shared_->mutex);
    shared_->wakes_answered = shared_->wakes;
    if (shared_->repaint_at && *shared_->repaint_at <= std::chrono::steady_clock::now()) shared_->repaint_at.reset();
  }

  // This frame's share of the input: what an earlier frame left, then what arrived since.
  std::vector<Event> queue = std::move(impl.pending_events);
  impl.pending_events.clear();
  queue.insert(queue.end(), std::make_move_iterator(raw.events.begin()),
               std::make_move_iterator(raw.events.end()));
  // A button pressed or released somewhere the pointer was not seen moving to (a click right
  // after the window appeared) moves it there first.
  std::optional<Vec2> at = impl.pointer_pos;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    if (const auto* b = std::get_if<ev::PointerButton>(&queue[i]); b && at != b->pos) {
      const Vec2 pos = b->pos;
      queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(i), ev::PointerMoved{pos});
      at = pos;
      ++i;
    } else if (const auto* m = std::get_if<ev::PointerMoved>(&queue[i])) {
      at = m->pos;
    } else if (std::holds_alternative<ev::PointerGone>(queue[i])) {
      at.reset();
    }
  }
  const std::size_t share = frame_share(queue);
  impl.pending_events.assign(std::make_move_iterator(queue.begin() + static_cast<std::ptrdiff_t>(share)),
                             std::make_move_iterator(queue.end()));
  queue.resize(share);
  raw.events = std::move(queue);

  // Repeats are worked out here: a press of a key that is already down is a repeat.
  for (Event& e : raw.events) {
    if (auto* k = std::get_if<ev::Key>(&e)) {
      bool& down = input_.keys_down_[static_cast<int>(k->key)];
      if (k->pressed && down) k->repeat = true;
      down = k->pressed;
    } else if (auto* f = std::get_if<ev::WindowFocused>(&e); f && !f->focused) {
      input_.keys_down_.fill(false);
      // Buttons released outside a window that lost the focus never reach it. A press that
      // comes before the focus does counts: on X11 the click that focuses a window also acts.
      for (bool& d : io.MouseDown) d = false;
    }
  }
  for (const Event& e : raw.events) {
    if (const auto* b = std::get_if<ev::PointerButton>(&e)) {
      io.MouseDown[static_cast<int>(b->button)] = b->pressed;
      impl.pointer_pos = b->pos;
    } else if (const auto* m = std::get_if<ev::PointerMoved>(&e)) {
      impl.pointer_pos = m->pos;
    } else if (std::holds_alternative<ev::PointerGone>(e)) {
      impl.pointer_pos.reset();
    }
  }
  io.MousePos = impl.pointer_pos ? to_im(*impl.pointer_pos) : ImVec2(-FLT_MAX, -FLT_MAX);

  io.DisplaySize = to_im(impl.last_screen.max);
  io.DisplayFramebufferScale = ImVec2(input_.pixels_per_point_, input_.pixels_per_point_);
  io.DeltaTime = dt;
  io.KeyCtrl = raw.modifiers.ctrl;
  io.KeyShift = raw.modifiers.shift;
  io.KeyAlt = raw.modifiers.alt;
  input_.long_touch_ = long_touch_.update(raw.events, now);
  // A finger held still must become a long touch without any further input.
  if (const auto due = long_touch_.due_in(now)) request_repaint_after(std::chrono::duration<double>(*due));
  input_.raw_ = std::move(raw);

  ImGui::NewFrame();
  fonts_->begin_frame(input_.pixels_per_point_);
  atlas_generation_ = fonts_->atlas().generation();

  PointerState& p = input_.pointer_;
  p = {};
  if (ImGui::IsMousePosValid()) p.pos = from_im(io.MousePos);
  for (int i = 0; i < kPointerButtonCount; ++i) {
    p.down[i] = io.MouseDown[i];
    p.pressed[i] = io.MouseClicked[i];
    p.released[i] = io.MouseReleased[i];
    p.double_clicked[i] = io.MouseDoubleClicked[i];
    if (p.pressed[i]) impl.pressed_at[i] = now;
    p.clicked[i] = io.MouseReleased[i] &&
                   io.MouseDragMaxDistanceSqr[i] < kClickMaxDistance * kClickMaxDistance &&
                   now - impl.pressed_at[i] < kClickMaxSeconds;
  }
  p.delta = ImGui::IsMousePosValid(&io.MousePosPrev) && p.pos ? from_im(io.MouseDelta) : Vec2{};

  memory_.focus_prev_frame_ = memory_.focus_at_begin_;
  memory_.focus_at_begin_ = memory_.focused_;
  memory_.area_rects_.clear();
  impl.layers.clear();
  focus_ring_.clear();
  focus_taken_by_press_ = false;
  focus_moved_by_tab_ = false;
  focused_seen_ = false;
  focus_at_begin_seen_ = false;
  output_ = {};
  in_frame_ = true;
}

void Context::note_interaction(const Response& r) {
  widget_rects_[r.id] = r.rect;
  if (r.sense.focusable && r.enabled) focus_ring_.emplace_back(r.id, r.rect);
  if (memory_.focused_ == r.id) focused_seen_ = true;
  if (memory_.focus_at_begin_ == r.id) focus_at_begin_seen_ = true;
}

void Context::finish_focus() {
  // Tab and Shift+Tab walk the widgets that can take focus, in the order they were drawn.
  for (auto it = input_.events().begin(); it != input_.events().end(); ++it) {
    const auto* k = std::get_if<ev::Key>(&*it);
    if (!k || k->key != Key::Tab || !k->pressed || focus_ring_.empty()) continue;
    const bool back = k->modifiers.shift;
    std::size_t next = back ? focus_ring_.size() - 1 : 0;
    for (std::size_t i = 0; i < focus_ring_.size(); ++i) {
      if (focus_ring_[i].first == memory_.focused_) {
        next = back ? (i + focus_ring_.size() - 1) % focus_ring_.size() : (i + 1) % focus_ring_.size();
        break;
      }
    }
    memory_.focused_ = focus_ring_[next].first;
    focused_seen_ = true;
    focus_moved_by_tab_ = true;
    input_.events().erase(it);
    break;
  }
  // A press anywhere else takes the focus away.
  if (memory_.focused_ && !focus_taken_by_press_ && input_.pointer_any_pressed()) {
    bool on_focused = false;
    for (const auto& [id, rect] : focus_ring_) {
      if (id == memory_.focused_ && input_.pointer().pos && rect.contains(*input_.pointer().pos))
        on_focused = true;
    }
    if (!on_focused) memory_.focused_.reset();
  }
  // A widget that held the focus and was not drawn this frame is gone.
  if (memory_.focused_ && !focused_seen_ && memory_.focus_at_begin_ == memory_.focused_)
    memory_.focused_.reset();
  keep_text_typed_while_focus_moved();
}

void Context::keep_text_typed_while_focus_moved() {
  // The application moved the focus this frame (a new screen's first field, the composer after
  // Reply) while nothing could take typing: no widget had the focus, or the one that had it is
  // gone. What was typed meanwhile goes to the widget that now has it, in the next frame.
  // A widget that had the focus and vanished this frame leaves the focus to whatever asks for it
  // in the next one, as a new screen's first field does: its typing waits for it.
  const auto& begin = memory_.focus_at_begin_;
  const bool nobody_could_type = !begin || !focus_at_begin_seen_;
  const bool moved_by_app =
      memory_.focused_ && memory_.focused_ != begin && !focus_taken_by_press_ && !focus_moved_by_tab_;
  const bool holder_vanished = begin && !focus_at_begin_seen_ && !memory_.focused_;
  if (!nobody_could_type || !(moved_by_app || holder_vanished)) return;
  std::vector<Event> typed;
  for (const Event& e : input_.raw_.events) {
    if (is_typed_text(e)) typed.push_back(e);
  }
  impl_->pending_events.insert(impl_->pending_events.begin(), typed.begin(), typed.end());
}

FrameOutput Context::end_frame() {
  impl_->make_current();
  finish_focus();
  // Galleys painted before the atlas started over this frame point at glyphs that are gone.
  if (fonts_->atlas().generation() != atlas_generation_) request_repaint();
  upload_atlas();
  ImGui::EndFrame();
  impl_->reorder_windows();
  ImGui::Render();
  in_frame_ = false;
  ++frame_nr_;

  memory_.area_rects_prev_ = std::move(memory_.area_rects_);
  memory_.area_rects_.clear();
  widget_rects_prev_ = std::move(widget_rects_);
  widget_rects_.clear();

  FrameOutput out;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->repaint_at) {
      const auto now = std::chrono::steady_clock::now();
      out.repaint_after = std::max(0.0, std::chrono::duration<double>(*shared_->repaint_at - now).count());
      shared_->repaint_at.reset();
    }
  }
  if (!impl_->pending_events.empty()) out.repaint_after = 0.0;
  out.platform_output = std::move(output_);
  output_ = {};
  out.viewport_commands = std::move(commands_);
  commands_.clear();
  out.clear_color = std::exchange(clear_color_, std::nullopt);
  return out;
}

FrameOutput Context::run(RawInput input, const std::function<void(Context&)>& draw) {
  begin_frame(std::move(input));
  draw(*this);
  return end_frame();
}

bool Context::wants_pointer_input() const {
  impl_->make_current();
  return ImGui::GetIO().WantCaptureMouse || is_using_pointer();
}

bool Context::has_pending_input() const {
  return !impl_->pending_events.empty();
}

bool Context::is_using_pointer() const {
  impl_->make_current();
  return GImGui->ActiveId != 0;
}

}  // namespace tk

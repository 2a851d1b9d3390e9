// Scenes of message rows drawn on their own: every kind of row, pictures loading, shown and
// failed, file cards and reaction chips.

#include <chrono>
#include <memory>

#include <fmt/format.h>

#include "app/chat_app.hpp"
#include "chat/message_row.hpp"
#include "images/picture_cache.hpp"
#include "scene.hpp"
#include "scene_app.hpp"
#include "theme/visuals.hpp"
#include "toolkit/area.hpp"
#include "ui/input_queries.hpp"

namespace screens {

namespace {

// The signed-in user's id. Rows written by this id are "my own", and reactions that list it are
// "mine".
constexpr std::int64_t kMe = 1;
constexpr std::int64_t kChannel = 300;

// The colour is taken from the id, so the people of a scene get different values without a
// separate table.
svc::User person(std::int64_t id, std::string name, std::string handle) {
  svc::User u;
  u.id = id;
  u.name = std::move(name);
  u.handle = std::move(handle);
  u.color = id;
  return u;
}

// One message of a scene, and whether it continues the block above it.
struct RowSpec {
  // The message is held by value, so a spec can be copied into every run without pointing back at
  // the function that built it.
  svc::Message message;
  bool continuation = false;
  // Picks which of the run's three caches the row draws from. Rows without pictures keep Loading,
  // which has no effect on what they say.
  enum class Pictures { Loading, Loaded, Failed } pictures = Pictures::Loading;
};

// The time is fixed when the spec is built, not when a frame is drawn, so all variants of a scene
// show the same message times. Callers pass falling minutes (40, 39, 30) to keep rows in time
// order.
svc::Message text(std::int64_t id, std::int64_t author, std::string content, int minutes_ago) {
  return message_minutes_ago(id, kChannel, author, std::move(content), minutes_ago);
}

svc::Attachment file(std::string id, std::string mime, std::string name, std::int64_t size) {
  return svc::Attachment{std::move(id), std::move(mime), std::move(name), size, "/files/" + id};
}

// A soft diagonal gradient, so a shown picture is told apart from the card behind it.
images::PictureResult gradient(std::uint32_t w, std::uint32_t h) {
  // Four bytes per pixel, rows from top to bottom. The size_t operand makes the multiplication run
  // in size_t rather than in 32 bits.
  images::Picture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      auto* px = &p.rgba[(std::size_t{y} * w + x) * 4];
      // Red grows from left to right: with w = 400 it goes from 60 at x = 0 to 60 + 63840 / 400 =
      // 219 at x = 399. The product comes before the division, since x / w alone would be 0
      // throughout. A zero width never gets here, because the loop body does not run.
      px[0] = static_cast<std::uint8_t>(60 + 160 * x / w);
      // Green grows downwards in the same way: with h = 240 it goes from 90 to 189, so neither
      // channel overflows its byte.
      px[1] = static_cast<std::uint8_t>(90 + 100 * y / h);
      px[2] = 200;
      px[3] = 255;
    }
  return p;
}

// Draws a fixed list of rows straight through chat::message_row, without the rest of the main
// window. The picture states are forced by three caches that differ in their two functions: one
// produces a picture or an error, the other decides what becomes of the load job. No timing or
// network is involved, so the result does not depend on how fast a load is.
class RowsRun : public SceneRun {
 public:
  RowsRun(tk::Context& ctx, const Variant& v, std::vector<RowSpec> rows)
      : rows_(std::move(rows)),
        loading_(
            [](const std::string&, std::uint32_t) -> images::PictureResult { return std::unexpected("-"); },
            [](std::function<void()>) { return true; }),  // never finishes
        failed_(
            [](const std::string&, std::uint32_t) -> images::PictureResult { return std::unexpected("-"); },
            [](std::function<void()> job) {
              // Running the job inside the call means the failure is settled before the call
              // returns, so the picture is not left waiting on a worker thread.
              job();
              return true;
            }),
        loaded_([](const std::string&, std::uint32_t) { return gradient(400, 240); },
                [](std::function<void()> job) {
                  job();
                  return true;
                }) {
    // Only the UI host is set here; scene_app fills in the desktop, the workers and the language
    // hook, and would overwrite the first two if they were given.
    app::AppSetup s;
    s.ui = std::make_shared<app::UiHost>();
    app_ = scene_app(v, "quorb-screens-rows", std::move(s));
    // The app is put into a signed-in state by hand, as no sign-in event is sent in this run.
    app_->checking_session = false;
    app_->me = person(kMe, "Maya Cohen", "maya");
    // The user map needs its own entry for me: names and mentions are looked up by way of this
    // map, not through app_->me.
    app_->users[kMe] = *app_->me;
    // These ids are the authors used by the row builders below. A new author id needs an entry
    // here to have a name.
    for (auto u : {person(2, "Noa Levi", "noa"), person(3, "Daniel", "daniel"),
                   person(4, "\xd7\x99\xd7\x95\xd7\xa1\xd7\xa3 \xd7\x9b\xd7\x94\xd7\x9f", "yosef"),
                   person(5, "Sam Park", "sam")})
      app_->users[u.id] = u;
    // Done in the body because it needs the finished caches. loading_ is left out: its jobs are
    // dropped, so no load of it ever ends.
    failed_.store_toolkit_context(ui::picture_loader_toolkit(ctx.handle()));
    loaded_.store_toolkit_context(ui::picture_loader_toolkit(ctx.handle()));
  }

  void frame(SceneFrame& f) override {
    // The palette follows the app's own theme flag, which scene_app set from the variant, so the
    // panel and the rows agree.
    const auto p = theme::Palette::of(app_->dark_theme);
    theme::apply_visuals(p, f.ctx);
    tk::central_panel(f.ctx, p.bg, 0, [&](tk::Ui& ui) {
      const auto mentions = chat::build_mention_lookup(app_->users);
      // Rows may add pane requests here, but the list is local to the frame and dropped with it,
      // so nothing opens.
      std::vector<chat::PaneRequest> requests;
      for (const auto& r : rows_) {
        chat::RowSlots slots;
        // Chosen per row, so one scene can show a loading picture beside a failed one.
        slots.pictures = r.pictures == RowSpec::Pictures::Loading  ? &loading_
                         : r.pictures == RowSpec::Pictures::Failed ? &failed_
                                                                   : &loaded_;
        chat::message_row(*app_, ui,
                          chat::RowArgs{f.rect.min.x, f.rect.width(), r.message, r.continuation, app_->me,
                                        mentions, requests},
                          slots);
      }
    });
  }

 private:
  std::vector<RowSpec> rows_;
  images::PictureCache loading_;
  images::PictureCache failed_;
  images::PictureCache loaded_;
  std::unique_ptr<app::ChatApp> app_;
};

Scene rows_scene(std::string name, std::string about, tk::Vec2 size, std::vector<RowSpec> rows) {
  // The closure keeps its own copy of the rows and copies them again for each run, so one variant
  // cannot alter what the next one draws. The 6 is the number of frames drawn before the picture
  // is taken.
  return Scene{std::move(name), std::move(about), size, 6, [rows](tk::Context& ctx, const Variant& v) {
                 return std::make_unique<RowsRun>(ctx, v, rows);
               }};
}

std::vector<RowSpec> conversation_rows() {
  std::vector<RowSpec> out;
  out.push_back({text(1, 2, "Did anyone read chapter four yet?", 40)});
  // The trailing true marks this row as a continuation of the one above, which has the same author
  // and is a minute older.
  out.push_back({text(2, 2, "It ends on a cliffhanger **again**", 39), true});
  auto reply = text(3, 3, "Not yet, no spoilers please", 30);
  // The quote carries its own text and is not looked up from row 2. Here it has bold markup and a
  // second line that row 2 lacks, to exercise how a long quote is shown.
  reply.reply =
      svc::Reply{2, 2, "It ends on a cliffhanger **again**\nand the next one is worse", false, false};
  out.push_back({reply});
  auto deleted = text(4, 5, "What did they say?", 28);
  // Id 99 belongs to no row of this scene. The text is empty and the last flag is set, which makes
  // this the deleted case.
  deleted.reply = svc::Reply{99, 3, "", false, true};
  out.push_back({deleted});
  auto files = text(5, 2, "That is the cover I meant", 26);
  // The other flag is set instead: the quoted message exists but has files and no text.
  files.reply = svc::Reply{98, 5, "", true, false};
  out.push_back({files});
  // The next three rows belong together: a mention of my handle, an @everyone from someone else,
  // and an @everyone of my own that must stay without highlight.
  out.push_back({text(6, 3, "@maya can you bring the snacks on Thursday?", 20)});
  out.push_back({text(7, 5, "@everyone the meeting moves to 18:00", 15)});
  out.push_back({text(8, kMe, "Sure, and @everyone is welcome", 10)});
  return out;
}

std::vector<RowSpec> block_rows() {
  std::vector<RowSpec> out;
  // Each row holds one kind of block, with ordinary text beside it where the kind allows, so the
  // spacing between the two can be seen.
  out.push_back({text(11, 3, "The script:\n```\nfor page in book:\n    read(page)\n```", 40)});
  out.push_back({text(12, 2, "> Some books are to be tasted, others to be swallowed\nWell said", 35)});
  out.push_back({text(13, 5, "The ending: ||the butler did it|| (click to reveal)", 30)});
  out.push_back({text(14, 4,
                      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\x9c\xd7\x9b\xd7\x95\xd7\x9c\xd7\x9d! "
                      "\xd7\x9e\xd7\x99 \xd7\x9e\xd7\x91\xd7\x99\xd7\x90 \xd7\x90\xd7\xaa "
                      "\xd7\x94\xd7\xa1\xd7\xa4\xd7\xa8?\n> \xd7\xa6\xd7\x99\xd7\x98\xd7\x95\xd7\x98 "
                      "\xd7\x9e\xd7\x94\xd7\xa1\xd7\xa4\xd7\xa8",
                      25)});
  out.push_back({text(15, 2, "\xf0\x9f\x98\x80\xf0\x9f\x8e\x89\xf0\x9f\x93\x9a", 20)});
  return out;
}

// The loaded picture has a scene of its own; the loading and failed ones share the other. The
// third field of each spec has to match the caption, since it alone selects the cache.
std::vector<RowSpec> picture_rows(bool shown) {
  std::vector<RowSpec> out;
  if (shown) {
    auto loaded = text(22, 3, "Shown:", 25);
    loaded.attachments.push_back(file("p2", "image/jpeg", "shelf.jpg", 480'000));
    out.push_back({loaded, false, RowSpec::Pictures::Loaded});
    return out;
  }
  auto loading = text(21, 2, "Still loading:", 30);
  loading.attachments.push_back(file("p1", "image/png", "cover.png", 120'000));
  out.push_back({loading, false, RowSpec::Pictures::Loading});
  auto failed = text(23, 5, "Could not be loaded:", 20);
  failed.attachments.push_back(file("p3", "image/png", "broken.png", 64));
  out.push_back({failed, false, RowSpec::Pictures::Failed});
  return out;
}

std::vector<RowSpec> file_rows() {
  std::vector<RowSpec> out;
  auto m = text(31, 2, "The reading list and the recordings", 30);
  // The sizes step through the units: 512 bytes, 48'000, then 7'340'032 = 7 * 1024 * 1024, and
  // 3'221'225'472 = 3 * 1024 * 1024 * 1024. The last is above the signed 32-bit limit, so the size
  // must stay 64-bit.
  m.attachments.push_back(file("f1", "text/plain", "notes.txt", 512));
  m.attachments.push_back(file("f2", "application/pdf", "reading list.pdf", 48'000));
  m.attachments.push_back(file("f3", "audio/ogg", "meeting.ogg", 7'340'032));
  m.attachments.push_back(
      file("f4", "application/zip", "archive-" + std::string(120, 'x') + ".zip", 3'221'225'472));
  out.push_back({m});
  // Empty text with an attachment checks that a row of files only still draws, and the zero size
  // checks the lowest value a card can show.
  auto none = text(32, 3, "", 20);
  none.attachments.push_back(file("f5", "application/octet-stream", "empty.bin", 0));
  out.push_back({none});
  return out;
}

std::vector<RowSpec> reaction_rows() {
  std::vector<RowSpec> out;
  auto m = text(41, 2, "Who is coming on Thursday?", 30);
  // Three chips with 3, 1 and 10 users. Only the first lists kMe, so it is the only one to be
  // highlighted, and the last gives a two-digit count.
  m.reactions.push_back({"\xf0\x9f\x91\x8d", {kMe, 3, 5}});
  m.reactions.push_back({"\xf0\x9f\x8e\x89", {3}});
  m.reactions.push_back({"\xe2\x9d\xa4\xef\xb8\x8f", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
  out.push_back({m});
  auto many = text(42, 5, "Vote with any emoji", 20);
  const char* emoji[] = {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x82", "\xf0\x9f\x98\x8d", "\xf0\x9f\x98\xae",
                         "\xf0\x9f\x98\xa2", "\xf0\x9f\x98\xa1", "\xf0\x9f\x91\x8f", "\xf0\x9f\x94\xa5",
                         "\xf0\x9f\x92\xaf", "\xf0\x9f\x93\x9a", "\xe2\x9c\x85",     "\xf0\x9f\x8d\x95"};
  std::int64_t i = 0;
  // The users cycle through 2, 3, 4, 5 and start again, so each of the twelve chips has one user
  // and none is mine yet.
  for (const char* e : emoji) many.reactions.push_back({e, {2 + i++ % 4}});
  // Index 3 got user 5 in the loop; adding kMe gives it two users and makes it the one highlighted
  // chip in the row.
  many.reactions[3].users.push_back(kMe);
  out.push_back({many});
  return out;
}

}  // namespace

// Names must differ between scenes, because the name begins the picture's file name. The rows are
// built here, once, when the list of scenes is made.
void add_row_scenes(std::vector<Scene>& out) {
  out.push_back(rows_scene("rows-conversation",
                           "plain and grouped rows, replies (quoted, deleted, files only), mentions of me "
                           "and @everyone, and my own message that is not highlighted",
                           {820, 560}, conversation_rows()));
  out.push_back(rows_scene("rows-blocks",
                           "code block, quote, hidden spoiler, Hebrew with a quote, emoji only", {820, 560},
                           block_rows()));
  out.push_back(rows_scene("rows-pictures", "a picture loading (spinner) and one that failed (no spinner)",
                           {820, 560}, picture_rows(false)));
  out.push_back(rows_scene("rows-picture-shown", "a loaded picture at its display size", {820, 320},
                           picture_rows(true)));
  out.push_back(rows_scene("rows-files", "file cards with their sizes, a long name, a message of files only",
                           {820, 420}, file_rows()));
  out.push_back(rows_scene("rows-reactions", "reaction chips, mine highlighted, a row of many", {820, 300},
                           reaction_rows()));
}

}  // namespace screens

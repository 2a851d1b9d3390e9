/*
 * Forwards the background requests of the application object to worker functions of the service
 * and platform layers. Most methods turn the caller's handles into a worker context and move their
 * strings and JSON bodies onward, so the values are given up at the call. The class keeps no state
 * between calls, so whatever a worker needs has to arrive through the arguments. Only the file
 * picker builds its result here, sending an event and then asking for a repaint, and only the live
 * session is started here through spawn_worker.
 */
#include "app/service_workers.hpp"

#include <memory>
#include <utility>

#include "platform/file_dialog.hpp"
#include "service/sign_in.hpp"
#include "service/workers.hpp"

namespace app {

namespace {

// The braces fill the context by position: client, event sender, repaint request. A change to the
// order of the context's fields must be matched here, and this one place then covers every method
// that passes a context.
svc::WorkerContext context_of(const WorkerHandles& h) {
  return {h.api, h.events, h.repaint};
}

// Without data members there is nothing to lock, so one instance can serve requests that overlap.
class ServiceWorkers final : public AppWorkers {
 public:
  void fetch_me(const WorkerHandles& h) override { svc::fetch_me_thread(context_of(h)); }
  void sign_in(const WorkerHandles& h, std::string kind, std::string email, std::string password,
               std::string name, std::int64_t color, bool guest_form, bool hebrew) override {
    svc::sign_in_thread(context_of(h), std::move(kind), std::move(email), std::move(password),
                        std::move(name), color, guest_form, hebrew);
  }
  // Takes a client of its own by value and no handles, so this call gives the worker neither an
  // event sender nor a repaint request to report with.
  void logout(svc::ApiClient own_client) override { svc::logout_thread(std::move(own_client)); }
  void fetch_country(const WorkerHandles& h) override { svc::fetch_country_thread(context_of(h)); }
  void load_messages(const WorkerHandles& h, std::string path, std::int64_t channel_id, bool older) override {
    svc::load_messages_thread(context_of(h), std::move(path), channel_id, older);
  }
  void mark_read(const WorkerHandles& h, std::int64_t channel_id, std::int64_t message_id) override {
    svc::mark_read_thread(context_of(h), channel_id, message_id);
  }
  void open_dm(const WorkerHandles& h, std::int64_t user_id) override {
    svc::open_dm_thread(context_of(h), user_id);
  }
  void join_by_invite(const WorkerHandles& h, std::string code) override {
    svc::invite_join_thread(context_of(h), std::move(code));
  }
  void pin_join(const WorkerHandles& h, std::string number) override {
    svc::pin_join_thread(context_of(h), std::move(number));
  }
  void invite_preview(const WorkerHandles& h, std::string code) override {
    svc::invite_preview_thread(context_of(h), std::move(code));
  }
  void api_call(const WorkerHandles& h, std::string method, std::string path) override {
    svc::api_call_thread(context_of(h), std::move(method), std::move(path));
  }
  // Both optionals are moved through unopened, so a missing body stays distinct from an empty JSON
  // value, and a missing success text from an empty string.
  void api_action(const WorkerHandles& h, std::string method, std::string path,
                  std::optional<nlohmann::json> body, std::optional<std::string> success_text,
                  bool close_dialog) override {
    svc::api_action_thread(context_of(h), std::move(method), std::move(path), std::move(body),
                           std::move(success_text), close_dialog);
  }
  void file_picker(const WorkerHandles& h, svc::PictureTarget target, std::int64_t group_id) override {
    // The picker needs no client: only the event sender and the repaint request.
    auto events = h.events;
    // The callback must own copies of the sender and the repaint request: h is only a reference,
    // and the picker may answer after this method has returned and the caller's handles are gone.
    auto repaint = h.repaint;
    // The target crosses into the platform layer as a plain number, so the numeric values of the
    // enum matter there: renumbering them can change which pick mode is chosen.
    platform::start_file_picker_thread(platform::pick_mode_for_target(static_cast<long long>(target)),
                                       [events = std::move(events), repaint = std::move(repaint), target,
                                        group_id](std::vector<std::string> picked) {
                                         // Target and group id are captured by value and sent back
                                         // with the paths, so the receiver can tell what the files
                                         // were picked for without remembering the request.
                                         svc::AppEvent::FilesPicked files{target, group_id, {}};
                                         for (auto& path : picked) files.paths.emplace_back(std::move(path));
                                         // The event goes out before the repaint is requested; the
                                         // other way round, a frame could be drawn before the
                                         // files are there to be handled. An empty pick is not
                                         // filtered here and is sent as an event with no paths.
                                         events.send(std::move(files));
                                         // The repaint request may be empty, and calling an empty
                                         // one would throw, so it is tested first.
                                         if (repaint) repaint();
                                       });
  }
  void upload_picture(const WorkerHandles& h, svc::PictureTarget target, std::int64_t group_id,
                      std::filesystem::path path) override {
    svc::upload_picture_thread(context_of(h), target, group_id, std::move(path));
  }
  void upload_file(const WorkerHandles& h, std::filesystem::path path, std::string name,
                   std::uint64_t /*size*/, std::uint64_t upload_id) override {
    svc::upload_file_thread(context_of(h), std::move(path), std::move(name), upload_id);
  }
  void send_message(const WorkerHandles& h, std::int64_t channel_id, std::string text,
                    nlohmann::json body) override {
    svc::send_message_thread(context_of(h), channel_id, std::move(text), std::move(body));
  }
  void live_session(svc::LiveSessionInputs inputs) override {
    // The inputs own the command receiver, which cannot be copied into a std::function.
    auto owned = std::make_shared<svc::LiveSessionInputs>(std::move(inputs));
    // The lambda copies only the shared pointer, which is what makes it fit a std::function. It
    // moves the inputs out when it runs, so it may run once only: a second run would start a
    // session from moved-from inputs.
    svc::spawn_worker([owned] { svc::live_session_thread(std::move(*owned)); });
  }
  void verify_email(const WorkerHandles& h, std::string code) override {
    svc::verify_email_thread(context_of(h), std::move(code));
  }
  void resend_code(const WorkerHandles& h, std::string lang, bool quiet) override {
    svc::resend_code_thread(context_of(h), std::move(lang), quiet);
  }
  void invite_friend(const WorkerHandles& h, std::string invitation, std::int64_t user_id,
                     std::int64_t group_id) override {
    svc::invite_friend_thread(context_of(h), std::move(invitation), user_id, group_id);
  }
  void reset_invite(const WorkerHandles& h, std::int64_t group_id) override {
    svc::reset_invite_thread(context_of(h), group_id);
  }
  void user_search(const WorkerHandles& h, std::string query) override {
    svc::user_search_thread(context_of(h), std::move(query));
  }
  void create_group(const WorkerHandles& h, std::string name, std::optional<std::string> kind) override {
    svc::create_group_thread(context_of(h), std::move(name), std::move(kind));
  }
  void leave_group(const WorkerHandles& h, std::int64_t group_id) override {
    svc::leave_group_thread(context_of(h), group_id);
  }
  void save_profile(const WorkerHandles& h, nlohmann::json body) override {
    svc::save_profile_thread(context_of(h), std::move(body));
  }
  void account_sign_in(const WorkerHandles& h, std::string mode, std::string email, std::string password,
                       bool keep_guest) override {
    // This worker takes client, sender and repaint request as separate arguments instead of a
    // context, so a change to the context does not reach this call.
    svc::account_sign_in_thread(h.api, h.events, h.repaint, std::move(mode), std::move(email),
                                std::move(password), keep_guest);
  }
};

}  // namespace

// Each call makes a new object, handed out through the interface so that callers depend on
// AppWorkers alone.
std::shared_ptr<AppWorkers> make_service_workers() {
  return std::make_shared<ServiceWorkers>();
}

}  // namespace app

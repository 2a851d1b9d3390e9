#pragma once

// Starting an API worker thread with what every worker is given.

#include <functional>
#include <optional>

#include "service/api_client.hpp"
#include "service/app_event.hpp"

namespace svc {

// What every API worker is given, copied into its thread: the shared client, a sending end
// of the event channel and the toolkit's repaint request (the only thing the worker may ask
// of the window).
struct WorkerContext {
  ApiClient client;
  EventSender events;
  std::function<void()> request_repaint;
};

// Runs the job on a new detached thread; workers are never joined. When the system refuses a
// thread the job is dropped with a diagnostic line and the result is false.
bool spawn_worker(std::function<void()> job);

// Replaces how spawn_worker runs its jobs (tests run them at once on the calling thread); an
// empty runner restores detached threads. Returns the runner that was in place. Not meant to
// be changed while workers are being spawned.
using WorkerRunner = std::function<bool(std::function<void()>)>;
WorkerRunner set_worker_runner(WorkerRunner runner);

// Sends the event, then asks for a repaint.
void post_event(const WorkerContext& context, AppEvent event);

// The common shape of a worker: on its own thread, run the job with the client and post the
// event it yields (nothing posted, no repaint, when it yields none).
using WorkerJob = std::function<std::optional<AppEvent>(const ApiClient&)>;
bool run_worker(WorkerContext context, WorkerJob job);

}  // namespace svc

/*
 * Runs background jobs through a replaceable runner or, when none is set, on a detached thread.
 * run_worker wraps an API job in a closure that calls it with the client and hands any event to
 * post_event; spawn_worker picks where that closure runs.
 */
#include "service/worker_spawn.hpp"

#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "service/debug_log.hpp"

namespace svc {

namespace {

std::mutex runner_lock;
WorkerRunner runner;

bool spawn_detached(std::function<void()> job) {
  try {
    std::thread(std::move(job)).detach();
    return true;
  } catch (const std::system_error& e) {
    debug_log(std::string("couldn't start a worker: ") + e.what());
    return false;
  }
}

}  // namespace

WorkerRunner set_worker_runner(WorkerRunner replacement) {
  std::lock_guard guard(runner_lock);
  return std::exchange(runner, std::move(replacement));
}

bool spawn_worker(std::function<void()> job) {
  WorkerRunner current;
  {
    std::lock_guard guard(runner_lock);
    // Copied so that the job runs with the lock released: a runner that calls its job at once
    // would otherwise deadlock when that job spawns another.
    current = runner;
  }
  return current ? current(std::move(job)) : spawn_detached(std::move(job));
}

void post_event(const WorkerContext& context, AppEvent event) {
  // A send after the application is gone is dropped; the worker still ends normally.
  context.events.send(std::move(event));
  if (context.request_repaint) context.request_repaint();
}

bool run_worker(WorkerContext context, WorkerJob job) {
  return spawn_worker([context = std::move(context), job = std::move(job)] {
    if (auto event = job(context.client)) post_event(context, std::move(*event));
  });
}

}  // namespace svc

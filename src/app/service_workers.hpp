#pragma once

// The real background workers the application object is built with.

#include <memory>

#include "app/app_hooks.hpp"

namespace app {

// The real background threads: the service's API workers, the file picker and the live session.
std::shared_ptr<AppWorkers> make_service_workers();

}  // namespace app

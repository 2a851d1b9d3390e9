#include "app/chat_app.hpp"

namespace app {

// The table of live event kinds lands with the per-frame work; until then a live frame
// changes nothing.
void ChatApp::handle_live_event(const nlohmann::json& /*frame*/, bool /*window_active*/) {}

}  // namespace app

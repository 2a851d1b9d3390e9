#pragma once

// The self-test run from the command line, and the helpers its report uses.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "service/api_client.hpp"
#include "service/records.hpp"
#include "service/ws_transport.hpp"

namespace app {

// Receives each line of the self-test (without its line feed).
using ProbePrinter = std::function<void(std::string_view line)>;

// The first text channel of the groups, group by group, each group in its channel order; none
// when there is no such channel.
const svc::Channel* next_text_channel(const std::vector<svc::Server>& servers);

// Text in double quotes with quotes, backslashes and control characters escaped.
std::string quote_text(std::string_view text);

// Signs in as a guest, opens the live stream up to its "ready" event and reads one history, or
// with --probe-send runs the send test. Every step prints one line; nothing is fatal.
void run_self_test(const std::vector<std::string>& args, const ProbePrinter& print);

// Creates a group, sends a message to it, waits for its live event, reads the history and
// deletes the group again.
void probe_send_test(const svc::ApiClient& client, svc::LiveSocket& socket, const ProbePrinter& print);

}  // namespace app

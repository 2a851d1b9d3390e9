/*
 * Exercises the service end to end and prints the results line by line. It signs in as "guest",
 * opens the live socket and waits for the ready event; then it either fetches the history of one
 * text channel or, with --probe-send, creates a group, posts to it, listens for a live message and
 * deletes the group. Nothing is returned, so the printed lines are the only result. The JSON
 * helpers turn malformed text and absent members into null rather than throwing.
 */
#include "app/self_test.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "service/endpoint_paths.hpp"
#include "service/sign_in.hpp"

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr auto kProbeReadTimeout = 10s;
constexpr auto kMessageWait = 8s;
constexpr int kFramesBeforeReady = 5;

nlohmann::json parse_or_null(const std::string& text) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, bad input gives a discarded value; null replaces it, so callers handle
  // one kind of "nothing".
  return value.is_discarded() ? nlohmann::json() : value;
}

// Returns a reference into value or to the shared null, so value must outlive the result. A
// missing key and a value that is not an object look the same to the caller.
const nlohmann::json& member(const nlohmann::json& value, const char* key) {
  static const nlohmann::json kNull;
  if (!value.is_object()) return kNull;
  const auto it = value.find(key);
  return it == value.end() ? kNull : *it;
}

template <class T, class Reader>
std::vector<T> list_or_empty(const nlohmann::json& value, Reader read) {
  auto list = read(value);
  // A failed read becomes an empty list, so the counts printed later do not tell the two apart.
  return list ? std::move(*list) : std::vector<T>{};
}

}  // namespace

// Takes the first text channel in list order, or nullptr when there is none. The pointer leads
// into servers and is valid only while that vector lives unchanged.
const svc::Channel* next_text_channel(const std::vector<svc::Server>& servers) {
  for (const auto& server : servers) {
    for (const auto& channel : server.channels) {
      if (channel.kind == "text") return &channel;
    }
  }
  return nullptr;
}

// Quotes and escapes message text, so that line breaks inside it do not split a line of output. It
// works byte by byte, and UTF-8 sequences other than the C1 controls pass through unchanged.
std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
          // The C1 controls U+0080..U+009F.
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[++i]));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// Only a failed create returns early. A failed send is printed and the later steps still run, so
// the delete request at the end is made either way.
void probe_send_test(const svc::ApiClient& client, svc::LiveSocket& socket, const ProbePrinter& print) {
  auto created = svc::api_request(client, "POST", "/api/servers", nlohmann::json{{"name", "desktop probe"}});
  if (!created) {
    print(fmt::format("create group failed: {}", created.error()));
    return;
  }
  svc::Server group;
  if (auto read = svc::read_server(member(*created, "server"))) group = std::move(*read);
  print(fmt::format("created group {} ({} channels)", group.id, group.channels.size()));

  const auto channel = std::find_if(group.channels.begin(), group.channels.end(),
                                    [](const svc::Channel& c) { return c.kind == "text"; });
  if (channel != group.channels.end()) {
    const std::string path = svc::messages_path(channel->id);
    auto sent =
        svc::api_request(client, "POST", path, nlohmann::json{{"content", "hello from the desktop app"}});
    if (sent) {
      print(fmt::format("sent message to #{}", channel->name));
    } else {
      print(fmt::format("send failed: {}", sent.error()));
    }

    // The deadline is tested only between reads. A read begun at 7.9 s can still last up to the
    // socket's own timeout, 10 s as set by run_self_test, so the wait may end near 17.9 s.
    const auto deadline = std::chrono::steady_clock::now() + kMessageWait;
    while (std::chrono::steady_clock::now() < deadline) {
      svc::WsFrame frame = socket.read();
      if (frame.kind == svc::WsFrameKind::Error || frame.kind == svc::WsFrameKind::Close) {
        std::this_thread::sleep_for(50ms);  // a dead socket fails at once; do not spin
        continue;
      }
      // Timeout frames also take this path, back to the deadline test.
      if (frame.kind != svc::WsFrameKind::Text) continue;
      const nlohmann::json value = parse_or_null(frame.data);
      const auto& kind = member(value, "t");
      if (!kind.is_string() || kind.get_ref<const std::string&>() != "message") continue;
      svc::Message message;
      if (auto read = svc::read_message(member(value, "message"))) message = std::move(*read);
      print(fmt::format("live event: message id={} in channel {}: {}", message.id, message.channel_id,
                        quote_text(message.content)));
      // The first message event ends the wait; its id is not compared with that of the message
      // just sent.
      break;
    }

    if (auto history = svc::api_request(client, "GET", path, std::nullopt)) {
      auto messages = list_or_empty<svc::Message>(member(*history, "messages"), svc::read_message_list);
      print(fmt::format(
          "history: {} messages, last = {}", messages.size(),
          messages.empty() ? std::string("None") : "Some(" + quote_text(messages.back().content) + ")"));
    }
  }

  auto deleted = svc::api_request(client, "DELETE", fmt::format("/api/servers/{}", group.id), std::nullopt);
  if (deleted) {
    print(fmt::format("deleted group {}", group.id));
  } else {
    print(fmt::format("delete failed: {}", deleted.error()));
  }
}

void run_self_test(const std::vector<std::string>& args, const ProbePrinter& print) {
  const svc::ApiClient client = svc::build_client();
  auto user = svc::authenticate(client, "guest", "", "", "probe", 6, false);
  if (!user) {
    print(fmt::format("login failed: {}", user.error()));
    return;
  }
  print(fmt::format("login ok: id={} name={}", user->id, user->name));

  auto socket = svc::ws_connect(svc::session_token(client));
  if (!socket) {
    print(fmt::format("ws failed: {}", socket.error().description));
    return;
  }
  print("ws connected");
  // Bounds the reads in the loop below and those in probe_send_test, which gets the same socket.
  svc::set_live_read_timeout(*socket, kProbeReadTimeout);

  nlohmann::json ready;
  bool got_ready = false;
  // Frames of other kinds use up an attempt too: four other events and then ready still succeeds,
  // while five others end the run without a further line.
  for (int i = 0; i < kFramesBeforeReady && !got_ready; ++i) {
    svc::WsFrame frame = socket->read();
    // A timeout ends the run here, whereas probe_send_test reads again until its deadline.
    if (frame.kind == svc::WsFrameKind::Timeout || frame.kind == svc::WsFrameKind::Error) {
      print(fmt::format("ws read error: {}", frame.data));
      return;
    }
    if (frame.kind != svc::WsFrameKind::Text) continue;
    nlohmann::json value = parse_or_null(frame.data);
    const auto& kind = member(value, "t");
    // Copied as a string because kind refers into value, which is moved from when the type is
    // "ready".
    const std::string type = kind.is_string() ? kind.get<std::string>() : "?";
    if (type == "ready") {
      ready = std::move(value);
      got_ready = true;
    } else {
      print(fmt::format("event: {}", type));
    }
  }
  if (!got_ready) return;

  const auto servers = list_or_empty<svc::Server>(member(ready, "servers"), svc::read_server_list);
  const auto dms = list_or_empty<svc::Dm>(member(ready, "dms"), svc::read_dm_list);
  const auto users = list_or_empty<svc::User>(member(ready, "users"), svc::read_user_list);
  print(fmt::format("ready: {} servers, {} dms, {} users", servers.size(), dms.size(), users.size()));

  // The send test replaces the history check below, as it reads the history of its own channel.
  if (std::find(args.begin(), args.end(), "--probe-send") != args.end()) {
    probe_send_test(client, *socket, print);
    return;
  }
  const svc::Channel* channel = next_text_channel(servers);
  if (!channel) return;
  auto history = svc::api_request(client, "GET", svc::messages_path(channel->id), std::nullopt);
  if (!history) {
    print(fmt::format("history failed: {}", history.error()));
    return;
  }
  const auto messages = list_or_empty<svc::Message>(member(*history, "messages"), svc::read_message_list);
  print(fmt::format("history #{}: {} messages parsed", channel->name, messages.size()));
}

}  // namespace app

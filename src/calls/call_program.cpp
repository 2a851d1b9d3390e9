/*
 * Provides the call program as a file on disk and asks it for the audio devices. The image carried
 * in this executable is written to a folder under a name taken from its hash, and later calls
 * reuse that file. Listing devices starts the program with its output on a pipe, reads until the
 * output ends or a time limit passes, and parses the lines. The thread function ties these
 * together and reports the result as one event.
 */
#include "calls/call_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <openssl/sha.h>

#include "calls/child_reaper.hpp"
#include "platform/user_folders.hpp"
#include "service/unique_fd.hpp"
#include "service/utf8_text.hpp"

extern "C" {
extern const unsigned char quorb_call_program_begin[];
extern const unsigned char quorb_call_program_end[];
}

extern char** environ;

namespace calls {

std::span<const std::byte> carried_call_program() {
  return {reinterpret_cast<const std::byte*>(quorb_call_program_begin),
          static_cast<std::size_t>(quorb_call_program_end - quorb_call_program_begin)};
}

// The name carries the first four hash bytes, so a changed image gets a different file: a digest
// starting 0a 1b 2c 3d gives "quorb-call-0a1b2c3d".
std::string call_program_file_name(std::span<const std::byte> image) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(image.data()), image.size(), digest.data());
  return fmt::format("quorb-call-{:02x}{:02x}{:02x}{:02x}", digest[0], digest[1], digest[2], digest[3]);
}

std::string os_error_text(int code) {
  return fmt::format("{} (os error {})", std::strerror(code), code);
}

std::expected<std::filesystem::path, std::string> write_out_call_program(const std::filesystem::path& folder,
                                                                         std::span<const std::byte> image) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(os_error_text(ec.value()));
  const auto path = folder / call_program_file_name(image);
  struct stat st {};
  // The name follows from the content, so a file with this name and the same size is reused;
  // another size means it is written again.
  if (::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == image.size()) return path;

  // A unique temporary name per writer: two threads may find the file missing at once.
  static std::atomic<unsigned> counter{0};
  const auto temp = folder / fmt::format(".{}.{}-{}.part", path.filename().string(), ::getpid(), counter++);
  svc::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755));
  if (!fd) return std::unexpected(os_error_text(errno));
  // The code arrives by value, so closing and unlinking cannot overwrite the errno being reported.
  auto fail = [&](int code) -> std::expected<std::filesystem::path, std::string> {
    fd.reset();
    ::unlink(temp.c_str());
    return std::unexpected(os_error_text(code));
  };
  const auto* bytes = reinterpret_cast<const char*>(image.data());
  std::size_t done = 0;
  // write may take fewer bytes than asked, so each pass goes on from done. A result of 0 sets no
  // errno and is reported as EIO.
  while (done < image.size()) {
    const ssize_t n = ::write(fd.get(), bytes + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  // The umask may have taken the execute bits.
  if (::fchmod(fd.get(), 0755) != 0) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  // Closed before the file gets its final name, because Linux refuses to execute a file that is
  // still open for writing.
  fd.reset();
  // Renaming within one folder replaces the target in one step, so other threads do not find a
  // half-written program under the final name.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return std::unexpected(os_error_text(code));
  }
  return path;
}

std::expected<std::filesystem::path, std::string> call_helper_path() {
  // A path from the environment is returned as it is, and nothing is written out.
  if (const char* exe = std::getenv("QUORB_CALL_EXE")) return std::filesystem::path(exe);
  return write_out_call_program(platform::per_user_data_dir(), carried_call_program());
}

DeviceLists parse_device_listing(std::string_view output) {
  DeviceLists lists;
  // The line views below point into this string, so it must outlive the loop; the names are copied
  // out.
  const std::string text = svc::utf8_lossy(output);
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    const auto tab = line.find('\t');
    // A line without a tab is skipped, and so is one of another kind: "in\tMic" adds "Mic" to the
    // inputs, "x\tMic" adds nothing.
    if (tab == std::string_view::npos) continue;
    const auto kind = line.substr(0, tab);
    const auto name = std::string(line.substr(tab + 1));
    if (kind == "in") lists.inputs.push_back(name);
    if (kind == "out") lists.outputs.push_back(name);
  }
  return lists;
}

std::expected<DeviceLists, std::string> list_audio_devices(const std::filesystem::path& program,
                                                           std::chrono::milliseconds limit) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  svc::UniqueFd read_end(fds[0]), write_end(fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Only the three streams: nothing else of this process belongs in the listing program.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::string program_text = program.string();
  std::array<char*, 3> argv = {program_text.data(), const_cast<char*>("--devices"), nullptr};
  pid_t pid = 0;
  // posix_spawn returns its error code and does not report it through errno.
  const int spawned = ::posix_spawn(&pid, program_text.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::unexpected(os_error_text(spawned));
  // While this process held a write end, read would not see the end of the output after the
  // program exits.
  write_end.reset();

  std::string output;
  bool timed_out = false;
  // One deadline covers the whole listing, so a program that trickles output cannot stretch it.
  // With a limit of 3000 ms and 1200 gone, poll waits at most 1800.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::array<char, 4096> buf{};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{read_end.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // Zero from poll means the limit has passed; a negative result is an error, after which the
    // output read so far is still parsed.
    if (ready <= 0) {
      timed_out = ready == 0;
      break;
    }
    const ssize_t n = ::read(read_end.get(), buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buf.data(), static_cast<std::size_t>(n));
  }
  read_end.reset();
  if (timed_out) {
    ::kill(pid, SIGKILL);
    reap_child(pid);
    // Partial output is dropped on a timeout, and the caller gets empty lists, not an error.
    return DeviceLists{};
  }
  // Its output has ended; a program that lingers after closing it is not waited for here.
  reap_child(pid);
  return parse_device_listing(output);
}

std::expected<DeviceLists, std::string> list_audio_devices() {
  const auto program = call_helper_path();
  if (!program) return std::unexpected(program.error());
  return list_audio_devices(*program);
}

void list_devices_thread(svc::EventSender events, std::function<void()> repaint) {
  // Blocks the calling thread while the program runs. A failure also becomes empty lists, so the
  // event is sent either way, and before the repaint that is to show it.
  auto lists = list_audio_devices().value_or(DeviceLists{});
  events.send(svc::AppEvent::DevicesListed{std::move(lists.inputs), std::move(lists.outputs)});
  if (repaint) repaint();
}

}  // namespace calls

#pragma once

// SHA-256 of a stream or a file as lowercase hexadecimal, as the update manifest writes it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace updater {

// Two lowercase hexadecimal digits per byte, in order.
std::string hex_of_bytes(std::span<const unsigned char> bytes);

// A running SHA-256 fed chunk by chunk.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void add(const void* data, std::size_t size);
  // The digest of everything added, as 64 lowercase hexadecimal digits; ends the stream.
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The file's digest, or none when it cannot be opened or read.
std::optional<std::string> file_sha256_hex(const std::filesystem::path& path);

}  // namespace updater

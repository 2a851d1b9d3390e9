/*
 * Computes SHA-256 through OpenSSL's EVP interface, for data fed in pieces or for a whole file
 * read in 64 KiB chunks. The OpenSSL context lives in the State struct, so the header needs no
 * OpenSSL include. file_sha256_hex runs the same class over a file, so both ways give the same
 * text for the same bytes.
 */
#include "updater/file_digest.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace updater {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
};

std::string hex_of_bytes(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // High half first: 0x3f gives '3' (0x3f >> 4 = 3) and then 'f' (0x3f & 0x0f = 15).
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx != nullptr) EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(state_->ctx);
}

void Sha256::add(const void* data, std::size_t size) {
  if (state_->ctx != nullptr && size > 0) EVP_DigestUpdate(state_->ctx, data, size);
}

std::string Sha256::finish_hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // Without a context, or when OpenSSL fails here, the result is an empty string, which equals no
  // real digest.
  if (state_->ctx == nullptr || EVP_DigestFinal_ex(state_->ctx, digest.data(), &length) != 1) return {};
  return hex_of_bytes(std::span(digest.data(), length));
}

std::optional<std::string> file_sha256_hex(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Sha256 sha;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    sha.add(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return sha.finish_hex();
}

}  // namespace updater

/*
 * Turns the manifest's JSON text into a Manifest, or into an error text for the problem that
 * stopped it. read_manifest checks the encoding, parses while watching for repeated keys, then
 * fills the struct from an object by key or from an array by position; both ways go through
 * read_field. build_is_newer and manifest_is_sane judge the values afterwards, since reading
 * checks only their types.
 */
#include "updater/manifest.hpp"

#include <array>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "service/json_values.hpp"
#include "service/utf8_text.hpp"

namespace updater {

namespace {

using nlohmann::json;
using Status = std::expected<void, std::string>;

constexpr std::string_view kName = "struct Manifest";
// An index into this list is also the case number in read_field, the slot in seen and present, and
// the position in the array form, so the order must match in all of them.
constexpr std::array<std::string_view, 4> kKeys = {"build", "url", "sha256", "size"};

Status read_text(const json& v, std::string& out) {
  if (!v.is_string()) return std::unexpected(svc::invalid_type_error(v, "a string"));
  out = v.get<std::string>();
  return {};
}

// nlohmann stores a non-negative integer as unsigned and a negative one as signed: 5 is accepted,
// -5 gives the "invalid value" text, and 5.0, a float, gives the type error.
Status read_size(const json& v, std::uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<std::uint64_t>();
    return {};
  }
  if (v.is_number_integer()) {
    return std::unexpected(fmt::format("invalid value: integer `{}`, expected u64", v.get<std::int64_t>()));
  }
  return std::unexpected(svc::invalid_type_error(v, "u64"));
}

Status read_field(std::size_t index, const json& v, Manifest& m) {
  switch (index) {
    case 0: return read_text(v, m.build);
    case 1: return read_text(v, m.url);
    case 2: return read_text(v, m.sha256);
    default: return read_size(v, m.size);
  }
}

std::optional<std::size_t> key_index(std::string_view key) {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i] == key) return i;
  return std::nullopt;
}

std::string without_library_prefix(std::string text) {
  // nlohmann opens its texts with "[json.exception.parse_error.101] ".
  if (text.starts_with("[json.exception.")) {
    if (const auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

std::expected<Manifest, std::string> read_manifest(std::string_view text) {
  if (!svc::is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  // The parsed object keeps only the last of repeated keys, so repeats are caught while parsing.
  std::optional<std::string> repeated;
  std::array<bool, kKeys.size()> seen{};
  auto watch = [&](int depth, json::parse_event_t event, json& parsed) {
    // Depth 1 is the outermost object, so a "build" inside some ignored member does not count as a
    // repeat.
    if (event == json::parse_event_t::key && depth == 1 && !repeated) {
      if (const auto i = key_index(parsed.get_ref<const std::string&>())) {
        if (seen[*i]) repeated = std::string(kKeys[*i]);
        seen[*i] = true;
      }
    }
    return true;
  };
  json value;
  try {
    value = json::parse(text.begin(), text.end(), watch);
  } catch (const json::exception& e) {
    return std::unexpected(without_library_prefix(e.what()));
  }

  Manifest m;
  if (value.is_object()) {
    if (repeated) return std::unexpected(fmt::format("duplicate field `{}`", *repeated));
    std::array<bool, kKeys.size()> present{};
    for (const auto& [key, member] : value.items()) {
      const auto i = key_index(key);
      if (!i) continue;
      if (auto st = read_field(*i, member, m); !st) return std::unexpected(st.error());
      present[*i] = true;
    }
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (!present[i]) return std::unexpected(fmt::format("missing field `{}`", kKeys[i]));
    }
    return m;
  }
  if (value.is_array()) {
    const std::size_t count = value.size();
    // Values are read before the length is judged, so [1] fails on the type of build and ["a"]
    // with "invalid length 1".
    for (std::size_t i = 0; i < std::min(count, kKeys.size()); ++i) {
      if (auto st = read_field(i, value[i], m); !st) return std::unexpected(st.error());
    }
    if (count < kKeys.size()) {
      return std::unexpected(
          fmt::format("invalid length {}, expected {} with {} elements", count, kName, kKeys.size()));
    }
    if (count > kKeys.size()) {
      return std::unexpected(fmt::format("invalid length {}, expected fewer elements in array", count));
    }
    return m;
  }
  return std::unexpected(svc::invalid_type_error(value, kName));
}

// Equal builds are not newer. "b10" against "b9" is decided by '1' < '9' and is not newer either,
// so numbers in build names need equal width to sort by value.
bool build_is_newer(std::string_view offered, std::string_view running) {
  // char_traits<char> compares as unsigned char, which is the byte order wanted.
  return offered.compare(running) > 0;
}

bool manifest_is_sane(const Manifest& m) {
  if (m.build.empty()) return false;
  // No slash gets through, so the build can't lead a file name made from it into another folder.
  for (const char c : m.build) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  if (!m.url.starts_with('/') || m.url.starts_with("//")) return false;
  return m.size >= 1 && m.size <= kMaxUpdateSize;
}

}  // namespace updater

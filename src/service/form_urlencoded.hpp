#pragma once

// Form and percent encoding of request bodies, paths and query values.

#include <string>
#include <string_view>

namespace svc {

// The application/x-www-form-urlencoded byte serializer: ASCII letters, digits and "*-._" stay,
// a blank becomes "+", every other byte "%XX" with upper-case hex. Written by hand because
// libcurl's escape function keeps "~" and encodes blanks as "%20".
std::string form_urlencode(std::string_view bytes);

// Every byte but the unreserved ASCII letters, digits and "-._~" as "%XX" with upper-case hex (a
// blank too): safe in a path segment and in a query value, and decoded the same in both.
std::string percent_encode(std::string_view bytes);

}  // namespace svc

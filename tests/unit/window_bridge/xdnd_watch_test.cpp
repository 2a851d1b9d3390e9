// The file list that a drag source offers over the window, as text/uri-list.
#include "window_bridge/xdnd_watch.hpp"

#include <gtest/gtest.h>

namespace wb {
namespace {

// Runs a table of offered lists through paths_from_uri_list and expects the local paths in their
// original order, with unusable entries dropped and their neighbours kept.
TEST(UriList, LocalFilePathsOnly) {
  using Paths = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string list;
    Paths paths;
  };
  // An escaped NUL must drop the whole entry: decoded, it would end a C string at /etc/passwd and
  // hide the .png.
  const Case cases[] = {
      {"two files, CRLF",
       "file:///home/maya/a.txt\r\nfile:///tmp/b.pdf\r\n",
       {"/home/maya/a.txt", "/tmp/b.pdf"}},
      {"LF only, no final line end", "file:///a\nfile:///b", {"/a", "/b"}},
      {"percent escapes", "file:///home/maya/minutes%20100%25.txt\r\n", {"/home/maya/minutes 100%.txt"}},
      {"UTF-8 escaped", "file:///tmp/%D7%A9%D7%9C%D7%95%D7%9D.txt", {"/tmp/שלום.txt"}},
      {"localhost", "file://localhost/etc/hosts", {"/etc/hosts"}},
      {"comments and blank lines", "# from a browser\r\n\r\nfile:///x\r\n", {"/x"}},
      {"other schemes", "https://example.com/a.png\r\nfile:///kept\r\n", {"/kept"}},
      {"another host's file", "file://fileserver/share/a.txt\r\n", {}},
      {"a broken escape", "file:///a%2\r\nfile:///b%zz\r\nfile:///c\r\n", {"/c"}},
      {"an escaped NUL", "file:///etc/passwd%00.png\r\n", {}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    // The cases share one EXPECT_EQ, which doesn't stop the loop, so the name tells which of them
    // failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paths_from_uri_list(c.list), c.paths);
  }
}

}  // namespace
}  // namespace wb

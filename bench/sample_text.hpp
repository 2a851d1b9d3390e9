#pragma once

#include <cstddef>
#include <string>

namespace bench {

// Message-like English text of exactly `chars` bytes; the seed picks where in the word list
// it starts, so neighbouring samples differ.
inline std::string words(std::size_t chars, unsigned seed) {
  static const char* kWords[] = {"the", "message",   "arrives", "with",    "a",  "small", "picture", "and",
                                 "two", "reactions", "from",    "friends", "in", "class", "today"};
  std::string s;
  while (s.size() < chars) {
    s += kWords[seed++ % 15];
    s += ' ';
  }
  s.resize(chars);
  return s;
}

}  // namespace bench

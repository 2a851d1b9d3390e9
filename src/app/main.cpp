#include <cstdio>

int main() {
  std::fputs("quorb-chat: the window, the service client and the self-test are not built yet\n", stderr);
  return 1;
}

// Program entry: starts the plugin under the host CLI.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    std::fputs("This cf CLI plugin is not intended to be run on its own\n\n", stdout);
    return 1;
  }
  return 0;
}

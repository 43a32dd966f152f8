// The demonstration: opens the sample installation's containers and prints what they hold.
#include "zunto.h"

#include <fmt/format.h>

#include <string>

int main(int argc, char **argv) {
  std::string dir = argc > 1 ? argv[1] : "";
  std::string path = dir + "sample.dat";
  int handle = 0;
  if (Crezun(&handle, path.c_str(), path.c_str(), ' ', 'r') != 0) {
    char text[ZUNTO_ERROR_BUF];
    Zunerr(0, text);
    fmt::print(stderr, "{}\n", text);
    return 1;
  }
  char group[ZUNTO_NAME_BUF], cell[ZUNTO_NAME_BUF];
  for (int rc = Inqfst(&handle, group, cell); rc == 0; rc = Inqnxt(&handle, group, cell)) {
    int max = 0;
    Inqmxi(&handle, group, &max);
    fmt::print("group {} (cell {}): {} cells\n", group, cell, max);
  }
  Clszun(&handle);
  return 0;
}

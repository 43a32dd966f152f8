// Prints a container file (a case file, an output file, a definitions file) as text: every group, element
// definition, attribute and value, one line each (the form is described in zunto_listing.h), so that two
// files can be compared with diff.
#include "zunto_listing.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zunto_dump <container>\n");
    return 2;
  }
  try {
    std::fputs(zunto_listing::to_text(zunto_listing::list(argv[1])).c_str(), stdout);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "zunto_dump: %s\n", e.what());
    return 1;
  }
  return 0;
}

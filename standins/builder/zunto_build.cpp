// Builds a container file from a readable JSON source: element, cell and group definitions, attributes and values.
#include "zunto_source.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zunto_build <source.json> <output container>\n");
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    zunto_source::json source = zunto_source::json::parse(in, nullptr, true, true);
    zunto_source::build(source, argv[2]);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "zunto_build: %s: %s\n", argv[1], e.what());
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}

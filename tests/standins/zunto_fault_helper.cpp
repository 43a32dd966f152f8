// A process that meets a SIGBUS where a test tells it to, with the action it had before the container library
// installed its handler, so that the test sees which SIGBUS the library takes and which it hands on.
//
//   zunto_fault_helper <container> <handler|default> <read|write|outside|inside>
//
// The container holds REAL "Value" in group "GRID" of 3 by at least 50000 cells, flushed. "handler" installs
// a handler that says "the handler before" and exits with 42; "default" leaves SIGBUS its default action.
// Then the container is opened, which installs the library's handler, and:
//   read     the file is emptied under a read span and cells read again whose chunk's row the span knows:
//            the read, which starts from pages that an earlier call holds, must fail;
//   write    the file is emptied and a cell written, whose chunk the write must read: the write must fail,
//            and once the file is whole again, a flush must leave it holding what it held;
//   outside  a page of another file's map that the file no longer holds is read, outside any call;
//   inside   a read of the container delivers its values into such a page.
// It prints what the failed call said and "lived", and exits with 0, when it lives.
#include "zunto.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int kOrder[ZUNTO_MAX_RANGES] = {1, 2, 3, 4, 5};

std::string last_error() {
  char text[ZUNTO_ERROR_BUF] = {};
  Zunerr(0, text);
  return text;
}

void on_sigbus(int, siginfo_t *, void *) {
  const char said[] = "the handler before\n";
  (void)!write(1, said, sizeof said - 1);
  _exit(42);
}

// Cuts the file at path to nothing from another descriptor, as a copy over it does first.
bool empty_file(const std::string &path) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  return fd >= 0 && close(fd) == 0;
}

int fail(const std::string &what) {
  std::printf("%s\n", what.c_str());
  return 3;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return fail("usage: zunto_fault_helper <container> <handler|default> <read|write|outside|inside>");
  const std::string path = argv[1], prior = argv[2], where = argv[3];
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (prior == "handler") {
    action.sa_sigaction = on_sigbus;
    action.sa_flags = SA_SIGINFO;
  } else {
    action.sa_handler = SIG_DFL;
  }
  sigaction(SIGBUS, &action, nullptr);

  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  int h = 0;
  if (Crezun(&h, path.c_str(), path.c_str(), ' ', where == "write" ? 'u' : 'r') != 0) return fail(last_error());
  const int all[15] = {1, 3, 1, 1, 1000, 1};
  const int first[15] = {1, 3, 1, 1, 1, 1};
  const int far[15] = {1, 3, 1, 50000, 50000, 1};  // in another chunk than the first cells
  std::vector<float> values(3000);
  int size = int(values.size() * sizeof(float));
  // The span keeps the rows of the chunks it found while its chunk reader stays open: after these reads it
  // knows both, and the read after the file is emptied moves the reader to the far chunk's row through pages
  // that an earlier call holds, before it takes a page of its own.
  if (zun_begin_read(&h) != 0)
    return fail(last_error());
  for (const int *cells : {far, first, far, first})
    if (Getelt(&h, "GRID", "Value", cells, kOrder, &size, values.data()) != 0) return fail(last_error());

  if (where == "read" || where == "write") {
    if (!empty_file(path)) return fail("cannot empty " + path);
    const int status = where == "read" ? Getelt(&h, "GRID", "Value", far, kOrder, &size, values.data())
                                       : (zun_end_read(&h), Putelt(&h, "GRID", "Value", all, kOrder, values.data()));
    if (status == 0) return fail("the call went through");
    std::printf("%s\n", last_error().c_str());
    if (where == "write") {
      std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
      if (Flsdat(&h) != 0) return fail(last_error());
      std::ifstream in(path, std::ios::binary);
      if (std::string(std::istreambuf_iterator<char>(in), {}) != bytes) return fail("the flush changed the file");
    }
  } else {
    // Another file, mapped and then emptied: the first page of its map is gone from under it.
    const std::string other = path + ".other";
    const int fd = open(other.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, 4096) != 0) return fail("cannot make " + other);
    auto *page = static_cast<char *>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (page == MAP_FAILED || ftruncate(fd, 0) != 0) return fail("cannot map " + other);
    int three_values = 12;
    if (where == "outside")
      std::printf("read %d\n", *static_cast<volatile char *>(page));
    else if (Getelt(&h, "GRID", "Value", first, kOrder, &three_values, page) != 0)
      std::printf("%s\n", last_error().c_str());
  }
  std::printf("lived\n");
  return 0;
}

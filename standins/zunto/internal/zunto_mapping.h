// Reading through the memory map of a file that another program rewrites in place: the VFS that every
// connection of the library opens its files with, which knows where each file's pages are mapped, and the
// SIGBUS handler that gives a page the file no longer holds zeros instead of ending the process, so that
// the call that met it fails.
//
// A read takes a file's pages straight from its memory map, which costs no copy. Another program that
// writes over the file in place (a copy over it truncates it first) takes pages from under the map, and a
// read of one of them raises SIGBUS. The handler acts only on a thread inside a call of the library and on
// an address of a page that the VFS handed out or a read of the VFS copies from; it maps a page of zeros
// there and counts a fault on the file. The call sees the count after its next database step and fails;
// the map, which now holds zeros, hands out no page and serves no read until every page it handed out is
// given back, and is then made anew from the file. Every other SIGBUS goes on to the handler that was
// there before ours, or to the default action.
#ifndef ZUNTO_MAPPING_H
#define ZUNTO_MAPPING_H

#include "zunto_internal.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>

namespace zunto_internal __attribute__((visibility("hidden"))) {

// The name of the library's VFS, registered over the default one, with the SIGBUS handler installed, on
// the first call.
const char *mapped_vfs_name();

// One file opened through the VFS; the default VFS's own file follows it in the same allocation. The
// ranges are addresses in the file's map, written by the thread that uses the file and read by the
// handler on that thread.
struct mapped_file {
  sqlite3_file base;                          // the methods of the VFS
  sqlite3_file *real;                         // the default VFS's file
  std::atomic<uintptr_t> fetched_begin{0};    // the map's start, once a page of it was handed out
  std::atomic<uintptr_t> fetched_end{0};      // the end of the last page handed out so far
  std::atomic<uintptr_t> read_begin{0};       // the bytes that a read copies from the map right now
  std::atomic<uintptr_t> read_end{0};
  int outstanding = 0;                        // pages handed out and not given back
  std::atomic<uint64_t> faults{0};            // pages of the map given zeros, ever
  std::atomic<bool> broken{false};            // the map holds zeros of ours until it is made anew
};

// Marks the calling thread as inside a call of the library while it lives.
class call_scope {
 public:
  call_scope();
  ~call_scope();
  // The file whose map the call reads: the pages a span holds since an earlier call are read again
  // before the call maps anything. A file opened within the call is known once it hands out a page.
  static void reads(mapped_file *file);
  call_scope(const call_scope &) = delete;
  call_scope &operator=(const call_scope &) = delete;
};

// Tells a connection's calls whether the map of its file met another program's rewrite, or SQLite met a
// file that no longer holds a container, and remembers that a call did until the connection has dropped
// what it kept of the file (container::renew_if_rewritten).
class fault_watch {
 public:
  // Watches the main file of the connection (nothing when it was not opened through the VFS).
  void watch(sqlite3 *db);
  mapped_file *file() const { return file_; }
  // Fails with kRewrittenText when the file's map had a page given zeros since the last check, or still
  // holds such a page; called after every database call that may have read from the map.
  void check() {
    if (!file_) return;
    const uint64_t faults = file_->faults.load(std::memory_order_relaxed);
    if (faults == seen_ && !file_->broken.load(std::memory_order_relaxed)) return;
    seen_ = faults;
    stale_ = true;
    fail(kRewrittenText);
  }
  // The open found a container in the file: from then on, a file that holds none was written over.
  void opened() { opened_ = true; }
  // Fails with kRewrittenText when rc, the failure of an SQLite call on the file once opened, says that the
  // file holds no container any more; otherwise returns, and the caller fails with a text of its own.
  void fail_if_lost(sqlite3 *db, int rc);
  // Fails for rc: as fail_if_lost, or with the text that fail_sqlite gives rc.
  [[noreturn]] void fail_call(sqlite3 *db, int rc);
  // Whether a call met the file rewritten since the connection last dropped what it kept of it.
  bool stale() const { return stale_; }
  // The connection has dropped it: what its calls read from now on is the file as it is.
  void renewed() {
    stale_ = false;
    if (file_) seen_ = file_->faults.load(std::memory_order_relaxed);
  }

 private:
  mapped_file *file_ = nullptr;
  uint64_t seen_ = 0;    // the file's fault count at the last check
  bool opened_ = false;  // the open found a container in the file
  bool stale_ = false;   // a call met the file rewritten: what the connection keeps of it may be stale
};

}  // namespace zunto_internal

#endif

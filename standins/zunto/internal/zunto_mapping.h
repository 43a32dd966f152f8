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
//
// A rewrite can also leave every page readable: a program that writes over the file in place without
// truncating it first, or one whose copy has already put the pages back. Pages whose reads do not fault are
// told by the file's inode instead: no program can write the file without changing its modification time
// (or its size). The inode's change time is no sign of a write: a rename over the file's name, a link made
// or removed (a simulator putting its new output in place of the file) or a change of its mode moves it and
// leaves every byte as it was. While a connection holds its read lock, no writer that keeps SQLite's locks
// can write the file, so a change of the size or modification time between the lock's start and its end
// is another program writing over the file in place, and the call that ends the lock fails (a read span's
// end, or the call whose statement let the lock go). The modification time has the granularity of the clock
// the kernel takes it from: without fine-grained timestamps (kernels before 6.13, and file systems that
// lack them), a write within the same tick of the coarse clock as the stat at the lock's start leaves it as
// it was. So the lock's start waits, holding the lock, until the coarse clock has moved a whole tick past the
// file's modification time: every write after that takes a later time. With fine-grained timestamps the stat
// alone makes the next change visible; the wait then only keeps a write call that began shortly before the
// lock, and is still copying its bytes, from being taken as done. A change by this process's own flush is
// known and needs no wait. The wait costs at most two ticks, only for a file changed within them.
//
// What this cannot see: a program that writes the file and then sets its modification time back to the
// very nanosecond it had; a program that writes through a shared writable map of the file changes the
// inode's times only when it first writes a page after the page was written back to the disk, so its
// further writes into pages it dirtied before leave no trace; and a single write call (one call for a whole
// file) that had been under way for more than a tick when the lock began may go on copying bytes into
// what the lock reads. On a kernel without fine-grained timestamps, a write within the same tick as this
// process's own last flush of the file is not told apart from that flush either.
//
// A file that changed while the connection held no lock may hold the very header counts by which SQLite
// tells whether to keep the pages it cached (a copy of another state of the file): the connection's next
// lock then makes SQLite take the file as changed, and drop them. It also counts that change, so that a
// reader whose reads of one state of the file go in several read spans, with the lock let go between two,
// can tell that they did not all read one state.
#ifndef ZUNTO_MAPPING_H
#define ZUNTO_MAPPING_H

#include "zunto_internal.h"

#include <sqlite3.h>

#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <cstdint>

namespace zunto_internal __attribute__((visibility("hidden"))) {

// The name of the library's VFS, registered over the default one, with the SIGBUS handler installed, on
// the first call.
const char *mapped_vfs_name();

// What the inode of a file says of the state of its bytes: a write changes the modification time or the size.
struct file_state {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec changed{};  // the modification time, to the nanosecond the file system keeps
  bool operator==(const file_state &o) const {
    return device == o.device && inode == o.inode && size == o.size && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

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
  std::atomic<uint64_t> changed_between{0};   // locks that found the file changed since the connection's last one
  std::atomic<bool> broken{false};            // the map holds zeros of ours until it is made anew
  // The inode's watch, for the main file of a connection only (see above).
  int descriptor = -1;                        // the default VFS's descriptor of the file; -1: not watched
  int lock = SQLITE_LOCK_NONE;                // the lock the connection holds on the file
  bool for_writing = false;                   // the coming lock is a flush's, which needs no wait
  bool watching = false;                      // at_lock holds the file as the lock found it
  file_state at_lock;                         // the file at the lock's start, or after this connection wrote it
  bool last_known = false;
  file_state last;                            // the file when the connection last let go of a lock
  bool renew_pages = false;                   // SQLite must take the file as changed at its next check
};

// A file that this process has just made (its descriptor): its modification time is this process's own, as a
// flush's is, and the first lock on it needs no wait.
void remember_own_file(int descriptor);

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
  // The locks of a flush: its own writes change the file, and its start does not wait for the clock.
  void writing(bool flush) {
    if (file_) file_->for_writing = flush;
  }
  // After a call that failed: a rewrite that a lock it let go while its failure unwound met is not left for
  // the next call to report, but makes the connection drop what it kept of the file before that call.
  void failed_call() {
    if (!file_) return;
    const uint64_t faults = file_->faults.load(std::memory_order_relaxed);
    if (faults == seen_) return;
    seen_ = faults;
    stale_ = true;
  }
  // The changes of the file that the connection's locks met, between two of them or while one was held:
  // two reads between which it stayed the same read one state of the file (zun_read_mark in zunto.h).
  int64_t read_mark() const {
    if (!file_) return 0;
    return int64_t(file_->faults.load(std::memory_order_relaxed) +
                   file_->changed_between.load(std::memory_order_relaxed));
  }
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

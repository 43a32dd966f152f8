// The library's VFS over the default one, which knows where each file's pages are mapped, and the SIGBUS
// handler that gives a page of the map that another program took from the file zeros instead of ending the
// process (see internal/zunto_mapping.h).
#include "internal/zunto_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace zunto_internal __attribute__((visibility("hidden"))) {

namespace {

constexpr const char *kVfsName = "zunto";
// Where the database header holds the counts of changes and pages that SQLite checks its cache by.
constexpr sqlite3_int64 kHeaderCountsOffset = 24;
constexpr int kHeaderCountsBytes = 16;

// What the handler reads of its thread, of the initial-exec model, whose reading never allocates.
__attribute__((tls_model("initial-exec"))) thread_local bool in_call = false;  // inside a call of the library
// The file whose map the thread's call took pages from or reads from; cleared at the start of every call.
__attribute__((tls_model("initial-exec"))) thread_local mapped_file *in_use = nullptr;

struct sigaction previous_action;  // what SIGBUS did before the handler was installed
uintptr_t page_size = 4096;        // of the system, the unit a page of zeros replaces

// The default VFS keeps the descriptor of a file to itself; it looks at the file through its fstat call, which
// the library takes over to learn the descriptor of each main file as it is opened (a descriptor it took over
// from a closed connection to the same file included), and hands on to the default VFS's own otherwise.
using fstat_call = int (*)(int, struct stat *);
fstat_call default_fstat = nullptr;
thread_local bool learning_descriptor = false;  // inside the opening of a main file
thread_local int learned_descriptor = -1;

int learning_fstat(int descriptor, struct stat *status) {
  if (learning_descriptor) learned_descriptor = descriptor;
  return default_fstat(descriptor, status);
}

// Rounds of the coarse clock, the clock a kernel without fine-grained timestamps takes a file's times from.
int64_t coarse_tick_ns = 4000000;

int64_t nanoseconds(const timespec &t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool read_state(int descriptor, file_state &state) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return false;
  state.device = status.st_dev;
  state.inode = status.st_ino;
  state.size = status.st_size;
  state.changed = status.st_mtim;
  return true;
}

// The state in which this process's own last flush (or creation) left each file it wrote.
std::mutex own_states_mutex;
std::map<std::pair<dev_t, ino_t>, file_state> own_states;
constexpr size_t kMostOwnStates = 4096;  // files written by a long-lived process: the oldest are not kept apart

void remember_own(const file_state &state) {
  std::lock_guard<std::mutex> lock(own_states_mutex);
  if (own_states.size() >= kMostOwnStates) own_states.clear();
  own_states[{state.device, state.inode}] = state;
}

bool is_own(const file_state &state) {
  std::lock_guard<std::mutex> lock(own_states_mutex);
  auto it = own_states.find({state.device, state.inode});
  return it != own_states.end() && it->second == state;
}

// The lock's start found the file changed within the last tick or so: waits, holding the lock, until the
// coarse clock has passed the modification time by a whole tick, so that every write from then on takes a
// later one, and a write call that began before the lock has had a tick to end. A modification time far ahead
// of the clock (a clock set back, a file of another machine) needs no wait: every write takes an earlier
// one. A change meanwhile can only be another program's write over the file: it is a fault.
void settle(mapped_file *f, file_state &state) {
  for (;;) {
    if (is_own(state)) return;
    timespec coarse{}, now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t changed = nanoseconds(state.changed);
    const int64_t settled_at = changed + coarse_tick_ns;  // the coarse clock must be past this
    if (settled_at < nanoseconds(coarse) || changed > nanoseconds(now) + coarse_tick_ns) return;
    const int64_t wait = std::max<int64_t>(settled_at - nanoseconds(now), 0) + coarse_tick_ns / 4;
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    file_state again;
    if (!read_state(f->descriptor, again)) return;
    if (again != state) {
      f->faults.fetch_add(1, std::memory_order_relaxed);
      f->renew_pages = true;
      state = again;
      return;
    }
  }
}

// The connection took its read lock (or more at once, for a flush).
void lock_begun(mapped_file *f) {
  file_state state;
  f->watching = read_state(f->descriptor, state);
  if (!f->watching) return;
  if (f->last_known && state != f->last) {
    f->renew_pages = true;
    f->changed_between.fetch_add(1, std::memory_order_relaxed);
  }
  if (!f->for_writing) settle(f, state);
  f->at_lock = state;
}

// Whether the file is as the lock found it; otherwise counts a fault. Called while the connection still
// holds the lock, at its end or before it writes.
void check_unchanged(mapped_file *f, file_state &now) {
  if (!read_state(f->descriptor, now)) {
    f->watching = false;
    return;
  }
  if (f->watching && now != f->at_lock) {
    f->faults.fetch_add(1, std::memory_order_relaxed);
    f->renew_pages = true;
  }
}

mapped_file *of(sqlite3_file *file) { return reinterpret_cast<mapped_file *>(file); }
sqlite3_vfs *real(sqlite3_vfs *vfs) { return static_cast<sqlite3_vfs *>(vfs->pAppData); }

void forget_ranges(mapped_file *f) {
  f->fetched_end = 0;
  f->fetched_begin = 0;
}

// Unmaps the file, zeros of ours and all; the next page handed out maps the file anew.
void remake_map(mapped_file *f) {
  forget_ranges(f);
  f->real->pMethods->xUnfetch(f->real, 0, nullptr);
  f->broken = false;
}

// A map that holds zeros of ours serves nothing; once it has no page handed out, it is made anew.
bool map_refused(mapped_file *f) {
  if (!f->broken) return false;
  if (f->outstanding > 0) return true;
  remake_map(f);
  return false;
}

int x_close(sqlite3_file *file) {
  mapped_file *f = of(file);
  const int rc = f->real->pMethods->xClose(f->real);
  if (in_use == f) in_use = nullptr;
  f->~mapped_file();
  return rc;
}

// The default VFS copies a read that starts inside the map from the map: the handler is told where from.
int x_read(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
  mapped_file *f = of(file);
  sqlite3_file *r = f->real;
  // At the start of each transaction SQLite compares the counts of changes and pages in the file's header
  // (the 16 bytes at offset 24) with those it read last, and keeps its cached pages while they are the same.
  // A file that changed while the connection held no lock may be a copy of another state holding the same
  // counts: the comparison is given a header that cannot be, and SQLite drops its pages and its map.
  if (f->renew_pages && f->lock >= SQLITE_LOCK_SHARED && offset == kHeaderCountsOffset &&
      amount == kHeaderCountsBytes) {
    f->renew_pages = false;
    std::memset(buffer, 0, size_t(amount));
    return SQLITE_IOERR_SHORT_READ;
  }
  if (map_refused(f)) return SQLITE_IOERR_MMAP;
  void *mapped = nullptr;
  if (r->pMethods->iVersion >= 3 && r->pMethods->xFetch(r, offset, 1, &mapped) == SQLITE_OK && mapped) {
    r->pMethods->xUnfetch(r, offset, mapped);
    f->read_begin = uintptr_t(mapped);
    f->read_end = uintptr_t(mapped) + uintptr_t(amount);
    in_use = f;
  }
  const uint64_t faults = f->faults;
  const int rc = r->pMethods->xRead(r, buffer, amount, offset);
  f->read_end = 0;
  f->read_begin = 0;
  if (f->faults != faults) {
    map_refused(f);
    return SQLITE_IOERR_MMAP;
  }
  return rc;
}

int x_write(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) {
  return of(file)->real->pMethods->xWrite(of(file)->real, buffer, amount, offset);
}

int x_truncate(sqlite3_file *file, sqlite3_int64 size) {
  return of(file)->real->pMethods->xTruncate(of(file)->real, size);
}

int x_sync(sqlite3_file *file, int flags) { return of(file)->real->pMethods->xSync(of(file)->real, flags); }

int x_file_size(sqlite3_file *file, sqlite3_int64 *size) {
  return of(file)->real->pMethods->xFileSize(of(file)->real, size);
}

int x_lock(sqlite3_file *file, int level) {
  mapped_file *f = of(file);
  const int held = f->lock;
  const int rc = f->real->pMethods->xLock(f->real, level);
  if (rc != SQLITE_OK) return rc;
  f->lock = std::max(held, level);
  if (f->descriptor < 0) return rc;
  if (held == SQLITE_LOCK_NONE) {
    lock_begun(f);
  } else if (held == SQLITE_LOCK_SHARED && level > SQLITE_LOCK_SHARED) {
    // What was read under the read lock must have been of one state before the connection writes.
    file_state now;
    check_unchanged(f, now);
  }
  return rc;
}

int x_unlock(sqlite3_file *file, int level) {
  mapped_file *f = of(file);
  const int held = f->lock;
  if (f->descriptor >= 0 && level < held) {
    file_state now;
    if (held > SQLITE_LOCK_SHARED) {
      // The connection wrote: the file is as its own writes left it, which the lock still keeps from others.
      f->watching = read_state(f->descriptor, now);
      if (f->watching) remember_own(now);
      f->at_lock = now;
    } else {
      check_unchanged(f, now);
    }
    if (level == SQLITE_LOCK_NONE) {
      f->last = now;
      f->last_known = f->watching;
      // A header check that the lock did not make waits for the next lock, when a change was met in this one.
      f->renew_pages = f->renew_pages && f->watching && now != f->at_lock;
    }
  }
  const int rc = f->real->pMethods->xUnlock(f->real, level);
  if (rc == SQLITE_OK) f->lock = std::min(held, level);
  return rc;
}

int x_check_reserved_lock(sqlite3_file *file, int *held) {
  return of(file)->real->pMethods->xCheckReservedLock(of(file)->real, held);
}

int x_file_control(sqlite3_file *file, int op, void *arg) {
  mapped_file *f = of(file);
  const int rc = f->real->pMethods->xFileControl(f->real, op, arg);
  // Both may make the map anew, which the default VFS does only while no page of it is handed out.
  if ((op == SQLITE_FCNTL_MMAP_SIZE || op == SQLITE_FCNTL_SIZE_HINT) && f->outstanding == 0) forget_ranges(f);
  return rc;
}

int x_sector_size(sqlite3_file *file) { return of(file)->real->pMethods->xSectorSize(of(file)->real); }

int x_device_characteristics(sqlite3_file *file) {
  return of(file)->real->pMethods->xDeviceCharacteristics(of(file)->real);
}

int x_shm_map(sqlite3_file *file, int region, int size, int extend, void volatile **memory) {
  sqlite3_file *r = of(file)->real;
  return r->pMethods->iVersion >= 2 ? r->pMethods->xShmMap(r, region, size, extend, memory) : SQLITE_IOERR;
}

int x_shm_lock(sqlite3_file *file, int offset, int n, int flags) {
  sqlite3_file *r = of(file)->real;
  return r->pMethods->iVersion >= 2 ? r->pMethods->xShmLock(r, offset, n, flags) : SQLITE_IOERR;
}

void x_shm_barrier(sqlite3_file *file) {
  sqlite3_file *r = of(file)->real;
  if (r->pMethods->iVersion >= 2) r->pMethods->xShmBarrier(r);
}

int x_shm_unmap(sqlite3_file *file, int remove) {
  sqlite3_file *r = of(file)->real;
  return r->pMethods->iVersion >= 2 ? r->pMethods->xShmUnmap(r, remove) : SQLITE_OK;
}

// Hands out a page of the map and widens the range the handler takes for it.
int x_fetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **page) {
  mapped_file *f = of(file);
  *page = nullptr;
  if (f->real->pMethods->iVersion < 3) return SQLITE_OK;
  if (map_refused(f)) return SQLITE_IOERR_MMAP;
  const int rc = f->real->pMethods->xFetch(f->real, offset, amount, page);
  if (rc != SQLITE_OK || !*page) return rc;
  ++f->outstanding;
  const uintptr_t at = uintptr_t(*page), begin = at - uintptr_t(offset), end = at + uintptr_t(amount);
  if (f->fetched_end == 0 || f->fetched_begin != begin) {
    f->fetched_end = 0;
    f->fetched_begin = begin;
  }
  if (end > f->fetched_end) f->fetched_end = end;
  in_use = f;
  return rc;
}

// Takes a page back, or with no page the whole map; the last page back lets a map holding zeros go.
int x_unfetch(sqlite3_file *file, sqlite3_int64 offset, void *page) {
  mapped_file *f = of(file);
  if (f->real->pMethods->iVersion < 3) return SQLITE_OK;
  if (!page) {
    forget_ranges(f);
    f->broken = false;
    return f->real->pMethods->xUnfetch(f->real, offset, nullptr);
  }
  const int rc = f->real->pMethods->xUnfetch(f->real, offset, page);
  if (--f->outstanding == 0) map_refused(f);
  return rc;
}

const sqlite3_io_methods io_methods = {
    3,
    x_close,
    x_read,
    x_write,
    x_truncate,
    x_sync,
    x_file_size,
    x_lock,
    x_unlock,
    x_check_reserved_lock,
    x_file_control,
    x_sector_size,
    x_device_characteristics,
    x_shm_map,
    x_shm_lock,
    x_shm_barrier,
    x_shm_unmap,
    x_fetch,
    x_unfetch,
};

int v_open(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *out_flags) {
  mapped_file *f = new (file) mapped_file;
  f->real = reinterpret_cast<sqlite3_file *>(f + 1);
  learning_descriptor = default_fstat && (flags & SQLITE_OPEN_MAIN_DB);
  learned_descriptor = -1;
  const int rc = real(vfs)->xOpen(real(vfs), name, f->real, flags, out_flags);
  learning_descriptor = false;
  if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB)) f->descriptor = learned_descriptor;
  // Without methods of its own the file is not open, and nothing calls its close.
  f->base.pMethods = f->real->pMethods ? &io_methods : nullptr;
  return rc;
}

int v_delete(sqlite3_vfs *vfs, const char *name, int sync_dir) { return real(vfs)->xDelete(real(vfs), name, sync_dir); }

int v_access(sqlite3_vfs *vfs, const char *name, int flags, int *result) {
  return real(vfs)->xAccess(real(vfs), name, flags, result);
}

int v_full_pathname(sqlite3_vfs *vfs, const char *name, int size, char *out) {
  return real(vfs)->xFullPathname(real(vfs), name, size, out);
}

void *v_dl_open(sqlite3_vfs *vfs, const char *name) { return real(vfs)->xDlOpen(real(vfs), name); }

void v_dl_error(sqlite3_vfs *vfs, int size, char *out) { real(vfs)->xDlError(real(vfs), size, out); }

void (*v_dl_sym(sqlite3_vfs *vfs, void *library, const char *symbol))(void) {
  return real(vfs)->xDlSym(real(vfs), library, symbol);
}

void v_dl_close(sqlite3_vfs *vfs, void *library) { real(vfs)->xDlClose(real(vfs), library); }

int v_randomness(sqlite3_vfs *vfs, int size, char *out) { return real(vfs)->xRandomness(real(vfs), size, out); }

int v_sleep(sqlite3_vfs *vfs, int microseconds) { return real(vfs)->xSleep(real(vfs), microseconds); }

int v_current_time(sqlite3_vfs *vfs, double *now) { return real(vfs)->xCurrentTime(real(vfs), now); }

int v_get_last_error(sqlite3_vfs *vfs, int size, char *out) { return real(vfs)->xGetLastError(real(vfs), size, out); }

int v_current_time_int64(sqlite3_vfs *vfs, sqlite3_int64 *now) {
  return real(vfs)->xCurrentTimeInt64(real(vfs), now);
}

int v_set_system_call(sqlite3_vfs *vfs, const char *name, sqlite3_syscall_ptr call) {
  return real(vfs)->xSetSystemCall(real(vfs), name, call);
}

sqlite3_syscall_ptr v_get_system_call(sqlite3_vfs *vfs, const char *name) {
  return real(vfs)->xGetSystemCall(real(vfs), name);
}

const char *v_next_system_call(sqlite3_vfs *vfs, const char *name) {
  return real(vfs)->xNextSystemCall(real(vfs), name);
}

sqlite3_vfs vfs;  // the library's, over the default one

bool within(uintptr_t at, const std::atomic<uintptr_t> &begin, const std::atomic<uintptr_t> &end) {
  return at >= begin.load(std::memory_order_relaxed) && at < end.load(std::memory_order_relaxed);
}

// Hands a SIGBUS that is not ours to what was there before: a handler of someone else, or the default
// action, which a fault meets when it comes again once this handler returns.
void pass_on(int signal, siginfo_t *info, void *context) {
  if (previous_action.sa_flags & SA_SIGINFO) {
    previous_action.sa_sigaction(signal, info, context);
    return;
  }
  const bool sent = info->si_code <= 0;  // by a process, not by a fault
  if (previous_action.sa_handler == SIG_IGN && sent) return;
  if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
    previous_action.sa_handler(signal);
    return;
  }
  sigaction(SIGBUS, &previous_action, nullptr);
  if (sent) raise(signal);
}

void on_sigbus(int signal, siginfo_t *info, void *context) {
  const int saved_errno = errno;
  mapped_file *f = in_call ? in_use : nullptr;
  const uintptr_t at = uintptr_t(info->si_addr);
  if (f && info->si_code == BUS_ADRERR &&
      (within(at, f->fetched_begin, f->fetched_end) || within(at, f->read_begin, f->read_end))) {
    const uintptr_t page = at & ~(page_size - 1);
    const long mapped = syscall(SYS_mmap, page, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (mapped == long(page)) {
      f->broken = true;
      f->faults.fetch_add(1, std::memory_order_relaxed);
      errno = saved_errno;
      return;
    }
  }
  errno = saved_errno;
  pass_on(signal, info, context);
}

}  // namespace

const char *mapped_vfs_name() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    sqlite3_vfs *underneath = sqlite3_vfs_find(nullptr);
    if (!underneath) return;
    vfs = sqlite3_vfs{};
    vfs.iVersion = std::min(underneath->iVersion, 3);
    vfs.szOsFile = int(sizeof(mapped_file)) + underneath->szOsFile;
    vfs.mxPathname = underneath->mxPathname;
    vfs.zName = kVfsName;
    vfs.pAppData = underneath;
    vfs.xOpen = v_open;
    vfs.xDelete = v_delete;
    vfs.xAccess = v_access;
    vfs.xFullPathname = v_full_pathname;
    vfs.xDlOpen = v_dl_open;
    vfs.xDlError = v_dl_error;
    vfs.xDlSym = v_dl_sym;
    vfs.xDlClose = v_dl_close;
    vfs.xRandomness = v_randomness;
    vfs.xSleep = v_sleep;
    vfs.xCurrentTime = v_current_time;
    vfs.xGetLastError = v_get_last_error;
    if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = v_current_time_int64;
    if (vfs.iVersion >= 3) {
      vfs.xSetSystemCall = v_set_system_call;
      vfs.xGetSystemCall = v_get_system_call;
      vfs.xNextSystemCall = v_next_system_call;
    }
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return;
    page_size = uintptr_t(sysconf(_SC_PAGESIZE));
    if (underneath->iVersion >= 3 && underneath->xGetSystemCall && underneath->xSetSystemCall) {
      // Known before the default VFS can call it; without it no main file is watched.
      default_fstat = reinterpret_cast<fstat_call>(underneath->xGetSystemCall(underneath, "fstat"));
      if (!default_fstat || default_fstat == learning_fstat ||
          underneath->xSetSystemCall(underneath, "fstat", reinterpret_cast<sqlite3_syscall_ptr>(learning_fstat)) !=
              SQLITE_OK)
        default_fstat = nullptr;
    }
    timespec tick{};
    if (clock_getres(CLOCK_REALTIME_COARSE, &tick) == 0 && nanoseconds(tick) > 0) coarse_tick_ns = nanoseconds(tick);
    struct sigaction ours {};
    ours.sa_sigaction = on_sigbus;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    sigaction(SIGBUS, &ours, &previous_action);
    registered = true;
  });
  // Without the VFS (no default one to lay it over) the default VFS serves, as it did before.
  return registered ? kVfsName : nullptr;
}

void remember_own_file(int descriptor) {
  file_state state;
  if (read_state(descriptor, state)) remember_own(state);
}

call_scope::call_scope() {
  in_use = nullptr;
  in_call = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void call_scope::reads(mapped_file *file) {
  in_use = file;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

call_scope::~call_scope() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  in_call = false;
  in_use = nullptr;
}

void fault_watch::watch(sqlite3 *db) {
  file_ = nullptr;
  sqlite3_file *file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
      file->pMethods == &io_methods) {
    file_ = of(file);
    seen_ = file_->faults.load(std::memory_order_relaxed);
  }
}

}  // namespace zunto_internal

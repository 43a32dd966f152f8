// The library's VFS over the default one, which knows where each file's pages are mapped, and the SIGBUS
// handler that gives a page of the map that another program took from the file zeros instead of ending the
// process (see internal/zunto_mapping.h).
#include "internal/zunto_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>

namespace zunto_internal __attribute__((visibility("hidden"))) {

namespace {

constexpr const char *kVfsName = "zunto";

// What the handler reads of its thread, of the initial-exec model, whose reading never allocates.
__attribute__((tls_model("initial-exec"))) thread_local bool in_call = false;  // inside a call of the library
// The file whose map the thread's call took pages from or reads from; cleared at the start of every call.
__attribute__((tls_model("initial-exec"))) thread_local mapped_file *in_use = nullptr;

struct sigaction previous_action;  // what SIGBUS did before the handler was installed
uintptr_t page_size = 4096;        // of the system, the unit a page of zeros replaces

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

int x_lock(sqlite3_file *file, int level) { return of(file)->real->pMethods->xLock(of(file)->real, level); }

int x_unlock(sqlite3_file *file, int level) { return of(file)->real->pMethods->xUnlock(of(file)->real, level); }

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
  const int rc = real(vfs)->xOpen(real(vfs), name, f->real, flags, out_flags);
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

// The C entry points of the container library: handles and their registry, the last error of each thread,
// and each call's checks of its arguments before it reaches the open file.
#include "internal/zunto_container.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace zunto_internal;

// Each thread keeps its own last error; a successful call leaves it as it was, so it always
// describes the thread's latest failed call.
thread_local std::string last_error;

std::mutex registry_mutex;
// Handles map to shared owners, so a container stays alive while any call still holds it, even
// after another thread has erased its handle.
std::unordered_map<int, std::shared_ptr<container>> registry;
// Handle numbers only ever increase, so a closed handle's number is never given out again.
int next_handle = 1;

// The file of the thread's call, checked once the call's work is done.
thread_local std::shared_ptr<container> call_file;

// Finds the open file of a handle and marks it as the thread's call file, so that guarded ends the
// call on it.
std::shared_ptr<container> lookup(const int *handle) {
  if (!handle) fail("no handle given");
  std::shared_ptr<container> c;
  {
    std::lock_guard<std::mutex> lock(registry_mutex);
    auto it = registry.find(*handle);
    if (it == registry.end()) fail("handle " + std::to_string(*handle) + " is not an open file");
    // The shared owner is copied under the lock; a concurrent Clszun that erases the entry then
    // cannot destroy the container during this call.
    c = it->second;
  }
  call_scope::reads(c->mapped());
  c->renew_if_rewritten();
  call_file = c;
  return c;
}

int add_to_registry(int *handle, std::shared_ptr<container> c) {
  std::lock_guard<std::mutex> lock(registry_mutex);
  // The counter stops before INT32_MAX, so the largest handle ever given is INT32_MAX - 1.
  if (next_handle == INT32_MAX) fail("too many files opened");
  int h = next_handle++;
  registry[h] = std::move(c);
  *handle = h;
  return 0;
}

std::string name_arg(const char *name, const char *what) {
  if (!name) fail(std::string("no ") + what + " name given");
  return name;
}

// Copies a text into an output slot of size bytes, NUL-terminated and cut to fit.
void put_text(char *out, size_t size, const std::string &text) {
  // A null slot or size 0 receives nothing. For example, size 4 and text "abcdef" give "abc" and a
  // NUL.
  if (!out || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Runs one call: returns 0, or records "call: what went wrong" as the last error and returns -1.
// The context text is built only when the call fails. The thread counts as inside a call of the library
// meanwhile, which the SIGBUS handler of the file maps asks (zunto_mapping.h). A statement of the call that
// read outside a transaction let its read lock go when it ended: the call fails too when that lock met
// another program writing over the file.
template <typename C, typename F>
int guarded(const char *call, C &&context, F &&body) {
  // Every exit, an exception included, resets call_file, so no later call on this thread sees this
  // call's file.
  const call_scope in_call;
  struct forget_file {
    ~forget_file() { call_file.reset(); }
  } forget;
  std::string what;
  try {
    // Cleared before the body, so only a file that this call's own lookup set is ended below.
    call_file.reset();
    body();
    // Runs inside the try: if ending the call throws, the call fails and its file also gets
    // end_failed_call.
    if (call_file) call_file->end_call();
    return 0;
  } catch (const zunto_error &e) {
    what = e.text;
  } catch (const std::bad_alloc &) {
    what = "out of memory";
  } catch (const std::exception &e) {
    what = e.what();
  }
  if (call_file) call_file->end_failed_call();
  // The context text is built only here; if building the message throws, the bare call name is
  // kept as the last error.
  try {
    last_error = std::string(call) + ": " + what + context();
  } catch (...) {
    last_error = call;
  }
  return -1;
}

// Text appended to an error message, such as " (handle 3)", or nothing when no handle was given.
std::string in_file(const int *handle) { return handle ? " (handle " + std::to_string(*handle) + ")" : ""; }

std::string at(const char *group, const char *element) {
  std::string s = " (";
  s += group ? "group " + quoted(group) : "no group";
  if (element) s += std::string(", element ") + quoted(element);
  return s + ")";
}

// The count is checked before the pointer is read, so ndim 0 fails even when dims is null; the
// values themselves are checked by the definition code.
std::vector<int> dims_arg(int ndim, const int *dims, const char *what) {
  if (ndim < 1 || ndim > ZUNTO_MAX_RANGES)
    fail(std::string(what) + " needs 1 to " + std::to_string(ZUNTO_MAX_RANGES) + " dimensions, not " +
         std::to_string(ndim));
  if (!dims) fail("no dimension sizes given");
  return std::vector<int>(dims, dims + ndim);
}

// A null order is accepted; otherwise all ZUNTO_MAX_RANGES entries are read and each must equal
// its position plus one.
void check_order(const int *order) {
  if (order)
    for (int i = 0; i < ZUNTO_MAX_RANGES; ++i)
      if (order[i] != i + 1) fail("only the user order {1, 2, 3, 4, 5} is supported");
}

}  // namespace

extern "C" {

int Crezun(int *handle, const char *data_file, const char *def_file, char coding, char mode) {
  (void)coding;
  return guarded("Crezun", [&] { return data_file ? " (file " + std::string(data_file) + ")" : ""; }, [&] {
    if (!handle) fail("no handle given");
    std::string path = name_arg(data_file, "file");
    // Definitions live in the data file itself, so both paths must be the same string; texts
    // naming the same file in different ways are refused.
    if (!def_file || path != def_file) fail("the definition file must be the data file");
    if (mode != 'c' && mode != 'r' && mode != 'u') fail(std::string("unknown mode '") + mode + "'");
    add_to_registry(handle, std::make_shared<container>(path, mode, false));
  });
}

int zun_create(int *handle, const char *path) {
  return guarded("zun_create", [&] { return path ? " (file " + std::string(path) + ")" : ""; }, [&] {
    if (!handle) fail("no handle given");
    add_to_registry(handle, std::make_shared<container>(name_arg(path, "file"), 'u', true));
  });
}

int Clszun(int *handle) {
  return guarded("Clszun", [&] { return in_file(handle); }, [&] {
    auto c = lookup(handle);
    // The flush comes before the erase: when it throws, the handle stays registered with its
    // unflushed changes and can be closed again.
    c->flush();
    // Without this reset, guarded would call end_call on a file whose handle is already gone.
    call_file.reset();  // the handle is let go: nothing of the file is read any more
    std::lock_guard<std::mutex> lock(registry_mutex);
    registry.erase(*handle);
  });
}

int Flsdef(int *handle) {
  // Flsdef and Flsdat both flush everything pending: definitions, attributes and values together.
  return guarded("Flsdef", [&] { return in_file(handle); }, [&] { lookup(handle)->flush(); });
}

int Flsdat(int *handle) {
  return guarded("Flsdat", [&] { return in_file(handle); }, [&] { lookup(handle)->flush(); });
}

int zun_discard(int *handle) {
  return guarded("zun_discard", [&] { return in_file(handle); }, [&] { lookup(handle)->discard(); });
}

int Inqgrp(int *handle, const char *group, char *cell, int *ndim, int *dims, int *order) {
  return guarded("Inqgrp", [&] { return at(group, nullptr); }, [&] {
    auto c = lookup(handle);
    const group_def &g = c->group(name_arg(group, "group"));
    if (!ndim) fail("no dimension count given");
    // The caller's *ndim is its room on input; the real count replaces it on output. For example,
    // *ndim 2 for a group of 3 dimensions fills two slots and returns 3.
    int room = std::clamp(*ndim, 0, ZUNTO_MAX_RANGES);
    for (int i = 0; i < room && i < int(g.dims.size()); ++i) {
      if (dims) dims[i] = g.dims[size_t(i)];
      // Only the user order is stored, so each order slot gets its own position plus one.
      if (order) order[i] = i + 1;
    }
    // The cell output slot must hold ZUNTO_NAME_BUF bytes.
    put_text(cell, ZUNTO_NAME_BUF, g.cell);
    *ndim = int(g.dims.size());
  });
}

int Inqelm(int *handle, const char *element, char *type, int *nbytes, char *quantity, char *unit,
           char *description, int *ndim, int *dims) {
  return guarded("Inqelm", [&] { return at(nullptr, element); }, [&] {
    auto c = lookup(handle);
    const element_def &e = c->element(name_arg(element, "element"));
    if (!ndim) fail("no dimension count given");
    // Same in/out room rule as Inqgrp; a negative room is taken as 0, so only the count is
    // returned.
    int room = std::clamp(*ndim, 0, ZUNTO_MAX_RANGES);
    for (int i = 0; i < room && i < int(e.dims.size()); ++i)
      if (dims) dims[i] = e.dims[size_t(i)];
    put_text(type, ZUNTO_TEXT_BUF, e.type);
    if (nbytes) *nbytes = e.nbytes;
    put_text(quantity, ZUNTO_TEXT_BUF, e.quantity);
    put_text(unit, ZUNTO_TEXT_BUF, e.unit);
    put_text(description, ZUNTO_DESC_BUF, e.description);
    *ndim = int(e.dims.size());
  });
}

int Inqcel3(int *handle, const char *cell, int *count, char *names) {
  return guarded("Inqcel3", [&] { return cell ? " (cell " + quoted(cell) + ")" : std::string(); }, [&] {
    auto c = lookup(handle);
    const auto &list = c->cell(name_arg(cell, "cell"));
    if (!count) fail("no name count given");
    // The names buffer is a row of ZUNTO_NAME_BUF-byte slots: name i starts at i * ZUNTO_NAME_BUF.
    // A negative count fills none.
    int room = std::max(*count, 0);
    for (int i = 0; i < room && i < int(list.size()); ++i)
      if (names) put_text(names + size_t(i) * ZUNTO_NAME_BUF, ZUNTO_NAME_BUF, list[size_t(i)]);
    *count = int(list.size());
  });
}

static int iterate_groups(const char *call, int *handle, char *group, char *cell, bool restart) {
  return guarded(call, [&] { return in_file(handle); }, [&] {
    auto c = lookup(handle);
    // The cursor belongs to the handle, so iterations on one handle from different threads share a
    // single position.
    const group_def &g = c->group_at_cursor(restart);
    put_text(group, ZUNTO_NAME_BUF, g.name);
    put_text(cell, ZUNTO_NAME_BUF, g.cell);
  });
}

// Inqfst restarts the cursor at the first group; Inqnxt continues from the last one returned.
int Inqfst(int *handle, char *group, char *cell) { return iterate_groups("Inqfst", handle, group, cell, true); }

int Inqnxt(int *handle, char *group, char *cell) { return iterate_groups("Inqnxt", handle, group, cell, false); }

int Inqfia(int *handle, const char *group, char *attribute, int *value) {
  return guarded("Inqfia", [&] { return at(group, nullptr); }, [&] {
    auto [name, v] = lookup(handle)->first_attribute(name_arg(group, "group"));
    put_text(attribute, ZUNTO_TEXT_BUF, name);
    if (value) *value = v;
  });
}

int Inqmxi(int *handle, const char *group, int *max_index) {
  return guarded("Inqmxi", [&] { return at(group, nullptr); }, [&] {
    auto c = lookup(handle);
    // Passing fresh reads the file again even for a known group, so another handle's flushed
    // growth is seen.
    const group_def &g = c->group(name_arg(group, "group"), true);
    if (!max_index) fail("no result given");
    *max_index = int(g.max_index());
  });
}

static int read_values(const char *call, int *handle, const char *group, const char *element,
                       const int *index_table, const int *order, int *buffer_size, void *buffer) {
  return guarded(call, [&] { return at(group, element); }, [&] {
    auto c = lookup(handle);
    // *buffer_size is the buffer's capacity in bytes on input and becomes the result of read on
    // output; a null buffer is allowed only when the capacity is 0.
    if (!buffer_size || *buffer_size < 0) fail("no buffer size given");
    if (!buffer && *buffer_size > 0) fail("no buffer given");
    check_order(order);
    *buffer_size = int(c->read(name_arg(group, "group"), name_arg(element, "element"), index_table,
                               static_cast<unsigned char *>(buffer), *buffer_size));
  });
}

int Getelt(int *handle, const char *group, const char *element, const int *index_table, const int *order,
           int *buffer_size, void *buffer) {
  return read_values("Getelt", handle, group, element, index_table, order, buffer_size, buffer);
}

int Getels(int *handle, const char *group, const char *element, const int *index_table, const int *order,
           int *buffer_size, char *buffer) {
  // The text variant differs only in its pointer type and shares the same path through read.
  return read_values("Getels", handle, group, element, index_table, order, buffer_size, buffer);
}

int Putelt(int *handle, const char *group, const char *element, const int *index_table, const int *order,
           const void *buffer) {
  return guarded("Putelt", [&] { return at(group, element); }, [&] {
    auto c = lookup(handle);
    if (!buffer) fail("no buffer given");
    check_order(order);
    // No size is passed: write reads the buffer by the element's definition.
    c->write(name_arg(group, "group"), name_arg(element, "element"), index_table,
             static_cast<const unsigned char *>(buffer));
  });
}

int Getiat(int *handle, const char *group, const char *attribute, int *value) {
  return guarded("Getiat", [&] { return at(group, nullptr); }, [&] {
    // The attribute is looked up before value is checked, so a missing attribute is reported even
    // when no result slot is given.
    int v = lookup(handle)->attribute(name_arg(group, "group"), name_arg(attribute, "attribute"));
    if (!value) fail("no result given");
    *value = v;
  });
}

int Putiat(int *handle, const char *group, const char *attribute, const int *value) {
  return guarded("Putiat", [&] { return at(group, nullptr); }, [&] {
    // Checked before the handle, so a null value fails without looking up the file.
    if (!value) fail("no value given");
    lookup(handle)->set_attribute(name_arg(group, "group"), name_arg(attribute, "attribute"), *value);
  });
}

// Not run through guarded, so asking for the error never replaces it; only flag 0 is accepted, and
// text must hold ZUNTO_ERROR_BUF bytes.
int Zunerr(int flag, char *text) {
  if (flag != 0 || !text) return -1;
  put_text(text, ZUNTO_ERROR_BUF, last_error);
  return 0;
}

int zun_set_durability(int *handle, int level) {
  return guarded("zun_set_durability", [&] { return in_file(handle); },
                 [&] { lookup(handle)->set_durability(level); });
}

int zun_set_memory_limit(int *handle, long long bytes) {
  return guarded("zun_set_memory_limit", [&] { return in_file(handle); },
                 [&] { lookup(handle)->set_memory_limit(bytes); });
}

int zun_begin_read(int *handle) {
  return guarded("zun_begin_read", [&] { return in_file(handle); }, [&] { lookup(handle)->begin_read(); });
}

int zun_end_read(int *handle) {
  return guarded("zun_end_read", [&] { return in_file(handle); }, [&] { lookup(handle)->end_read(); });
}

int zun_read_mark(int *handle, long long *mark) {
  return guarded("zun_read_mark", [&] { return in_file(handle); }, [&] {
    if (!mark) fail("no mark given");
    *mark = lookup(handle)->read_mark();
  });
}

int zun_check_read_mark(int *handle, long long mark) {
  return guarded("zun_check_read_mark", [&] { return in_file(handle); },
                 [&] { lookup(handle)->check_read_mark(mark); });
}

int zun_define_element(int *handle, const char *name, const char *type, int nbytes, const char *quantity,
                       const char *unit, const char *description, int ndim, const int *dims) {
  return guarded("zun_define_element", [&] { return at(nullptr, name); }, [&] {
    auto c = lookup(handle);
    // Null texts become empty strings; an empty type is then refused by the element checks.
    c->define_element(name_arg(name, "element"), type ? type : "", nbytes, quantity ? quantity : "",
                      unit ? unit : "", description ? description : "", dims_arg(ndim, dims, "an element"));
  });
}

int zun_define_cell(int *handle, const char *name, int count, const char *elements) {
  return guarded("zun_define_cell", [&] { return name ? " (cell " + quoted(name) + ")" : ""; }, [&] {
    auto c = lookup(handle);
    // The elements buffer holds count slots of ZUNTO_NAME_BUF bytes each, laid out as in Inqcel3.
    if (count < 1 || !elements) fail("a cell needs at least one element");
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) {
      const char *slot = elements + size_t(i) * ZUNTO_NAME_BUF;
      // strnlen bounds each name by its slot: a slot with no NUL gives a name of exactly
      // ZUNTO_NAME_BUF characters.
      list.emplace_back(slot, strnlen(slot, ZUNTO_NAME_BUF));
    }
    c->define_cell(name_arg(name, "cell"), std::move(list));
  });
}

int zun_define_group(int *handle, const char *name, const char *cell, int ndim, const int *dims) {
  return guarded("zun_define_group", [&] { return at(name, nullptr); }, [&] {
    auto c = lookup(handle);
    // dims_arg checks only the count and the pointer; sizes and a trailing growing 0 are judged by
    // check_group.
    c->define_group(name_arg(name, "group"), name_arg(cell, "cell"), dims_arg(ndim, dims, "a group"));
  });
}

}  // extern "C"

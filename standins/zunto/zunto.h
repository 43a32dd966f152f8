/* The container-file library: named groups of cells holding named elements, stored in one SQLite file. */
#ifndef ZUNTO_H
#define ZUNTO_H

/*
 * Vocabulary. A container file holds element definitions (name, type, byte size of one value, own
 * dimensions), cell definitions (an ordered list of element names) and groups (a cell name and one to
 * five dimensions). Every cell of a group holds one value array of each element of the group's cell.
 * Groups also carry named integer attributes. Names are at most ZUNTO_NAME_MAX characters.
 *
 * Every call returns 0 on success and a non-zero status on failure; Zunerr then gives a text that names
 * the call, the group, the element and what was wrong. The last error is kept per thread.
 *
 * Handles. Crezun writes a handle (> 0) through its first argument; every other call takes the address
 * of that handle. Handles are never reused within a process, so a call with the handle of a closed file
 * fails cleanly instead of reaching another file.
 *
 * Index table. Getelt, Getels and Putelt take a table of up to ZUNTO_MAX_RANGES rows of three integers
 * {start, end, step}. The table ends at the first row whose three values are all 0, or after
 * ZUNTO_MAX_RANGES rows; callers pass a zero-filled table of ZUNTO_MAX_RANGES rows and fill the rows
 * they use. With a group of D dimensions and R rows:
 *   - R <= D: the rows select indexes of the first R group dimensions; the remaining dimensions take
 *     index 1. All values of the element are returned for each selected cell.
 *   - R == D + 1: the first D rows select cells, the last row selects positions (1-based) within the
 *     element's value array of each cell.
 * A range counts (end - start) / step + 1 indexes; a count of 0 selects nothing and succeeds. A start
 * below 1, a step below 1 or a negative count is refused.
 *
 * Value order: selected cells in index order with the first range's index varying fastest; each cell's
 * selected values in order before the next cell's. Numbers are 32-bit integers ("INTEGER") or 32-bit
 * floats ("REAL"); texts ("CHARACTER") are fixed-width byte slots, unwritten slots read as NULs.
 *
 * Growing groups. The last dimension of a group may be declared with size 0: it grows as cells are
 * written. Inqmxi reports the highest written index of a group's last dimension (0 before any write).
 * Reading past it is refused. Unwritten cells below it read as zeros.
 *
 * Durability. Writes become visible to other handles and processes, and durable (see
 * zun_set_durability), at Flsdef, Flsdat or Clszun; everything written between two of those calls is
 * committed as one unit, so a process that is killed part-way leaves the file as it stood at its last
 * flush. A flush writes only the values its own handle changed: two handles that write different values
 * of one element, in one process or in several, never undo each other. A flush that fails (disk full,
 * file-size limit, another process's lock) leaves the file as it stood and the handle as it was, every
 * unflushed value kept, so the same flush can be tried again once the cause is gone; Clszun flushes too
 * and keeps the handle open when that fails.
 *
 * Sharing. Several handles, in one process or in several, may have a file open at once. A call waits at
 * most a few seconds for another process's lock and otherwise fails with "the file is locked by another
 * process". A handle opened for reading never writes, creates or deletes anything of its file or beside
 * it. A writer that ended part-way through a flush leaves the file for the next handle open for writing
 * to set back to its last flushed state; meanwhile a handle that only reads waits for that as for a lock,
 * and then fails with "the file holds a flush that its writer did not finish, ...". Every read sees one
 * flushed state; zun_begin_read extends that to all reads until zun_end_read. A handle that gathers more
 * unflushed values than its memory limit (an eighth of the machine's memory and at least 256 MiB, unless
 * zun_set_memory_limit says otherwise) moves those it wrote least recently to a temporary file of its own
 * until its flush. Whenever no handle is open, the file is a single self-contained file.
 *
 * Another program. Reads take a file's pages from its memory map. Another program that writes over the
 * file in place (a copy over it empties it first) makes a call that meets what it took away or changed fail
 * with "the file is damaged, or another program wrote over it in place while it was read", not the process:
 * the first open installs a SIGBUS handler that gives such a page zeros, and hands every other SIGBUS to the
 * handler that was there before, or to the default action. A rewrite that leaves every page readable (a copy
 * that does not empty the file first, or another state of the file with the very same header) is told by
 * the file's modification time and size (a rename over its name, a link or a change of mode leaves its
 * bytes, and is no fault): the read lock of a call, or of a read span from zun_begin_read on, fails
 * its call, or zun_end_read, with the same text when the file changed while the lock was held, which only a
 * program that ignores the file's locks can do. So a read span whose reads are not all of one state ends
 * with that text. What this cannot see: a program that writes through a shared writable map of the file
 * into pages it had already written (their change leaves the times as they were), one that sets the
 * modification time back to what it was, and a single write call
 * that had been under way for more than a clock tick when the lock began. A lock's start waits, holding the
 * lock, while the file changed within the last tick or two of the coarse clock by another process, so
 * that a later write takes a later modification time also where the kernel keeps file times to a tick only.
 * Once the file is whole again, the handle reads it again, as it is then: a change of the file between two
 * calls makes the handle drop what it cached of it, also when the new header holds the old counts.
 */

#ifdef __cplusplus
extern "C" {
#endif

#define ZUNTO_NAME_MAX 16     /* longest name of a group, cell, element or attribute */
#define ZUNTO_NAME_BUF 17     /* a name slot: ZUNTO_NAME_MAX characters and a NUL */
#define ZUNTO_MAX_RANGES 5    /* rows of an index table, and most dimensions of a group or element */
#define ZUNTO_TEXT_BUF 17     /* type, quantity and unit texts of Inqelm, attribute name of Inqfia */
#define ZUNTO_DESC_BUF 65     /* description text of Inqelm */
#define ZUNTO_ERROR_BUF 1024  /* the last error text, NUL included */

/* Opens a file. mode 'r': read only, never writing anything; 'u': read and write; 'c': read and write, creating an empty
 * container when nothing exists at the path (an existing file is never truncated). The definition
 * file must be the data file; coding is ignored. */
int Crezun(int *handle, const char *data_file, const char *def_file, char coding, char mode);
int Clszun(int *handle);
/* Both commit what was written since the last flush. */
int Flsdef(int *handle);
int Flsdat(int *handle);

/* Group inquiry: cell name (ZUNTO_NAME_BUF), dimension count in/out (in: room in dims and order; out:
 * the group's dimension count), dimension sizes (0 for a growing dimension) and the order 1..n. */
int Inqgrp(int *handle, const char *group, char *cell, int *ndim, int *dims, int *order);
/* Element inquiry: type "INTEGER", "REAL" or "CHARACTER" (ZUNTO_TEXT_BUF), byte size of one value (a
 * text's width), quantity and unit (ZUNTO_TEXT_BUF), description (ZUNTO_DESC_BUF), own dimension count
 * in/out as for Inqgrp, own dimension sizes. */
int Inqelm(int *handle, const char *element, char *type, int *nbytes, char *quantity, char *unit,
           char *description, int *ndim, int *dims);
/* Element names of a cell into slots of ZUNTO_NAME_BUF characters. count in: the slots available;
 * out: the number of names the cell holds (only the first "in" of them are written). */
int Inqcel3(int *handle, const char *cell, int *count, char *names);
/* Group iteration in definition order: name and cell name of the first or next group, each
 * ZUNTO_NAME_BUF. Inqnxt fails after the last group. */
int Inqfst(int *handle, char *group, char *cell);
int Inqnxt(int *handle, char *group, char *cell);
/* Name (ZUNTO_TEXT_BUF) and value of a group's first integer attribute. */
int Inqfia(int *handle, const char *group, char *attribute, int *value);
/* Highest written index of the group's last dimension. */
int Inqmxi(int *handle, const char *group, int *max_index);

/* Reads the selected values into buffer. buffer_size in: the buffer's size in bytes, reads stop there;
 * out: the bytes delivered. order is the user order {1, 2, 3, 4, 5}; only that order is supported. */
int Getelt(int *handle, const char *group, const char *element, const int *index_table, const int *order,
           int *buffer_size, void *buffer);
/* Getelt for text elements. */
int Getels(int *handle, const char *group, const char *element, const int *index_table, const int *order,
           int *buffer_size, char *buffer);
/* Writes the selected values from buffer, which must hold every value the index table selects. */
int Putelt(int *handle, const char *group, const char *element, const int *index_table, const int *order,
           const void *buffer);

int Getiat(int *handle, const char *group, const char *attribute, int *value);
/* Writes an integer attribute, creating it when the group lacks it. */
int Putiat(int *handle, const char *group, const char *attribute, const int *value);

/* The last error text of this thread into text (ZUNTO_ERROR_BUF); flag must be 0. */
int Zunerr(int flag, char *text);

/* Creating containers. These are this library's own calls, used by the installation builder, the
 * stand-in simulators and tests. The definition calls take effect with the next flush, like writes. */

/* Creates a new, empty container at path and opens it for writing; fails when anything exists there,
 * also when another process creates the same path at the same moment. */
int zun_create(int *handle, const char *path);
/* How flushes of a file are made durable; the setting is stored in the file. ZUNTO_DURABLE (the
 * default): a flushed state survives a killed process and a power loss. ZUNTO_PROCESS_SAFE: it survives
 * a killed process, but a power loss may lose or damage it; for files that can be made again, such as
 * simulation output, which is written in many small flushes. */
#define ZUNTO_PROCESS_SAFE 0
#define ZUNTO_DURABLE 1
int zun_set_durability(int *handle, int level);
/* How many bytes of unflushed values the handle keeps in memory before it moves them to its temporary
 * file (0 moves them at every write). */
int zun_set_memory_limit(int *handle, long long bytes);
/* Drops everything the handle wrote or defined since its last flush: the file keeps its last flushed
 * state, and the handle reads that state from then on. For a writer that fails part-way through changes
 * that must reach the file together or not at all. */
int zun_discard(int *handle);
/* From zun_begin_read until the matching zun_end_read, every read of the handle sees the file as it
 * stood at the first of them. Meanwhile other processes' flushes wait, so keep the span short; the handle
 * cannot flush until it ends. The calls nest. */
int zun_begin_read(int *handle);
int zun_end_read(int *handle);
/* For reads of one state of the file that go in several spans, letting other processes flush between
 * two: zun_read_mark gives a mark of the changes of the file that the handle's reads have met, which moves
 * whenever a read lock of the handle finds the file changed since the handle's previous lock (another
 * handle's or process's flush, or another program's write) or changed while it was held.
 * zun_check_read_mark fails with "the file is damaged, or another program wrote over it in place while it
 * was read" when the mark is no longer the one given: taken when the first span ended and checked when the
 * last one did, it tells whether the spans all read one state, as far as the modification time and size tell
 * (see "Another program" above). */
int zun_read_mark(int *handle, long long *mark);
int zun_check_read_mark(int *handle, long long mark);
/* Defines an element. type is "INTEGER", "REAL" (nbytes must be 4) or "CHARACTER" (nbytes is the text
 * width). ndim (1..ZUNTO_MAX_RANGES) own dimensions of sizes >= 1. Texts may be NULL. */
int zun_define_element(int *handle, const char *name, const char *type, int nbytes, const char *quantity,
                       const char *unit, const char *description, int ndim, const int *dims);
/* Defines a cell holding count elements, names in slots of ZUNTO_NAME_BUF characters. */
int zun_define_cell(int *handle, const char *name, int count, const char *elements);
/* Defines a group of ndim (1..ZUNTO_MAX_RANGES) dimensions; only the last size may be 0 (growing). */
int zun_define_group(int *handle, const char *name, const char *cell, int ndim, const int *dims);

#ifdef __cplusplus
}
#endif

#endif

// The claim a model lays on its case while one of its simulators works on it, so that no other model, in
// this process or another, runs a simulator on the same case or saves it meanwhile: the second run would
// replace the output file under the first, and the first run's results would be lost. Beside it, the hold
// every model lays on the case it has open, so that no other model makes a new case over it, and the
// file the model read its case from, so that a model whose case another one replaced does not save into
// a file that is no longer the case.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// The claim is an open-file-description lock on one byte far past anything the file holds: it stands
// apart from the container library's locks and from the turn saves take, two models of one process
// exclude each other with it as two processes do, and it goes when its holder lets it go or when every
// descriptor of its open file description is closed, so a killed process leaves none behind. A simulator
// is given a copy of the descriptor, so that a simulator that outlives the process that started it still
// holds the claim while it writes.
//
// The descriptor stays open until the case changes or the object goes, and letting the claim go only
// unlocks. Closing a descriptor of a file would drop the record locks the container library holds on
// that file in this process: the descriptor, and any other this object opens, is parked instead while
// the library has the file open (container/internal/file_descriptors.h), the claim and the hold let go
// first.
//
// A process forked from the one that opened the descriptor holds a copy of it, of the same open file
// description, and so of the same locks: an unlock there would take the claim and the hold from the
// process that laid them. So the object keeps which process opened its descriptor. In any other, it
// lays, lets go and asks nothing through the copy: whatever would use it or let it go closes the copy
// instead (the description stays open in the process that opened it, and keeps its locks there), and
// what follows opens a descriptor of this process's own.
class flumo_run_lock {
public:
    flumo_run_lock() = default;
    ~flumo_run_lock();
    flumo_run_lock(const flumo_run_lock&) = delete;
    flumo_run_lock& operator=(const flumo_run_lock&) = delete;

    // Lays the claim on the case file at the path. False when another holder has it. True when it is
    // laid or already held, and also when it cannot be laid at all (a file this process cannot open for
    // writing, a file system without such locks): the run that follows reports those files itself.
    bool acquire(const std::string& path);
    // Lets the claim go and keeps the descriptor; does nothing when no claim is held. A descriptor that
    // another process opened is closed instead, its claim left to that process.
    void release() noexcept;
    // Lets the claim and the hold go, closes the descriptor and forgets the file read from, when the model
    // leaves its case.
    void close() noexcept;
    // A holder other than this object claims the case file at the path. A file that is not there or
    // cannot be opened is not claimed.
    bool taken_elsewhere(const std::string& path) const;
    // The descriptor that holds the claim, -1 while this process holds none.
    int claim_descriptor() const { return held && !inherited() ? fd : -1; }
    // Points the descriptor at the file at the path, opening it anew when it is another file (a new case
    // replaced the old one, say); a claim or hold laid on the old file goes. False when the file cannot be
    // opened. Questions about the file then go through the descriptor that stays open.
    bool watch(const std::string& path);

    // Lays the hold on the case file at the path, which the model has just read its case from, and keeps
    // which file that is. The hold is shared: every model that has the case open lays one. Without a
    // file to open or such locks, nothing is held and the file is not known.
    void hold(const std::string& path);
    // Lays the hold again, when it is not laid (the model closed its case and now uses it again), on the
    // file the model read its case from. False, and nothing held, when the path no longer names that file
    // (see still_read_from).
    bool hold_again(const std::string& path);
    // Lets the hold go, when the model closes its case; the file it read stays known. A descriptor that
    // another process opened is closed instead, its hold left to that process.
    void let_go() noexcept;
    // A holder other than this object has the case file at the path open.
    bool held_elsewhere(const std::string& path) const;
    // False when the file at the path is no longer the one the model read its case from (another model
    // made a new case there or upgraded it, or the file was removed); true also when that is not known.
    bool still_read_from(const std::string& path) const;
    // Whether the model read its case from the file of that device and inode number; false when the file it
    // read is not known.
    bool read_from_file(std::uint64_t device, std::uint64_t inode) const
    {
        return read_from_known && device == read_from_device && inode == read_from_inode;
    }

private:
    // Lets the claim and the hold go and closes the descriptor; the file read from stays known.
    void drop_descriptor() noexcept;
    // The descriptor is a copy that this process got by forking from the process that opened it.
    bool inherited() const noexcept;
    // Closes such a copy and forgets the claim and the hold laid through it, without unlocking them.
    void forget_inherited() noexcept;
    // Whether another open file description than fd holds a lock on the byte at the path's file.
    bool locked_elsewhere(const std::string& path, std::int64_t byte) const;

    int fd = -1;        // on the case file, for reading and writing when allowed
    pid_t opener = 0;   // the process that opened fd, and laid the claim and the hold through it
    bool held = false;  // the claim is laid through fd
    bool holding = false; // the hold is laid through fd
    bool read_from_known = false; // the two numbers below name the file the case was read from
    std::uint64_t read_from_device = 0;
    std::uint64_t read_from_inode = 0;
};

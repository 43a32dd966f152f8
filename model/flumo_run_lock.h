// The claim a model lays on its case while one of its simulators works on it, so that no other model, in
// this process or another, runs a simulator on the same case or saves it meanwhile: the second run would
// replace the output file under the first, and the first run's results would be lost.
#pragma once

#include <string>

// The claim is an open-file-description lock on one byte far past anything the file holds: it stands
// apart from the container library's locks and from the turn saves take, two models of one process
// exclude each other with it as two processes do, and it goes when its holder lets it go or when every
// descriptor of its open file description is closed, so a killed process leaves none behind. A simulator
// is given a copy of the descriptor, so that a simulator that outlives the process that started it still
// holds the claim while it writes.
//
// The descriptor stays open until the case changes or the object goes, and letting the claim go only
// unlocks: closing a descriptor of a file would drop the record locks the container library holds on
// that file in this process.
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
    // Lets the claim go and keeps the descriptor; does nothing when no claim is held.
    void release() noexcept;
    // Lets the claim go and closes the descriptor, when the model leaves its case.
    void close() noexcept;
    // A holder other than this object claims the case file at the path. A file that is not there or
    // cannot be opened is not claimed.
    bool taken_elsewhere(const std::string& path) const;
    // The descriptor that holds the claim, -1 while no claim is held.
    int claim_descriptor() const { return held ? fd : -1; }
    // Points the descriptor at the file at the path, opening it anew when it is another file (a new case
    // replaced the old one, say); a claim held on the old file goes. False when the file cannot be
    // opened. Questions about the file then go through the descriptor that stays open.
    bool watch(const std::string& path);

private:

    int fd = -1;        // on the case file, for reading and writing when allowed
    bool held = false;  // the claim is laid through fd
};

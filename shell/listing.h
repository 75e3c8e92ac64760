// Work files written by dir listings, and reading names back from them.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace shell {

// What happened to a listing that a step asked for.
enum class ListingOutcome {
    kRead,        // its work file was read
    kStuck,       // an old copy of its work file could not be deleted, so no command made it
    kUnreadable,  // its work file does not open
    kStopped,     // the scan stopped (then, or before): nothing of it is read
};

// A work file as read back: its names, one per listing line. Each listing
// stands on its own: one that could not be read costs its own names, and
// nothing of another's.
struct Listing {
    ListingOutcome outcome = ListingOutcome::kUnreadable;
    bool not_empty = false;  // the file holds at least one byte
    std::vector<std::string> names;

    bool read() const { return outcome == ListingOutcome::kRead; }
};

// The names of a listing that `cmd /u` wrote: UTF-16LE, one name per line,
// lines ended by CR LF. A lone CR or LF is part of the name it is in. Empty
// lines are skipped. Names come back in UTF-8, exactly as listed.
std::vector<std::string> split_listing(const std::string& bytes);

// What a drive's scan knows of its work files, in the current folder: which
// ones queued commands are to write, which to delete once they have, which
// stuck, which are known gone, and which it made at all.
class WorkFiles {
  public:
    // Deletes a work file now; false when it is still there afterwards. A
    // file deleted once is not deleted again until a command writes it.
    bool delete_now(const std::string& work_file);

    // Deletes a work file, or, when a queued command is to write it, once
    // the queue has run.
    bool delete_file(const std::string& work_file);

    // Before a listing is queued: deletes the old copy. When it stays, the
    // file is stuck (no command writes it, and it is never read as a new
    // listing): false.
    bool clear_for_listing(const std::string& work_file);

    // A queued command is to write the file.
    void will_write(const std::string& work_file);

    bool pending(const std::string& work_file) const { return pending_.count(work_file) != 0; }
    bool stuck(const std::string& work_file) const { return stuck_.count(work_file) != 0; }

    // The queued commands have run: their files are written, and those that
    // waited for them are deleted.
    void commands_ran();

    // Deletes every file a command was to write (a stopped scan's, whose
    // start may have left any of them).
    void delete_made();

    // Forgets which files are gone: a start that was cut short may have left
    // any of them.
    void forget_gone() { known_gone_.clear(); }

    // Reads a work file whole (its commands have run): read, stuck or
    // unreadable.
    Listing read(const std::string& work_file) const;

    // The line for a listing that cannot be read: stuck, or it does not open.
    std::string unread_line(const std::string& work_file) const;

  private:
    std::set<std::string> pending_;               // queued commands are to write them
    std::vector<std::string> deleted_after_run_;  // to delete once those have run
    std::set<std::string> stuck_;                 // an old copy could not be deleted before their listing
    std::set<std::string> known_gone_;            // deleted by us, and not written since
    std::set<std::string> made_;                  // every one a queued command was to write
};

}  // namespace shell

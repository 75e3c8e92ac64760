// Work files written by dir listings, and reading names back from them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/drive_scan.h"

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

// Deletes a work file; false when it is still there afterwards. One that a
// queued command has yet to write is deleted once the queue has run. A file
// deleted once in a drive's scan is not deleted again until a command writes
// it; a new scan knows of no file as gone, and really looks.
bool delete_work_file(DriveScan& scan, const std::string& work_file);

// Queues a dir command that writes work_file, after deleting any old copy of
// the file. When the old copy stays, the command is not queued, and the
// listing will not open: old content is never read as a new listing. Once the
// scan has stopped, nothing is queued.
void queue_listing(DriveScan& scan, const std::string& command, const std::string& work_file);

// Called once the queued commands have run: their work files are written,
// and the deletions that waited for them are done.
void commands_ran(DriveScan& scan);

// Deletes every work file a command of the scan was to write (a stopped
// scan's, whose start may have left any of them).
void delete_made_work_files(DriveScan& scan);

// The line for a listing that cannot be read: its old copy could not be
// deleted, so no command made it, or the file does not open.
std::string unread_listing_line(const DriveScan& scan, const std::string& work_file);

// The names of a listing that `cmd /u` wrote: UTF-16LE, one name per line,
// lines ended by CR LF. A lone CR or LF is part of the name it is in. Empty
// lines are skipped. Names come back in UTF-8, exactly as listed.
std::vector<std::string> split_listing(const std::string& bytes);

// Reads a work file whole and closes it again, after running the queued
// commands if one of them writes it, or if it could not be made (so that
// what was queued before it has run all the same). When it cannot be
// opened, says so unless quiet. Once the scan has stopped (then, or before), it reads nothing
// and says nothing.
Listing open_listing(DriveScan& scan, const std::string& work_file, bool quiet = false);

// The listing cycle over a work file of a queued dir command: calls handle
// for each name, then deletes the file.
void for_each_name(DriveScan& scan, const std::string& work_file,
                   const std::function<void(const std::string&)>& handle);

// Reads every name of a work file, leaving the file in place.
std::vector<std::string> read_all_names(DriveScan& scan, const std::string& work_file, bool quiet = false);

}  // namespace shell

// One drive's scan: what the program holds while it scans one drive. The
// scan of a drive makes one and hands it to each step; the next drive gets a
// new one, so nothing of a drive is carried over or reset by hand. The run's
// own state (the streams of the account) is no part of it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/interpreter.h"
#include "shell/command.h"
#include "shell/door.h"
#include "shell/fingerprint.h"
#include "shell/listing.h"
#include "shell/output.h"

namespace shell {

// Why a drive's scan stopped before its end; the rest of the drive is then
// skipped.
enum class Stop {
    kNone,           // it has not: the scan goes on
    kStartEnded,     // a start ran past its time limit, and was ended
    kStartNotEnded,  // a start ran past its time limit and could not be ended: it may still act
    kDriveGone,      // after a start the drive was gone, or another volume was in it
};

// One drive's scan, made of three parts with one job each: the queue of
// commands, the work files, and the lines held behind the queue. A step
// queues commands and listings, reads listings, removes entries and says
// lines; the scan decides when cmd.exe starts: when a result is needed (a
// listing to read, a removal to weigh) and at its end.
class DriveScan {
  public:
    explicit DriveScan(const std::string& root_path) : root_(root_path), door_(root_path) {}
    // Only deletes the work files of a scan that stopped; never starts a
    // program, whichever way the scan is left.
    ~DriveScan();
    DriveScan(const DriveScan&) = delete;
    DriveScan& operator=(const DriveScan&) = delete;

    // The scan's one end: what is still queued runs and every held line is
    // written. Called once, on every path out; later calls do nothing.
    void finish();

    // Runs the steps, then finish(), whichever way they are left: when a step
    // throws, the end comes first, and the exception goes on.
    template <typename Steps>
    void run(Steps&& steps) {
        try {
            steps();
        } catch (...) {
            finish();
            throw;
        }
        finish();
    }

    const std::string& root() const { return root_; }  // "E:\"
    char letter() const { return root_.empty() ? '\0' : root_[0]; }

    // The drive as it was before its scan, where looked at: another volume
    // put in its place later has another serial number.
    const platform::Volume& volume() const { return volume_; }
    void note_volume(const platform::Volume& volume) { volume_ = volume; }

    // Queues one command line; it runs, in order, before the next result is
    // read. A command begins with its command word, never with a quote. Once
    // the scan has stopped, nothing is queued: returns false.
    bool queue_command(const std::string& command);

    // UTF-16 units left in the start the next queued command would join: a
    // command longer than that, with its join, begins a start of its own.
    size_t room_in_last_start() const { return queue_.room_in_last_start(); }

    // Queues a dir command that writes work_file, after deleting any old copy
    // of the file. When the old copy stays, the command is not queued, and
    // the listing will be stuck: old content is never read as a new listing.
    void queue_listing(const std::string& command, const std::string& work_file);

    // Reads a work file whole, after running the queue if a queued command
    // writes it, or if it is stuck (so that what was queued before it has run
    // all the same). A listing that cannot be read says so, unless quiet.
    // Once the scan has stopped (then, or before), it reads and says nothing.
    Listing read_listing(const std::string& work_file, bool quiet = false);

    // The line for a listing that cannot be read: stuck, or it does not open.
    std::string unread_listing_line(const std::string& work_file) const { return work_files_.unread_line(work_file); }

    // The listing cycle: handle for each name of a listing that was read,
    // then the work file is deleted.
    void for_each_name(const std::string& work_file, const std::function<void(const std::string&)>& handle);

    // Deletes a work file; false when it is still there afterwards. One that
    // a queued command has yet to write is deleted once the queue has run.
    bool delete_work_file(const std::string& work_file);

    // Queues "del <switches> "<path>"" and its report: whether the file is
    // gone, looked at once the del has run. path must be a checked name
    // (names.h).
    void remove_entry(const char* switches, const std::string& path);

    // The paths whose removal a look confirmed in this scan.
    const std::set<std::string>& removed() const { return removed_; }

    // What each file queued for deletion was, read before its del: the
    // worm's own programs, to be known again on the computer after the scans.
    const std::vector<Fingerprint>& condemned() const { return condemned_; }

    // A line of the scan: written at once, or held back behind the lines
    // held so far.
    void say(const std::string& line);

    // The most lines of one source (a listing, a folder's entries left for
    // the user, the files one file on the drive names): a file on the drive
    // decides how many there are, not how long the account gets.
    static constexpr size_t kLinesPerSource = 100;

    // Counts a line of that source: true while it is within
    // kLinesPerSource; the first one past says once too_many (formatted with
    // the source and the count), and the rest are dropped.
    bool may_say_for(const std::string& source, const char* too_many);

    // Holds back a line that can only be made once the commands queued so far
    // have run (a removal report); line is called then.
    void say_later(std::function<std::string()> line);

    // Runs every queued command, then deletes the work files waiting for them
    // and writes the held lines. After each start the drive is looked at: one
    // that went away or was changed stops the scan; so does a start past its
    // time limit. The starts after it do not run, and from then on nothing
    // more is queued and no listing is read. A start that could not be made
    // says so, with the system's error code, and the next one runs. The one
    // place where the scan's commands run.
    void run_queue();

    // True once the scan has stopped: nothing more is queued, no listing is
    // read, and the steps after it are skipped.
    bool stopped() const { return stop_ != Stop::kNone; }
    Stop stop_reason() const { return stop_; }

    // Stops the scan for that reason: says the drive's one line (behind the
    // lines held so far), and forgets which work files are gone and which
    // removals were seen, as the start may have left anything.
    void stop(Stop why);

    // True when the drive is still the one the scan began on: its root can be
    // read, and its serial number is the one noted before the scan (where one
    // was).
    bool same_drive() const;

    // The one door for looks at files that something on the drive names; it
    // keeps the verdicts on folders for the drive's scan.
    Door& door() { return door_; }

  private:
    // Makes the held lines, looks at the drive, and writes them. Each removal
    // line looks at its file first, and only then is the drive checked: when
    // it went away or was changed, the scan stops and no line tells of a look
    // that its going could have made.
    void write_held_lines();
    std::string removal_line(const std::string& path);
    // Keeps what a file about to be deleted is, read through the door.
    void keep_fingerprint(const std::string& path);
    std::string stop_line() const;

    std::string root_;
    platform::Volume volume_;
    CommandQueue queue_;
    WorkFiles work_files_;
    HeldLines held_;
    std::set<std::string> removed_;
    std::vector<Fingerprint> condemned_;
    std::map<std::string, size_t> lines_said_;  // per source
    Door door_;
    Stop stop_ = Stop::kNone;
    bool finished_ = false;
};

// How a start's ending stops the scan: kNone when it ended by itself or could
// not be started (then nothing ran, and the reports say what is there).
Stop stop_after(const platform::Ending& ending);

}  // namespace shell

#include "shell/drive_scan.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "text/messages.h"

namespace shell {

DriveScan::~DriveScan() {
    // A scan that stopped may have left any of the files its commands were to
    // write; those that a start which could not be ended still holds stay,
    // and the next drive's scan says so.
    if (stopped()) work_files_.delete_made();
}

void DriveScan::finish() {
    if (finished_) return;
    finished_ = true;
    run_queue();
    if (stopped()) work_files_.delete_made();
}

bool DriveScan::queue_command(const std::string& command) {
    if (stopped()) return false;
    queue_.add(command);
    return true;
}

void DriveScan::queue_listing(const std::string& command, const std::string& work_file) {
    if (work_files_.pending(work_file)) run_queue();  // its last listing is still to be made
    if (!work_files_.clear_for_listing(work_file)) return;
    if (!queue_command(command)) return;
    work_files_.will_write(work_file);
}

Listing DriveScan::read_listing(const std::string& work_file, bool quiet) {
    if (work_files_.stuck(work_file) || work_files_.pending(work_file)) run_queue();
    Listing listing;
    // The rest of the drive is skipped; the stop has been said.
    if (stopped()) {
        listing.outcome = ListingOutcome::kStopped;
        return listing;
    }
    listing = work_files_.read(work_file);
    if (!listing.read() && !quiet) say(work_files_.unread_line(work_file));
    return listing;
}

void DriveScan::for_each_name(const std::string& work_file, const std::function<void(const std::string&)>& handle) {
    const Listing listing = read_listing(work_file);
    if (!listing.read()) return;
    for (const std::string& name : listing.names) handle(name);
    delete_work_file(work_file);
}

bool DriveScan::delete_work_file(const std::string& work_file) { return work_files_.delete_file(work_file); }

void DriveScan::remove_entry(const char* switches, const std::string& path) {
    if (!stopped()) keep_fingerprint(path);
    if (!queue_command(format("del %s \"%s\"", switches, path.c_str()))) return;
    // del reports nothing we can rely on; once it has run, look whether the
    // file is really gone.
    say_later([this, path] { return removal_line(path); });
}

void DriveScan::keep_fingerprint(const std::string& path) {
    if (cannot_keep(condemned_, path)) return;
    const std::optional<StickPath> checked = door_.check(path);
    if (!checked) return;
    const Opened opened = door_.open(*checked);
    Fingerprint print;
    if (opened.on_drive && take_fingerprint(opened.entry, path, print)) condemned_.push_back(print);
}

std::string DriveScan::removal_line(const std::string& path) {
    // On a drive that went away every look says "not found": nothing is known.
    if (stop_ == Stop::kDriveGone) return format(text::kRemovalUnknown, path.c_str());
    switch (platform::look_for_entry(path)) {
        case platform::Presence::kAbsent:
            removed_.insert(path);
            return format(text::kRemoved, path.c_str());
        case platform::Presence::kPresent: return format(text::kNotRemoved, path.c_str());
        case platform::Presence::kUnknown: break;
    }
    return format(text::kRemovalUnknown, path.c_str());
}

void DriveScan::say(const std::string& line) {
    if (held_.empty()) {
        shell::say(line);
    } else {
        held_.hold([line] { return line; });
    }
}

bool DriveScan::may_say_for(const std::string& source, const char* too_many) {
    const size_t said = ++lines_said_[source];
    if (said <= kLinesPerSource) return true;
    if (said == kLinesPerSource + 1) say(format(too_many, source.c_str(), kLinesPerSource));
    return false;
}

void DriveScan::say_later(std::function<std::string()> line) { held_.hold(std::move(line)); }

void DriveScan::run_queue() {
    for (const Start& start : queue_.take()) {
        const platform::Ending ending = run_start(start.commands);
        // A drive that went away or was changed says nothing of what the
        // start did: that comes first, whatever its ending.
        const Stop why = same_drive() ? stop_after(ending) : Stop::kDriveGone;
        if (why != Stop::kNone) {
            stop(why);
            break;
        }
        // Nothing of it ran; the reports after it say what is there.
        if (ending.how == platform::Ending::kNotStarted) say(format(text::kInterpreterNotStarted, ending.error));
    }
    work_files_.commands_ran();
    write_held_lines();
}

void DriveScan::write_held_lines() {
    std::vector<std::string> lines = held_.make();
    // Every look is made before the drive is checked: a drive that went away
    // during the looks answers each one "absent". Then each line is made
    // again, knowing so, and the stop's line follows them.
    if (!lines.empty() && !stopped() && !same_drive()) {
        stop(Stop::kDriveGone);
        lines = held_.make();
    }
    held_.clear();
    for (const std::string& line : lines) shell::say(line);
}

std::string DriveScan::stop_line() const {
    const char* root = root_.c_str();
    switch (stop_) {
        case Stop::kStartEnded: return format(text::kInterpreterStopped, platform::kTimeLimitSeconds, root);
        case Stop::kStartNotEnded: return format(text::kInterpreterNotStopped, platform::kTimeLimitSeconds, root);
        case Stop::kDriveGone: return format(text::kDriveGone, root);
        case Stop::kNone: break;
    }
    return std::string();
}

void DriveScan::stop(Stop why) {
    stop_ = why;
    work_files_.forget_gone();
    removed_.clear();  // those looks may have been made of a drive that went away
    say(stop_line());
}

bool DriveScan::same_drive() const {
    const platform::Volume now = platform::look_at_volume(root_[0]);
    if (!now.readable) return false;
    // A number noted before that cannot be read now counts as another volume.
    return !volume_.has_serial || (now.has_serial && now.serial == volume_.serial);
}

Stop stop_after(const platform::Ending& ending) {
    switch (ending.how) {
        case platform::Ending::kStopped: return Stop::kStartEnded;
        case platform::Ending::kNotStopped: return Stop::kStartNotEnded;
        case platform::Ending::kEnded:
        case platform::Ending::kNotStarted: break;
    }
    return Stop::kNone;
}

}  // namespace shell

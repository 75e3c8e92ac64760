// The worm found on a drive, byte for byte: the files its root shortcuts
// start as code and the files the scan deleted, each kept as a fingerprint
// (shell/fingerprint.h) read before any of them is deleted. The run compares
// the computer's logon entries with them (scan/logon.h).
#pragma once

#include <string>
#include <vector>

#include "scan/steps.h"
#include "shell/drive_scan.h"
#include "shell/fingerprint.h"

namespace scan {

// True when a started file is run as code by its shortcut, by the one table
// of readers/command_line.h: a file in a code position, or a file opened (the
// shortcut's target, "start "" X") that is a program or script by its ending
// or its first bytes ("MZ"). `head` is the file's first bytes.
bool started_as_code(const Launcher& shortcut, const Started& file, const std::string& head);

// Adds the fingerprints of the files step 5 found started as code to prints.
// Called before the repair, which may delete them.
void keep_started_code(shell::DriveScan& scan, const RemainingReport& remaining,
                       std::vector<shell::Fingerprint>& prints);

// The drive's worm files: prints, and the files queued for deletion whose
// removal a look confirmed, at most shell::kFingerprintsPerDrive.
std::vector<shell::Fingerprint> worm_files(const shell::DriveScan& scan, std::vector<shell::Fingerprint> prints);

}  // namespace scan

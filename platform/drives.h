// Drives of the machine: the drive list, a drive's type and the Windows directory.
#pragma once

#include <string>

namespace platform {

// Drive type codes as GetDriveTypeA returns them.
enum : unsigned {
    kDriveUnknown = 0,
    kDriveNoRootDir = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCdrom = 5,
    kDriveRamdisk = 6,
};

// GetLogicalDriveStringsA: fills buffer with 4-byte entries ("E:\" and a zero),
// ended by one more zero. Returns the bytes used without the final zero, 0 on failure.
int get_logical_drive_strings(int size, char* buffer);

// GetDriveTypeA for a root such as "E:\".
unsigned get_drive_type(const char* root);

// GetWindowsDirectoryA, e.g. "C:\WINDOWS"; empty on failure.
std::string get_windows_directory();

// GetSystemDirectoryA, e.g. "C:\WINDOWS\system32"; empty on failure.
std::string get_system_directory();

// QueryDosDeviceA for a drive letter: what the letter stands for, e.g.
// "\Device\HarddiskVolume2", or "\??\C:\some\folder" for a SUBST drive.
// Empty on failure.
std::string query_dos_device(char letter);

// What a look at a drive's root finds: whether the root can be read (a
// medium is in the drive and answers), with list_root whether its entries can
// be listed (FindFirstFileW on "E:\*" answers with an entry or with "no such
// file"; without it, listable stays false), and the volume's serial number
// where the system gives one (GetVolumeInformationW). Another volume put in
// the same drive has another serial number.
struct Volume {
    bool readable = false;
    bool listable = false;
    bool has_serial = false;
    unsigned long serial = 0;
};
Volume look_at_volume(char letter, bool list_root = false);

// Has the system fail a look at a drive without its medium at once, with no
// box that asks for a disk, in this process and in the interpreters it
// starts (SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)).
void fail_critical_errors_quietly();

}  // namespace platform

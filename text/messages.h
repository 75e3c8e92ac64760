// Every text the program prints, in UTF-8. Each has a Big5 (code page 950)
// form, which files and pipes get.
#pragma once

namespace text {

extern const char* const kVersion;
extern const char* const kBuildDate;

extern const char* const kBanner;            // %s version, %s build date
extern const char* const kTagline;
extern const char* const kSystemDrive;       // %s drive letter
extern const char* const kSystemNotScanned;
extern const char* const kSearching;
extern const char* const kScanFinished;
extern const char* const kNoDriveFound;
extern const char* const kUsage1;
extern const char* const kUsage2;
extern const char* const kUsage3;
extern const char* const kUsage4;

extern const char* const kScanning;          // %s drive root or folder path
extern const char* const kNoMedium;          // %s drive root

extern const char* const kStep1Heading;
extern const char* const kUnreadableAutorun;
extern const char* const kAutorunKept;       // %s path
extern const char* const kAutorunCommand;    // %s key=value
extern const char* const kAutorunMoreCommands;  // %zu commands not shown
extern const char* const kContentUnreadable;  // %s path
extern const char* const kStep2Heading;
extern const char* const kStep3Heading;
extern const char* const kStep4Heading;
extern const char* const kStep5Heading;

extern const char* const kRemoved;           // %s path
extern const char* const kNotRemoved;        // %s path
extern const char* const kRemovalUnknown;    // %s path
extern const char* const kFound;             // %s path
extern const char* const kShortcutTarget;    // %s target and arguments
extern const char* const kStartedFile;       // %s path, %s what starts it
extern const char* const kStartedFilesNotLooked;  // %zu looks made, %s drive root
extern const char* const kNotLookedAt;       // %s the name as given, %s the reason (kReason...)
extern const char* const kReasonStream;
extern const char* const kReasonUnsafeName;
extern const char* const kIdListNoPath;
extern const char* const kIconNotLooked;     // %s the icon location as given
extern const char* const kListTooLong;            // %s what was listed ("E:\*.exe", a folder), %zu lines said
extern const char* const kNamedTooMany;           // %s the file that names them, %zu files looked at
extern const char* const kLooksSpent;             // %s drive root, %zu opens made
extern const char* const kWarning1;
extern const char* const kWarning2;
extern const char* const kWarning3;

extern const char* const kNameLeftForUser;   // %s path
extern const char* const kLinkLeftForUser;   // %s path
extern const char* const kUnexaminedLeftForUser;  // %s path
extern const char* const kFolderNotListed;        // %s folder path
extern const char* const kWorkFileUnreadable;  // %s work file name
extern const char* const kWorkFileStuck;       // %s work file name
extern const char* const kWorkFileStuckInStep;  // %s work file name
extern const char* const kRootNotListed;        // %s drive root
extern const char* const kInterpreterNotStarted;  // %lu the system's error code
extern const char* const kInterpreterStopped;     // %u seconds, %s drive root
extern const char* const kInterpreterNotStopped;  // %u seconds, %s drive root
extern const char* const kDriveGone;              // %s drive root
extern const char* const kUsageRepair;
extern const char* const kRepairHeading;
extern const char* const kShownAgain;             // %s path
extern const char* const kNotShownAgain;          // %s path
extern const char* const kShownAgainUnknown;      // %s path
extern const char* const kAttribUnavailable;      // %s system folder
extern const char* const kRepairHint;
extern const char* const kLogonHeading;
extern const char* const kLogonEntry;           // %s where it is kept, %s its command line
extern const char* const kLogonStartsWorm;      // %s file, %s the stick's file, %c its drive
extern const char* const kLogonStartsRemovable; // %s file
extern const char* const kLogonStartsHidden;    // %s file
extern const char* const kLogonFileUnreadable;  // %s file
extern const char* const kLogonTooMany;         // %s key or folder, %zu entries read
extern const char* const kLogonAdvice1;
extern const char* const kLogonAdvice2;

}  // namespace text

#pragma once

// The texts the main window shows, each in one place.
namespace zk::texts {

inline constexpr const char* kAppTitle = "Zelkovane";
inline constexpr const char* kCaption = "Zelkovane 1.30";
inline constexpr const char* kVersionValue = "1.30";

// Settings: the key below "Software" and its four values.
inline constexpr const char* kSoftwareKey = "Software";
inline constexpr const char* kSettingsKey = "Zelkovane";
inline constexpr const char* kVersion = "Version";
inline constexpr const char* kMameExe = "MameExe";
inline constexpr const char* kMameVersion = "MameVersion";
inline constexpr const char* kRomsPaths = "RomsPaths";

inline constexpr const char* kWelcome =
    "Welcome to Zelkovane and thank you for using this software.";
inline constexpr const char* kNewMameVersion =
    "A new mame version has been detected. Zelkovane will now look for new roms...";
inline constexpr const char* kIncorrectMame = "Incorrect mame executable";
inline constexpr const char* kSelectMame = "Select a mame executable";
// Emulators here are executables named "mame..." without an extension: the
// chooser offers those, and every file; no extension is added to a name.
inline constexpr const char* kMameFilter = "Mame Executable (mame*)|mame*|All files (*)|*";
inline constexpr const char* kMameDefaultExt = "";
// Two lines of one box; Linux terminals and widgets break lines on LF.
inline constexpr const char* kFullScan =
    "Your mame roms directories will be fully scanned !\nDo you want to continue ?";
inline constexpr const char* kChooseGame = "Choose a game before playing it !";
inline constexpr const char* kMameCfgNotFound = "Mame.cfg not found";
inline constexpr const char* kSelectOnePath = "You must select at least one path on your HD.";

// The Repair command.
inline constexpr const char* kAuditReport = "zkreport.txt";
inline constexpr const char* kRepairQuestion = "Repair ?";
inline constexpr const char* kRomsClean = "Your roms directory is clean";
inline constexpr const char* kDeleteUnknownRoms = "Delete unknown roms";
inline constexpr const char* kDeleteUnknownFiles = "Delete unknown files";

inline constexpr const char* kDropZoneHint = "Drop zipped roms here...";
inline constexpr const char* kMergeConfirm =
    "The new roms will now be copied in the mame rom directory";
inline constexpr const char* kSrcReportFile = "srcreport.txt";  // in the work directory

// Status bar panels.
inline constexpr const char* kPanelFile = "file :";
inline constexpr const char* kPanelRom = "rom :";
inline constexpr const char* kPanelSet = "set : ";
inline constexpr const char* kPanelClone = "clone : ";
inline constexpr const char* kPanelCrc = "crc : ";

// Progress windows and the about box.
inline constexpr const char* kPleaseWait = "Please wait...";
inline constexpr const char* kAboutCaption = "About";
inline constexpr const char* kAboutTitle = "Zelkovane version 1.30 - xx/04/1999";
inline constexpr const char* kAboutSubtitle = "Mame Rom Manager";
inline constexpr const char* kAboutMailLabel = "E Mail: ";
inline constexpr const char* kAboutMail = "zelkovane@example.org";  // a mailto: link
inline constexpr const char* kAboutWebLabel = "Get new versions at: ";
inline constexpr const char* kAboutWeb = "https://example.org/zelkovane/";
inline constexpr const char* kClose = "Close";

}  // namespace zk::texts

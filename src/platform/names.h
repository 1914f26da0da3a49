// The names the installed files carry on this system. The installation
// finisher, the uninstaller and the installation rules all take them from
// here, so the Windows build keeps the names its installation has always
// used (".exe" programs, a ".lnk" shortcut, an ".ico" icon) and the Linux
// build uses the names its desktop expects.
#pragma once

#if defined(_WIN32)
#define PLAT_NAME_ASSISTANT "Quorvan Assistant.exe"
#define PLAT_NAME_FINISHER "QuorvanAssistantFinishInstall.exe"
#define PLAT_NAME_UNINSTALLER "QuorvanAssistantUninstall.exe"
#define PLAT_NAME_SHORTCUT "Quorvan Assistant.lnk"
#define PLAT_NAME_ICON "QvIcon.ico"
// The serial bridge's driver library.
#define PLAT_NAME_D2XX "ftd2xx.dll"
// The installation package makes its own Start-menu entries.
#define PLAT_FOLDER_MENU ""
#else
#define PLAT_NAME_ASSISTANT "quorvan-assistant"
#define PLAT_NAME_FINISHER "quorvan-finish-install"
#define PLAT_NAME_UNINSTALLER "quorvan-uninstall"
// A desktop entry (freedesktop.org) plays the part of the shortcut.
#define PLAT_NAME_SHORTCUT "Quorvan Assistant.desktop"
#define PLAT_NAME_ICON "QvIcon.png"
#define PLAT_NAME_D2XX "libftd2xx.so"
// The applications menu folder, where the finisher also places the desktop
// entry (and the uninstaller removes it): the platform maps this path onto
// $XDG_DATA_HOME/applications/ (or below QUORVAN_ROOT like every path).
#define PLAT_FOLDER_MENU "c:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"
#endif

// The same names as constants for code that prefers them to macros.
inline constexpr const char* plat_name_assistant = PLAT_NAME_ASSISTANT;
inline constexpr const char* plat_name_finisher = PLAT_NAME_FINISHER;
inline constexpr const char* plat_name_uninstaller = PLAT_NAME_UNINSTALLER;
inline constexpr const char* plat_name_shortcut = PLAT_NAME_SHORTCUT;
inline constexpr const char* plat_name_icon = PLAT_NAME_ICON;
inline constexpr const char* plat_folder_menu = PLAT_FOLDER_MENU;
inline constexpr const char* plat_name_d2xx = PLAT_NAME_D2XX;

// The single-instance lock of the programs that use the store: the
// system-wide named mutex (Windows), and the file beside the store that the
// running assistant holds (every system; it goes when the assistant ends).
// The uninstaller looks at both before it removes the data folder.
#define PLAT_NAME_INSTANCE_LOCK "QuorvanAssistantGlobalMutex"
#define PLAT_NAME_LOCK_FILE "Quorvan Assistant.lock"
inline constexpr const char* plat_name_instance_lock = PLAT_NAME_INSTANCE_LOCK;
inline constexpr const char* plat_name_lock_file = PLAT_NAME_LOCK_FILE;

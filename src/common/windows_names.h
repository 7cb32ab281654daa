// Names that Windows gives a meaning of its own.
#pragma once

// Whether the last component of `path` names a device on Windows: its base
// (what stands before its first dot, blanks at its end aside) is CON, PRN,
// AUX, NUL, COM1 to COM9 or LPT1 to LPT9, in any case, with any extension.
// Such a name opens the device there, never a file.
bool is_windows_device_name(const char* path);

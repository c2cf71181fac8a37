#pragma once

// Exit status of the process.
inline constexpr int kExitNormal = 0;            // a normal close, or Cancel in the error dialog
inline constexpr int kExitUnhandledError = 217;  // an error escaped the entry; the user chose OK

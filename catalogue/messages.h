#pragma once
// Every text the catalogue hands back to be shown, in one place; compared byte for byte.

namespace catalogue::msg {
inline constexpr const char* kNotEncrypted =
    "CDicomDirTreeCtrl::DecryptStream(): the action file is not encrypted.";
inline constexpr const char* kMorvaultError = "CDicomDirTreeCtrl::DecryptStream(): Error in Morvault.";
// String table 133, 135, 137 and 139; %s as noted.
inline constexpr const char* kOpenFailed = "Error: opening source file \"%s\"."; // the path
inline constexpr const char* kOutOfMemory = "Error: out of memory.";
inline constexpr const char* kReadFailed = "Error: reading open file \"%s\"."; // the path
inline constexpr const char* kComError = "COM Error: %s.";                     // code and description
inline constexpr const char* kInvalidDateTime = "Invalid DateTime";
} // namespace catalogue::msg

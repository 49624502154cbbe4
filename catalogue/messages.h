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
// Directories and folder scans; %s as noted.
inline constexpr const char* kDicomDirUnreadable = "The DICOMDIR \"%s\" cannot be read: %s."; // path, why
inline constexpr const char* kDicomDirBrokenOff =
    "The DICOMDIR \"%s\" breaks off (%s): only the records before that are listed."; // path, why
inline constexpr const char* kDicomDirMissingFiles =
    "The DICOMDIR \"%s\" lists %s files that are not on the medium.";          // path, how many
inline constexpr const char* kNothingToOpen = "\"%s\" holds no DICOM images."; // path
// Labels of catalogue entries whose attributes say nothing.
inline constexpr const char* kUnnamedPatient = "(no name)";
inline constexpr const char* kUnnamedStudy = "Study";
inline constexpr const char* kUnnamedSeries = "Series";
// Archives. None ever holds a credential.
inline constexpr const char* kArchiveRefusedCredentials =
    "The archive refused the credentials: check the user name and the password or token.";
inline constexpr const char* kArchiveForbidden =
    "The archive does not allow this account to read these studies.";
inline constexpr const char* kArchiveNotFound =
    "The archive has no such resource (HTTP 404): check its base URL.";
inline constexpr const char* kArchiveStatus = "The archive answered with HTTP status %s.";       // the status
inline constexpr const char* kArchiveTooLarge = "The archive's answer is larger than %s bytes."; // the limit
} // namespace catalogue::msg

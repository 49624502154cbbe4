#pragma once
// How the viewer proves who it is to an archive. The secret (password or token) comes from
// the environment (PIXRA_ARCHIVE_TOKEN) or from a file only its owner may read; it is never
// shown, logged or put into a message, and a file others could read is refused.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

enum class ArchiveAuthentication { None, Basic, Bearer };

struct CArchiveCredentials {
    ArchiveAuthentication kind = ArchiveAuthentication::None;
    std::string user;   // basic only
    std::string secret; // password or token
};

// "none", "basic", "bearer"; none for anything else.
std::optional<ArchiveAuthentication> ParseArchiveAuthentication(std::string_view text);
const char* ArchiveAuthenticationName(ArchiveAuthentication kind);

// The secret in `file`, its trailing line end dropped; none with `error` set when the file
// is missing, unreadable, or readable or writable by others than its owner.
std::optional<std::string> ReadSecretFile(const std::filesystem::path& file, std::string& error);
// Writes the secret to `file` readable and writable by the user alone, whatever was there.
[[nodiscard]] bool WriteSecretFile(const std::filesystem::path& file, std::string_view secret,
                                   std::string& error);

// The secret from PIXRA_ARCHIVE_TOKEN, when set and not empty.
std::optional<std::string> SecretFromEnvironment();

// The value of the Authorization header; empty for none.
std::string AuthorizationHeader(const CArchiveCredentials& credentials);

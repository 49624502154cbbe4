/*
 * Turns the authentication kind to and from its text and builds the Authorization value, with
 * basic encoding "user:secret" in base64. Secret files are checked through the descriptor that is
 * read: anything that is not a regular file owned by the effective user with no group or other
 * permission bits, or that is over 64 KiB, is refused. Writing goes through a fresh 0600 temporary
 * file beside the target, renamed over it only once written and closed.
 */
#include "catalogue/ArchiveCredentials.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three bytes give four digits; a last group of one or two bytes is padded with '='. Four bytes
// give one full group plus two digits and "==", eight characters in all.
std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // Here rest is 1 or 2.
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        // With one byte left only two digits carry bits, so the third is padding too.
        out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace

std::optional<ArchiveAuthentication> ParseArchiveAuthentication(std::string_view text) {
    if (text == "none")
        return ArchiveAuthentication::None;
    if (text == "basic")
        return ArchiveAuthentication::Basic;
    if (text == "bearer")
        return ArchiveAuthentication::Bearer;
    // Any other text, including "Basic" in another case, is not a kind.
    return std::nullopt;
}

const char* ArchiveAuthenticationName(ArchiveAuthentication kind) {
    switch (kind) {
    case ArchiveAuthentication::Basic:
        return "basic";
    case ArchiveAuthentication::Bearer:
        return "bearer";
    case ArchiveAuthentication::None:
        break;
    }
    // None falls through to "none", and so does any value outside the enum.
    return "none";
}

std::optional<std::string> ReadSecretFile(const std::filesystem::path& file, std::string& error) {
    // Opened first and checked through the descriptor, so the file checked is the file read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = "cannot read the secret file " + file.string();
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> secret;
    // A failed fstat and a file that is not regular get the same message.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "the secret file " + file.string() + " is not a file";
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_uid != ::geteuid()) {
        error =
            "the secret file " + file.string() + " may be read by others: make it yours alone (chmod 600)";
    } else if (info.st_size > 64 * 1024) {
        error = "the secret file " + file.string() + " is too large";
    } else {
        // Sized from fstat and filled by a single read; a short read shrinks the text to what
        // arrived.
        std::string text(static_cast<std::size_t>(info.st_size), '\0');
        const auto got = ::read(fd, text.data(), text.size());
        if (got < 0) {
            error = "cannot read the secret file " + file.string();
        } else {
            text.resize(static_cast<std::size_t>(got));
            // Drops any run of trailing CR and LF, so "abc\r\n" gives "abc"; a file of line ends
            // alone gives an empty secret that is still returned.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            secret = std::move(text);
        }
    }
    ::close(fd);
    return secret;
}

bool WriteSecretFile(const std::filesystem::path& file, std::string_view secret, std::string& error) {
    // A fresh file made 0600 from the start: an old one may have had wider rights.
    const auto temporary = file.string() + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL fails on an existing file, which is why a leftover temporary is unlinked first.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot write the secret file " + file.string();
        return false;
    }
    // The fchmod sets exactly 0600, whatever the umask did to the mode given to open.
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
    const bool closed = ::close(fd) == 0;
    // Any failure removes the temporary and leaves the target as it was.
    if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        error = "cannot write the secret file " + file.string();
        return false;
    }
    return true;
}

std::optional<std::string> SecretFromEnvironment() {
    const char* value = std::getenv("PIXRA_ARCHIVE_TOKEN");
    // An empty value counts as unset.
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

std::string AuthorizationHeader(const CArchiveCredentials& credentials) {
    switch (credentials.kind) {
    case ArchiveAuthentication::Basic:
        return "Basic " + Base64(credentials.user + ":" + credentials.secret);
    case ArchiveAuthentication::Bearer:
        return "Bearer " + credentials.secret;
    case ArchiveAuthentication::None:
        break;
    }
    // None gives an empty string.
    return {};
}

#include "tests/support/CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace testsupport {

bool UseCommaDecimalCLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "it_IT.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    // Built before the first look-up there: the C library remembers a locale it did not find.
    const auto folder = std::filesystem::temp_directory_path() / "pixra-test-locales";
    const auto locale = folder / "de_DE.UTF-8";
    if (!std::filesystem::exists(locale / "LC_NUMERIC")) {
        // Test programs run side by side: each builds its own copy and renames it into
        // place whole, so none reads a locale another is still writing.
        std::filesystem::create_directories(folder);
        const auto own = folder / ("de_DE.UTF-8." + std::to_string(::getpid()));
        const std::string command = "localedef -i de_DE -f UTF-8 '" + own.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1)
            return false;
        std::error_code ignored;
        std::filesystem::rename(own, locale, ignored); // fails when another copy got there first
        std::filesystem::remove_all(own, ignored);
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

} // namespace testsupport

// Test programs run side by side under ctest: settings they write (the folder last
// saved to, the last window layout) must not reach the user's, nor another test
// program's, so each process keeps them in a folder of its own.
#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace testsupport {

// Call once after the QApplication is made and before any QSettings is opened; the
// folder lives until the program ends.
inline void UsePrivateSettings() {
    QStandardPaths::setTestModeEnabled(true);
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

} // namespace testsupport

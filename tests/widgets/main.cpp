// The widget tests build real windows: they need a QApplication and the overlay's
// fonts; without a display the offscreen platform serves.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/PrivateSettings.h"

#include "display/overlay/OverlayFonts.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testsupport::UsePrivateSettings();
    QString error;
    if (!LoadOverlayFonts(&error))
        qWarning("%s", qPrintable(error));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

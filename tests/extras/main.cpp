// Widget tests need a QApplication; without a display the offscreen platform serves.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/PrivateSettings.h"

#include "display/overlay/OverlayFonts.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testsupport::UsePrivateSettings();
    testing::InitGoogleTest(&argc, argv);
    QString error;
    if (!LoadOverlayFonts(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return RUN_ALL_TESTS();
}

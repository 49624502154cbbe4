// Widget tests need a QApplication; without a display the offscreen platform serves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include "annotate/overlay/OverlayFonts.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Settings written by the tests (the folder last saved to) stay out of the user's.
    QStandardPaths::setTestModeEnabled(true);
    testing::InitGoogleTest(&argc, argv);
    QString error;
    if (!LoadOverlayFonts(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return RUN_ALL_TESTS();
}

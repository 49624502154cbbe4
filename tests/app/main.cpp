// The application tests build windows: they need a QApplication, and without a display
// the offscreen platform serves. Message boxes never show: every window under test gets
// the recording UiServices.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/PrivateSettings.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testsupport::UsePrivateSettings();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The overlay measures text, which needs a QGuiApplication (offscreen) and the
// program's fonts, loaded once for every test.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>

#include "display/overlay/OverlayFonts.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    QString error;
    if (!LoadOverlayFonts(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return RUN_ALL_TESTS();
}

// Runs the font tests on pixra-render's platform, whatever QT_QPA_PLATFORM says: its
// font database holds only the faces LoadOverlayFonts adds.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtPlugin>

#include <cstdio>

#include "display/overlay/OverlayFonts.h"
#include "tools/pixra-render/CRenderPlatform.h"

Q_IMPORT_PLUGIN(CRenderPlatformPlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", kRenderPlatform);
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    QString error;
    if (!LoadOverlayFonts(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return RUN_ALL_TESTS();
}

#include "tools/pixra-render/CRenderPlatform.h"

#include <QtGui/private/qfreetypefontdatabase_p.h>
#include <QtGui/private/qgenericunixeventdispatcher_p.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qplatformintegrationplugin.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

// FreeType faces without fontconfig. The database starts empty: LoadOverlayFonts adds
// the known files as application fonts, and a missing one fails there as everywhere.
// Hinting, antialiasing and the glyph format are Qt's defaults rather than the
// machine's font configuration (the overlay asks for no hinting): glyphs are drawn as
// the fontconfig database draws them under the usual configuration (greyscale
// antialiasing), and the same on every machine.
class CRenderFontDatabase final : public QFreeTypeFontDatabase {
public:
    void populateFontDatabase() override {}
};

// One screen of the offscreen platform's size and resolution, so that anything sized
// by the screen comes out as it does there.
class CRenderScreen final : public QPlatformScreen {
public:
    QRect geometry() const override { return QRect(0, 0, 800, 600); }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_RGB32; }
    QDpi logicalDpi() const override { return QDpi(96, 96); }
    QDpi logicalBaseDpi() const override { return QDpi(96, 96); }
};

class CRenderIntegration final : public QPlatformIntegration {
public:
    CRenderIntegration() : m_screen(new CRenderScreen) {
        // The window system takes the screen and deletes it on removal.
        QWindowSystemInterface::handleScreenAdded(m_screen);
    }
    ~CRenderIntegration() override { QWindowSystemInterface::handleScreenRemoved(m_screen); }
    CRenderIntegration(const CRenderIntegration&) = delete;
    CRenderIntegration& operator=(const CRenderIntegration&) = delete;

    QPlatformFontDatabase* fontDatabase() const override { return &m_fonts; }
    // Pixmaps here are images in memory (the raster kind), which any thread may make and
    // draw: the batch form draws the overlay's halos on its threads.
    bool hasCapability(Capability capability) const override {
        return capability == ThreadedPixmaps || QPlatformIntegration::hasCapability(capability);
    }
    // The program paints into images only; it never shows a window.
    QPlatformWindow* createPlatformWindow(QWindow*) const override { return nullptr; }
    QPlatformBackingStore* createPlatformBackingStore(QWindow*) const override { return nullptr; }
    QAbstractEventDispatcher* createEventDispatcher() const override { return createUnixEventDispatcher(); }

private:
    CRenderScreen* m_screen;
    mutable CRenderFontDatabase m_fonts;
};

} // namespace

class CRenderPlatformPlugin final : public QPlatformIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "RenderPlatform.json")
public:
    QPlatformIntegration* create(const QString& key, const QStringList&) override {
        if (key.compare(QLatin1String(kRenderPlatform), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new CRenderIntegration; // QGuiApplication owns the integration
    }
};

#include "CRenderPlatform.moc"

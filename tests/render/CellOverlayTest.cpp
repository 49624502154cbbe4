/*
 * Checks that CLayoutEngine, driven through CCellLayoutHost, draws text only inside the boxes it
 * reports as visible. The cell is rendered once without the overlay and once with it, and every
 * pixel that differs must fall within a visible box. The engine then loses its image state, and
 * the test checks that no level is chosen and that an empty cell renders black.
 */
#include <gtest/gtest.h>

#include <QRegion>

#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/OverlayFonts.h"
#include "display/render/CCellLayoutHost.h"
#include "display/render/CCellRenderer.h"
#include "tests/render/RenderFixtures.h"

namespace {

using rendertest::CStateKeeper;
using rendertest::MarkerImage;

class CellOverlay : public testing::Test {
protected:
    // The overlay fonts must load before any layout is measured. A failure stops the test and
    // shows the loader's message.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(LoadOverlayFonts(&error)) << error.toStdString();
    }
};

TEST_F(CellOverlay, DrawsTheChosenLevelsBoxesOverTheImageAndNothingElse) {
    CStateKeeper keeper;
    // The second argument to Build is passed as false here, unlike the default used by other
    // render tests.
    CImageState& state = keeper.Build(MarkerImage(64, 64, {10, 10}), false);
    const QSize cell(512, 512);
    state.FitToCell(cell.width(), cell.height());

    CCellLayoutHost host;
    host.SetImageState(&state);
    host.SetClientRect(QRect(QPoint(0, 0), cell));
    host.SetFont(OverlayFont("Verdana", 13));
    CLayoutEngine overlay(host, BuiltinLayoutText());
    // Layouts must be loaded from the text before a mode is set and a level chosen.
    overlay.LoadLayouts();
    overlay.SetOverlayMode(1, -1);
    // Needs a real level, since with -1 nothing would be drawn and the box check would prove
    // nothing.
    ASSERT_GE(overlay.CurrentLevel(), 1);

    CCellRenderer renderer;
    const QImage plain = renderer.RenderCell(&state, cell);
    renderer.SetOverlay(&overlay);
    const QImage withOverlay = renderer.RenderCell(&state, cell);

    // A glyph may reach one pixel past its box, and its halo one pixel further.
    QRegion boxes;
    for (const QRect& box : overlay.VisibleBoxRects())
        boxes += box.adjusted(-2, -2, 2, 2);
    ASSERT_FALSE(boxes.isEmpty());
    int changed = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            // Only pixels the overlay changed are checked, so the image under it does not matter.
            if (plain.pixel(x, y) == withOverlay.pixel(x, y))
                continue;
            ++changed;
            ASSERT_TRUE(boxes.contains(QPoint(x, y))) << x << "," << y;
        }
    }
    // At least 100 changed pixels, so the test fails if the overlay draws next to nothing.
    EXPECT_GT(changed, 100);

    // Without an image the engine chooses no level and the cell stays black.
    host.SetImageState(nullptr);
    // The level is chosen again, now with no image state behind the host.
    overlay.ChooseLevel();
    EXPECT_EQ(overlay.CurrentLevel(), -1);
    const QImage empty = renderer.RenderCell(nullptr, cell);
    EXPECT_EQ(empty.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(empty.pixel(506, 506), qRgb(0, 0, 0));
}

} // namespace

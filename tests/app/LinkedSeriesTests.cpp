// Linked series and reference lines on the demonstration medium's head study, driven as a
// person drives them: Ctrl+L, a click on the image, the arrow keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "authoring/media/DemoMedium.h"
#include "catalogue/MediaPaths.h"
#include "display/CPixraDoc.h"
#include "display/CSeriesImage.h"
#include "display/widgets/CPixraView.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

class LinkedSeries : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().remove(QLatin1String(CMainFrame::kLinkSeriesKey));
        authoring::MediumSummary summary;
        std::string error;
        ASSERT_TRUE(authoring::WriteDemoMedium(m_dir.Path(), CMediaKeys::BuiltIn(), summary, error)) << error;
        m_inViewer.emplace(m_dir.Path() / "VIEWER");
        CStartupOptions options;
        options.indexPath = LocateMediaIndex(std::filesystem::current_path());
        options.keys = CMediaKeys::BuiltIn();
        options.show = false;
        ASSERT_TRUE(m_app.InitInstance(options));
        m_frame = m_app.MainFrame();
        m_frame->resize(1400, 700);
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
        // The head study: two localisers, T1 axial, dual echo axial, T2 coronal.
        for (int series = 2; series <= 4; ++series) {
            const auto& entry = m_app.patients().Patients().at(0).studies.at(0).series.at(series);
            auto* window = qobject_cast<CChildFrame*>(m_app.OpenDocumentFile(entry.images.front().path));
            ASSERT_NE(window, nullptr) << series;
            window->GetDocument().WaitForLoad();
            m_windows.push_back(window);
        }
        QCoreApplication::processEvents();
    }
    void TearDown() override { QSettings().remove(QLatin1String(CMainFrame::kLinkSeriesKey)); }

    CChildFrame* T1() const { return m_windows[0]; }
    CChildFrame* DualEcho() const { return m_windows[1]; }
    CChildFrame* Coronal() const { return m_windows[2]; }

    // A click on the window's image as a hand makes it (the pointer comes first); the
    // window becomes the active one.
    void ClickImage(CChildFrame* window) {
        CPixraView* view = window->GetView(0, 0);
        const QPoint centre = view->rect().center();
        QTest::mouseMove(view, centre);
        QTest::mouseClick(view, Qt::LeftButton, {}, centre);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_frame->ActiveSeriesWindow() == window; }));
    }
    static void Press(QKeyCombination key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }
    static const CSeriesImage& Shown(CChildFrame* window) {
        return *window->GetActiveView()->GetCurrentEntry();
    }
    static double Height(CChildFrame* window) { return Shown(window).state().plane().Centre().z; }

    testsupport::CTempDir m_dir;
    std::optional<apptest::CCurrentDirectory> m_inViewer;
    CRecordingUiServices m_ui;
    CPixraApp m_app{m_ui};
    CMainFrame* m_frame = nullptr;
    std::vector<CChildFrame*> m_windows;
};

TEST_F(LinkedSeries, WhileLinkedTheParallelSeriesFollowsTheActiveOneWithinASlice) {
    ClickImage(T1());
    QAction* link = m_frame->Router().Action(CommandId::LinkSeries);
    EXPECT_FALSE(link->isChecked()) << "off at start";
    const int coronalBefore = Coronal()->GetActiveView()->imageIndex();

    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_L));
    EXPECT_TRUE(link->isChecked());
    EXPECT_TRUE(QSettings().value(QLatin1String(CMainFrame::kLinkSeriesKey)).toBool()) << "remembered";

    // The T1 slab reaches beyond the dual echo's at both ends: there nothing lies within a
    // slice and the dual echo stays where it was; elsewhere it shows its nearest slice.
    int followed = 0;
    for (int step = 0; step < 19; ++step) {
        const int indexBefore = DualEcho()->GetActiveView()->imageIndex();
        Press(QKeyCombination(Qt::Key_Right));
        ASSERT_EQ(m_frame->ActiveSeriesWindow(), T1()) << "following takes no activation";
        double nearest = 1e9;
        for (const auto& image : DualEcho()->GetDocument().images())
            nearest = std::min(nearest, std::abs(image->state().plane().Centre().z - Height(T1())));
        if (nearest <= Shown(DualEcho()).state().sliceThickness()) {
            ++followed;
            EXPECT_NEAR(std::abs(Height(T1()) - Height(DualEcho())), nearest, 1e-6) << "step " << step;
        } else {
            EXPECT_EQ(DualEcho()->GetActiveView()->imageIndex(), indexBefore) << "step " << step;
        }
    }
    EXPECT_GT(followed, 10);
    EXPECT_EQ(Coronal()->GetActiveView()->imageIndex(), coronalBefore) << "a perpendicular series stays";
    // Windows and zooms are not linked: the dual echo kept its own window.
    EXPECT_NE(Shown(DualEcho()).state().lut().centre(), Shown(T1()).state().lut().centre());

    // Off again: the dual echo no longer moves.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_L));
    EXPECT_FALSE(link->isChecked());
    const int dualEchoNow = DualEcho()->GetActiveView()->imageIndex();
    Press(QKeyCombination(Qt::Key_Home));
    EXPECT_EQ(DualEcho()->GetActiveView()->imageIndex(), dualEchoNow);
}

TEST_F(LinkedSeries, ReferenceLinesCrossTheOtherSeriesOfTheFrameWhereTheyAreNotParallel) {
    ClickImage(T1());
    for (CChildFrame* window : m_windows)
        EXPECT_FALSE(window->GetView(0, 0)->ReferenceLine().has_value()) << "none while both are off";

    m_frame->Router().Action(CommandId::ReferenceLines)->trigger();
    ASSERT_TRUE(m_frame->Router().Action(CommandId::ReferenceLines)->isChecked());
    CPixraView* coronal = Coronal()->GetView(0, 0);
    const auto first = coronal->ReferenceLine();
    ASSERT_TRUE(first.has_value()) << "the axial slice crosses the coronal image";
    EXPECT_EQ(first->y1(), first->y2()) << "an axial plane is a horizontal line on a coronal image";
    EXPECT_FALSE(DualEcho()->GetView(0, 0)->ReferenceLine().has_value()) << "parallel: no line";
    EXPECT_FALSE(T1()->GetView(0, 0)->ReferencePlane().has_value()) << "the active window draws none";

    // Browsing the axial series moves the line: up the head is up the picture.
    Press(QKeyCombination(Qt::Key_Right));
    Press(QKeyCombination(Qt::Key_Right));
    const auto moved = coronal->ReferenceLine();
    ASSERT_TRUE(moved.has_value());
    EXPECT_LT(moved->y1(), first->y1());

    // The line is drawn on the screen in the scout lines' colour.
    const QImage picture = coronal->grab().toImage();
    EXPECT_EQ(picture.pixelColor(moved->center()), QColor(255, 255, 0));

    // Activating the coronal window: the axial ones now show its plane, vertical there.
    ClickImage(Coronal());
    EXPECT_FALSE(coronal->ReferencePlane().has_value());
    const auto onAxial = T1()->GetView(0, 0)->ReferenceLine();
    ASSERT_TRUE(onAxial.has_value());
    EXPECT_EQ(onAxial->y1(), onAxial->y2()) << "a coronal plane is a horizontal line on an axial image";
}

} // namespace

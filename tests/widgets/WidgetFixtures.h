#pragma once
// A small main window for series windows under test: an MDI area, the command router
// with the series window's chain, the recording user interface and a Scout bar that is
// a plain grid of four slots.

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "app/CChildFrame.h"
#include "app/CChildFrameHost.h"
#include "commands/CCommandRouter.h"
#include "display/CMouseModeModel.h"
#include "display/CSeriesLoader.h"
#include "display/widgets/CGridSplitter.h"
#include "tests/document/SeriesFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace widgetstest {

class CTestMainWindow final : public QMainWindow, public CChildFrameHost {
public:
    CTestMainWindow();
    ~CTestMainWindow() override;

    CCommandRouter& Router() override { return *m_router; }
    UiServices& Ui() override { return ui; }
    CMouseModeModel& MouseModes() override { return m_mouseModes; }
    bool HasScoutBar() const override { return true; }
    bool IsScoutBarVisible() const override { return m_scoutVisible; }
    void SetScoutBarVisible(bool visible) override { m_scoutVisible = visible; }
    bool IsScoutBarHorizontal() const override { return true; }
    CGridSplitter* ScoutGrid() override { return m_scoutGrid; }
    void RecalcLayout() override { ++layouts; }
    bool IsAutoArrange() const override { return true; }
    void Cascade() override {}

    QMdiArea* Area() const { return m_area; }
    CChildFrame* ActiveFrame() const;
    // Opens the series of `path` (loading all of it unless `wait` is off) in a new window
    // of the given client size; null when the document does not open.
    CChildFrame* Open(const CMediaCatalogue* catalogue, const std::string& path, bool wait = true,
                      CSeriesLoaderOptions options = {}, QSize size = {400, 400});

    CRecordingUiServices ui;
    int layouts = 0;

private:
    // The mouse mode of this window's views, as the application would hold it.
    CMouseModeModel m_mouseModes;
    QMdiArea* m_area;
    CCommandRouter* m_router;
    CGridSplitter* m_scoutGrid;
    bool m_scoutVisible = false;
};

// `count` images of 16 x 16 with windows 100, 110, ...: each image distinguishable.
std::vector<documenttest::ImageSpec> Images(int count, int size = 16);

// The image numbers of the cells, row-major, -1 for an empty cell.
std::vector<int> CellIndices(const CChildFrame& frame);

// What a real mouse sends a widget: a move without a button held (dropped, as the
// toolkit drops it, by a widget that does not track the mouse), a click as press and
// release, a double click as press, release, double click and release.
void MoveTo(QWidget* widget, QPoint point);
void Click(QWidget* widget, QPoint point);
void DoubleClick(QWidget* widget, QPoint point);

// Lets the event loop run until `done` holds or the time runs out.
template <typename F> bool ProcessUntil(F done, int milliseconds = 5000);

} // namespace widgetstest

#include <QCoreApplication>
#include <QElapsedTimer>

template <typename F> bool widgetstest::ProcessUntil(F done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects deleted later go only when asked outside a running loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

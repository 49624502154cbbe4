/*
 * Builds a host window for series windows under test and small helpers that drive them.
 * CTestMainWindow owns an MDI area, a command router whose target chain comes from whichever child
 * frame is active, and a Scout grid. Open goes from a path to a shown, active CChildFrame:
 * document, queued delivery, open, optional wait, frame, sizing. Images, CellIndices and the mouse
 * helpers feed tests and read back what the frames show.
 */
#include "tests/widgets/WidgetFixtures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "app/CQueuedDelivery.h"
#include "display/CPixraDoc.h"

namespace widgetstest {

CTestMainWindow::CTestMainWindow()
    : m_area(new QMdiArea(this)), m_router(new CCommandRouter(this)),
      m_scoutGrid(new CGridSplitter(this, 1, 4, 0, 3)) {
    setCentralWidget(m_area);
    // The router asks this provider for its chain, so commands reach only the active frame's
    // targets, and none while no sub-window is active.
    m_router->SetChainProvider([this](std::vector<CCommandTarget*>& chain) {
        if (CChildFrame* frame = ActiveFrame())
            frame->AppendCommandTargets(chain);
    });
    m_scoutGrid->setGeometry(0, 0, 400, 100);
    resize(900, 700);
}

CTestMainWindow::~CTestMainWindow() {
    // The windows go before the host they report to.
    for (QMdiSubWindow* window : m_area->subWindowList())
        delete window;
}

CChildFrame* CTestMainWindow::ActiveFrame() const {
    // Null when no sub-window is active or the active one is not a CChildFrame.
    return qobject_cast<CChildFrame*>(m_area->activeSubWindow());
}

CChildFrame* CTestMainWindow::Open(const CMediaCatalogue* catalogue, const std::string& path, bool wait,
                                   CSeriesLoaderOptions options, QSize size) {
    auto document = std::make_unique<CPixraDoc>(catalogue, ui, std::move(options));
    // The delivery is declared after the document, so on the early return below it is destroyed
    // first and the document after it.
    auto delivery = std::make_unique<CQueuedDelivery>(*document);
    if (!document->OnOpenDocument(path))
        return nullptr;
    if (wait)
        document->WaitForLoad();
    // The frame takes ownership of both the document and the delivery; from here the unique
    // pointers are empty.
    auto* frame = new CChildFrame(std::move(document), *this, nullptr, std::move(delivery));
    m_area->addSubWindow(frame);
    frame->show();
    // The client area gets `size`; the frame adds its title bar and borders.
    frame->widget()->setMinimumSize(size);
    // Forcing the client's minimum size makes adjustSize grow the frame around it; the minimum is
    // then cleared so the window can still shrink later.
    frame->adjustSize();
    frame->widget()->setMinimumSize(0, 0);
    // Activation is what ActiveFrame, and therefore the router's chain, look at.
    m_area->setActiveSubWindow(frame);
    return frame;
}

std::vector<documenttest::ImageSpec> Images(int count, int size) {
    std::vector<documenttest::ImageSpec> specs;
    for (int i = 0; i < count; ++i) {
        documenttest::ImageSpec imageSpec;
        imageSpec.rows = imageSpec.columns = size;
        // The window centre is what tells the images apart: image 0 gets 100, image 2 gets 120.
        imageSpec.windowCentre = 100 + 10 * i;
        specs.push_back(imageSpec);
    }
    return specs;
}

std::vector<int> CellIndices(const CChildFrame& frame) {
    std::vector<int> indices;
    // Row-major: a 2 x 2 frame yields cells (0,0), (0,1), (1,0), (1,1) in that order.
    for (int r = 0; r < frame.rows(); ++r)
        for (int c = 0; c < frame.columns(); ++c)
            indices.push_back(frame.ImageIndexAt(r, c));
    return indices;
}

void MoveTo(QWidget* widget, QPoint point) {
    QMouseEvent move(QEvent::MouseMove, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move at once, without the event loop; neither a button nor a held
    // button is set on it.
    QApplication::sendEvent(widget, &move);
}

void Click(QWidget* widget, QPoint point) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point);
}

void DoubleClick(QWidget* widget, QPoint point) {
    // Starting with a full click reproduces the press and release that come before a real
    // double-click event.
    Click(widget, point);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point);
}

} // namespace widgetstest

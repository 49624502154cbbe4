/*
 * Shows the catalogue as a three-level tree and keeps it in step as the catalogue grows. Create
 * loads the index; BuildTree clears the rows and hands over to UpdateTree. UpdateTree walks
 * patients, studies and series in catalogue order and calls NodeAt for each position: NodeAt
 * reuses and moves the row whose key matches, or makes a new one, and rows left past the last used
 * position are deleted. Enter, Space and double clicks go through OpenNode to the document or
 * archive callback. The wheel is handled here, and expand and collapse signals open a short window
 * in which double clicks are dropped.
 */
#include "app/browser/CDicomDirTreeCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWheelEvent>

#include <map>

#include "annotate/ProgramText.h"
#include "display/UiServices.h"

namespace {

// One standard wheel notch in angleDelta units.
constexpr int kWheelNotch = 120;
const QColor kLabelBlue(0, 0, 255);

// A kind outside the three gives a null icon.
QIcon NodeIcon(CDicomDirTreeCtrl::NodeKind kind) {
    switch (kind) {
    case CDicomDirTreeCtrl::kPatientNode:
        return QIcon(QStringLiteral(":/icons/patient.svg"));
    case CDicomDirTreeCtrl::kStudyNode:
        return QIcon(QStringLiteral(":/icons/study.svg"));
    case CDicomDirTreeCtrl::kSeriesNode:
        return QIcon(QStringLiteral(":/icons/series.svg"));
    }
    return {};
}

// The walk starts at the item's parent, so an item is never inside itself; a null item is inside
// nothing.
bool IsInside(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* up = item ? item->parent() : nullptr; up; up = up->parent())
        if (up == ancestor)
            return true;
    return false;
}

// Depth first, children only: the collapsed item itself is already collapsed when this runs.
void CollapseDescendants(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        CollapseDescendants(child);
        child->setExpanded(false);
    }
}

} // namespace

CDicomDirTreeCtrl::CDicomDirTreeCtrl(UiServices& ui, QWidget* parent) : QTreeWidget(parent), m_ui(ui) {
    setObjectName(QStringLiteral("StudyBrowser"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    // OpenNode toggles the expansion itself; a default toggle on double click as well would undo
    // it.
    setExpandsOnDoubleClick(false);
    // With per-item scrolling the scroll bar's value counts rows, which wheelEvent relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The classic look: dotted connecting lines and boxes with plus and minus signs.
    if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
        classic->setParent(this);
        setStyle(classic);
    }
    connect(this, &QTreeWidget::itemCollapsed, this, &CDicomDirTreeCtrl::OnCollapsed);
    connect(this, &QTreeWidget::itemExpanded, this, &CDicomDirTreeCtrl::OnExpanded);
}

CDicomDirTreeCtrl::~CDicomDirTreeCtrl() = default;

bool CDicomDirTreeCtrl::Create(CMediaCatalogue& catalogue, const std::filesystem::path& indexPath,
                               const CMediaIndexOptions& options) {
    std::string message;
    if (!catalogue.LoadMediaIndex(indexPath, options, message)) {
        if (!message.empty())
            (void)m_ui.ShowMessage(message, MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    BuildTree(catalogue);
    return true;
}

QTreeWidgetItem* CDicomDirTreeCtrl::AddNode(QTreeWidgetItem* parent, NodeKind kind,
                                            const std::string& label) {
    // The node kind is stored as the item's type, which NodeAt and OpenNode compare against.
    auto* item = parent ? new QTreeWidgetItem(parent, kind) : new QTreeWidgetItem(this, kind);
    item->setText(0, FromProgramText(label));
    item->setIcon(0, NodeIcon(kind));
    item->setForeground(0, kLabelBlue);
    if (kind == kPatientNode) {
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        item->setFont(0, bold);
    }
    return item;
}

void CDicomDirTreeCtrl::BuildTree(const CMediaCatalogue& catalogue) {
    // A fresh build takes the same path as growth: with no rows, every NodeAt makes a new row, and
    // the first row becomes current.
    clear();
    UpdateTree(catalogue);
}

QTreeWidgetItem* CDicomDirTreeCtrl::NodeAt(QTreeWidgetItem* parent, int index, NodeKind kind,
                                           const std::string& key, const std::string& label) {
    const QByteArray wanted = QByteArray::fromStdString(key);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    auto childAt = [&](int i) { return parent ? parent->child(i) : topLevelItem(i); };
    // Entries only ever join the catalogue, so a row already shown sits at `index` or later.
    for (int i = index; i < count; ++i) {
        QTreeWidgetItem* item = childAt(i);
        if (item->type() != kind || item->data(0, kKeyRole).toByteArray() != wanted)
            continue;
        if (i != index) {
            QTreeWidgetItem* moved = parent ? parent->takeChild(i) : takeTopLevelItem(i);
            if (parent)
                parent->insertChild(index, moved);
            else
                insertTopLevelItem(index, moved);
        }
        // The label is refreshed even on a matching row.
        item->setText(0, FromProgramText(label));
        return item;
    }
    QTreeWidgetItem* item = AddNode(parent, kind, label);
    item->setData(0, kKeyRole, wanted);
    // AddNode appends, so a new row is moved up to its position unless it already landed there.
    const int at = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
    if (at != index) {
        QTreeWidgetItem* moved = parent ? parent->takeChild(at) : takeTopLevelItem(at);
        if (parent)
            parent->insertChild(index, moved);
        else
            insertTopLevelItem(index, moved);
    }
    return item;
}

void CDicomDirTreeCtrl::UpdateTree(const CMediaCatalogue& catalogue) {
    const bool wasEmpty = topLevelItemCount() == 0;
    int patientIndex = 0;
    std::map<std::string, int> namesSeen;
    for (const CPatientEntry& patient : catalogue.Patients()) {
        // Two patients may share a name: the second of that name is another row.
        const int occurrence = namesSeen[patient.name]++;
        QTreeWidgetItem* patientNode = NodeAt(nullptr, patientIndex++, kPatientNode,
                                              patient.name + '\n' + std::to_string(occurrence), patient.name);
        int studyIndex = 0;
        for (const CStudyEntry& study : patient.studies) {
            QTreeWidgetItem* studyNode =
                NodeAt(patientNode, studyIndex++, kStudyNode, study.id + '\n' + study.label, study.label);
            int seriesIndex = 0;
            for (const CSeriesEntry& series : study.series) {
                QTreeWidgetItem* seriesNode = NodeAt(studyNode, seriesIndex++, kSeriesNode,
                                                     series.id + '\n' + series.label, series.label);
                // A series without images stores an empty path, and OpenNode then opens nothing.
                const std::string first = series.images.empty() ? std::string() : series.images.front().path;
                // Bytes, not text: a file name need not be valid UTF-8.
                seriesNode->setData(0, kFirstImagePathRole, QByteArray::fromStdString(first));
            }
            // Series and studies past the last used position are no longer in the catalogue here.
            while (studyNode->childCount() > seriesIndex)
                delete studyNode->takeChild(seriesIndex);
        }
        while (patientNode->childCount() > studyIndex)
            delete patientNode->takeChild(studyIndex);
    }
    // Rows the catalogue no longer has where they stand (a namesake placed before them).
    while (topLevelItemCount() > patientIndex)
        delete takeTopLevelItem(patientIndex);
    // Enter or Space right after start-up act on the first row.
    if (wasEmpty)
        if (QTreeWidgetItem* first = topLevelItem(0))
            selectionModel()->setCurrentIndex(indexFromItem(first), QItemSelectionModel::NoUpdate);
    // Repaints so the empty-tree text appears or disappears with the rows.
    viewport()->update();
}

QString CDicomDirTreeCtrl::NoSourceText() {
    return tr("No disc or folder is open.\n\nOpen one with File > Open Disc or Folder (Ctrl+Shift+O), "
              "or drop it here.");
}

void CDicomDirTreeCtrl::SetEmptyText(const QString& text) {
    m_emptyText = text;
    viewport()->update();
}

void CDicomDirTreeCtrl::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    // The text is drawn only over an empty tree, and only when there is text.
    if (topLevelItemCount() > 0 || m_emptyText.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Inset by 8 pixels and word-wrapped at the viewport's width.
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8),
                     Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, m_emptyText);
}

void CDicomDirTreeCtrl::OpenNode(QTreeWidgetItem* item) {
    if (!item)
        return;
    // An archive series is checked first: it has no first-image path, and without a callback
    // nothing opens.
    if (item->type() == kSeriesNode && item->data(0, kArchiveSeriesRole).isValid()) {
        if (m_openArchiveSeries)
            m_openArchiveSeries(item);
    } else if (item->type() == kSeriesNode) {
        const std::string path = item->data(0, kFirstImagePathRole).toByteArray().toStdString();
        if (!path.empty() && m_openDocument) {
            // The wait cursor lasts for the whole open.
            const CWaitCursor wait(m_ui);
            m_openDocument(path);
        }
    }
    // An archive's study shows its box before its series are asked for.
    if (item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
        item->setExpanded(!item->isExpanded());
}

QStringList CDicomDirTreeCtrl::VisibleLabels() const {
    QStringList labels;
    // itemBelow steps only through expanded rows, so children of collapsed rows are left out.
    for (QTreeWidgetItem* item = topLevelItem(0); item; item = itemBelow(item))
        labels << item->text(0);
    return labels;
}

std::span<const CBrowserInput> CDicomDirTreeCtrl::Inputs() {
    // Return and Enter cover the main and keypad keys. The mouse rows keep Key_unknown and opens
    // false, so keyPressEvent never matches them.
    static constexpr CBrowserInput kInputs[] = {
        {"Enter", "open the series; on a patient or a study: expand or collapse it", Qt::Key_Return, true},
        {"Enter", "open the series; on a patient or a study: expand or collapse it", Qt::Key_Enter, true},
        {"Space", "open the series; on a patient or a study: expand or collapse it", Qt::Key_Space, true},
        {"Up, Down", "previous, next row", Qt::Key_Up},
        {"Up, Down", "previous, next row", Qt::Key_Down},
        {"Page Up, Page Down", "a page of rows up, down", Qt::Key_PageUp},
        {"Page Up, Page Down", "a page of rows up, down", Qt::Key_PageDown},
        {"double click", "open the series; on a patient or a study: expand or collapse it"},
        {"wheel", "scroll a row a notch"},
    };
    return kInputs;
}

void CDicomDirTreeCtrl::keyPressEvent(QKeyEvent* event) {
    for (const CBrowserInput& input : Inputs()) {
        // Only opening keys are taken here; Up, Down and the page keys fall through to the tree's
        // own handling.
        if (input.opens && input.key == event->key()) {
            OpenNode(currentItem());
            event->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CDicomDirTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    // A right click, a click on empty space or one inside the ignore window is accepted and
    // dropped, so the base class never acts on it.
    if (event->button() != Qt::LeftButton || !item || m_ignoreDoubleClick) {
        event->accept();
        return;
    }
    // Only the label opens: a double click on the box is two clicks on the box.
    if (!visualItemRect(item).contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    // The row becomes current first, so the keyboard carries on from the row that was opened.
    setCurrentItem(item);
    OpenNode(item);
    event->accept();
}

void CDicomDirTreeCtrl::wheelEvent(QWheelEvent* event) {
    // Example: a touchpad sends 40 three times; 40 and 80 give no notch, 120 gives one notch and
    // leaves 0. -130 gives -1 notch and leaves -10, since division truncates toward zero.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / kWheelNotch;
    m_wheelRemainder -= notches * kWheelNotch;
    if (notches != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches);
    event->accept();
}

void CDicomDirTreeCtrl::OnCollapsed(QTreeWidgetItem* item) {
    // The current node and the anchor of a range must stay on a visible row.
    if (IsInside(currentItem(), item))
        setCurrentItem(item);
    // Grandchildren are collapsed too, so opening the row again shows its children closed.
    CollapseDescendants(item);
    // A collapse opens the same double-click ignore window as an expand.
    OnExpanded(item);
}

void CDicomDirTreeCtrl::OnExpanded(QTreeWidgetItem*) {
    m_ignoreDoubleClick = true;
    // The zero-delay timer clears the flag only after the events already queued, including a
    // double click that ends a click on the box.
    QTimer::singleShot(0, this, [this] { m_ignoreDoubleClick = false; });
}

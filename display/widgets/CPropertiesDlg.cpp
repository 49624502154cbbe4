/*
 * Shows a DICOM data set as a filterable tree in a dialog. PropertyRows walks the data set into
 * flat rows of tag, name, VR, decoded value and depth. Fill turns the rows into tree items nested
 * by depth, and refills whenever the All elements box is toggled. SetFilter hides rows that match
 * nothing while keeping the ancestors of matches, and an event filter replaces the list's copy key
 * with a tab-separated copy of the whole selected rows.
 */
#include "display/widgets/CPropertiesDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <locale>
#include <sstream>

#include "annotate/ProgramText.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomTagStream.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/CharacterSets.h"
#include "dcm/DataSetWalk.h"
#include "dcm/Tag.h"

namespace {

// The group and element are printed as four upper-case hex digits each; for example, group 0xabc
// with element 0x1f gives (0ABC,001F).
QString TagText(std::uint32_t tag) {
    return QStringLiteral("(%1,%2)")
        .arg(dcm::TagGroup(tag), 4, 16, QLatin1Char('0'))
        .arg(dcm::TagElement(tag), 4, 16, QLatin1Char('0'))
        .toUpper();
}

// An empty filter matches every row. Otherwise the name, the value, the bracketed tag and the bare
// tag are searched without case, so 0abc001f finds (0ABC,001F).
bool RowMatches(const QTreeWidgetItem& item, const QString& text) {
    if (text.isEmpty())
        return true;
    const QString tag = item.text(CPropertiesDlg::kTagColumn);
    QString bareTag = tag;
    bareTag.remove(QLatin1Char('(')).remove(QLatin1Char(',')).remove(QLatin1Char(')'));
    for (const QString& field :
         {item.text(CPropertiesDlg::kNameColumn), item.text(CPropertiesDlg::kValueColumn), tag, bareTag})
        if (field.contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

// Shows the rows that match and the rows above them that lead there; true when any shows.
bool FilterRow(QTreeWidgetItem& item, const QString& text) {
    bool shown = RowMatches(item, text);
    for (int i = 0; i < item.childCount(); ++i)
        shown = FilterRow(*item.child(i), text) || shown;
    item.setHidden(!shown);
    if (!shown)
        item.setSelected(false);
    return shown;
}

std::string VrText(std::uint16_t code) {
    if (code == dcm::vr::None || code == dcm::vr::Unknown || code == dcm::vr::NA || code == 0)
        return {};
    // The two characters are packed high byte first; for example, code 0x4142 gives AB. The
    // special codes and zero give no text.
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::string ValueText(const dcm::CDicomTag& element, const dcm::CDicomDictionary& dictionary,
                      const std::string& charset) {
    if (element.IsInvalid())
        return {};
    // Numbers print the same whatever the user's locale.
    std::ostringstream text;
    // The classic locale keeps decimal points and digit grouping independent of the user's
    // settings.
    text.imbue(std::locale::classic());
    element.Print(text, true, &dictionary);
    // Person names are decoded with their own rule; every other value is decoded as text, both
    // with the data set's character set.
    return dynamic_cast<const dcm::CDicomTag_PN*>(&element) != nullptr
               ? dcm::DecodePersonName(text.str(), charset)
               : dcm::DecodeText(text.str(), charset);
}

// The name of an element the dictionary may not know; a private element names the
// creator of its block, since its meaning depends on it.
std::string ElementName(const dcm::CWalkStep& step, const dcm::CDicomDictEntry* entry) {
    std::string name = entry != nullptr                     ? entry->name
                       : dcm::IsPrivateCreatorTag(step.tag) ? std::string("Private Creator")
                       : dcm::IsPrivateTag(step.tag)        ? std::string("Private")
                                                            : std::string("Unknown");
    // Only private elements that are not creators get the creator added in brackets, or [no
    // creator] when the block has none.
    if (dcm::IsPrivateTag(step.tag) && !dcm::IsPrivateCreatorTag(step.tag)) {
        const auto creator = dcm::PrivateCreatorOf(*step.dataSet, step.tag);
        name += creator ? " [" + std::string(*creator) + "]" : std::string(" [no creator]");
    }
    return name;
}

} // namespace

std::vector<CPropertyRow> PropertyRows(const dcm::CDicomTagStream& dataSet,
                                       const dcm::CDicomDictionary& dictionary, bool allElements) {
    std::vector<CPropertyRow> rows;
    // The reservation is only a size hint; item rows and nested elements may add more.
    rows.reserve(dataSet.GetCount());
    const std::string charset = dcm::GetSpecificCharacterSet(dataSet);
    dcm::WalkDataSet(dataSet, [&](const dcm::CWalkStep& step) {
        // An item step gives an Item n row with no VR or value at the step's depth, and true keeps
        // the walk going into it.
        if (step.item != 0) {
            rows.push_back({step.tag, "Item " + std::to_string(step.item), {}, {}, step.depth});
            return true;
        }
        const dcm::CDicomDictEntry* entry = dictionary.Find(step.tag);
        // Without a VR in the file (implicit VR), the dictionary's.
        std::string vr = VrText(step.element->VR());
        // The VR stored with the element wins; the dictionary's is used only when the element
        // gives none.
        if (vr.empty() && entry != nullptr)
            vr = VrText(entry->vr);
        if (!allElements) {
            // The top level's known elements only: the sequences are not entered.
            if (entry != nullptr)
                rows.push_back(
                    {step.tag, entry->name, std::move(vr), ValueText(*step.element, dictionary, charset), 0});
            // Unknown and private elements are dropped, and false keeps the walk out of sequences,
            // so every row here has depth 0.
            return false;
        }
        rows.push_back({step.tag, ElementName(step, entry), std::move(vr),
                        ValueText(*step.element, dictionary, charset), step.depth});
        return true;
    });
    return rows;
}

CPropertiesDlg::CPropertiesDlg(const dcm::CDicomTagStream& dataSet, const dcm::CDicomDictionary& dictionary,
                               QWidget* parent)
    : QDialog(parent), m_dataSet(dataSet), m_dictionary(dictionary) {
    setWindowTitle(QStringLiteral("Properties"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setSizeGripEnabled(true);

    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("Filter by name, tag or value"));
    m_filter->setClearButtonEnabled(true);
    m_all = new QCheckBox(QStringLiteral("&All elements"), this);
    m_all->setToolTip(QStringLiteral("Also private elements, unknown elements and the items of sequences"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QStringLiteral("Tag"), QStringLiteral("Description"), QStringLiteral("VR"),
                             QStringLiteral("Value")});
    m_list->setRootIsDecorated(false);
    // Items indent their names: the tags stay in one aligned column.
    m_list->setTreePosition(kNameColumn);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumnWidth(kTagColumn, kTagWidth);
    m_list->setColumnWidth(kNameColumn, kDescriptionWidth);
    m_list->setColumnWidth(kVrColumn, kVrWidth);
    m_list->setColumnWidth(kValueColumn, kValueWidth);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->header()->setStretchLastSection(false);
    // The filter catches the copy key on the list (see eventFilter).
    m_list->installEventFilter(this);
    Fill();

    // The OK button at the top right, the list below filling the rest: both follow the
    // dialog's edges as it is resized.
    auto* top = new QHBoxLayout;
    top->addWidget(m_filter, 1);
    top->addWidget(m_all);
    top->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);

    // Typing narrows the list at once.
    m_filter->setFocus();
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_filter, &QLineEdit::textChanged, this, &CPropertiesDlg::SetFilter);
    connect(m_all, &QCheckBox::toggled, this, &CPropertiesDlg::Fill);
    // The starting width fits the four column widths plus a margin.
    resize(kTagWidth + kDescriptionWidth + kVrWidth + kValueWidth + 40, 480);
}

void CPropertiesDlg::Fill() {
    const bool all = m_all->isChecked();
    m_rows = PropertyRows(m_dataSet, m_dictionary, all);
    m_list->clear();
    // The rows come in walking order: a row's parent is the last row one level up.
    QList<QTreeWidgetItem*> topLevel;
    std::vector<QTreeWidgetItem*> parents;
    for (const CPropertyRow& row : m_rows) {
        auto* item = new QTreeWidgetItem({TagText(row.tag), FromProgramText(row.name),
                                          QString::fromStdString(row.vr), FromProgramText(row.value)});
        const auto depth = static_cast<std::size_t>(row.depth);
        // For example, depths 0, 1, 2, 1 make A top level, B a child of A, C a child of B and D a
        // second child of A, because resizing the parents to depth + 1 drops the deeper ones. A
        // row deeper than the known parents becomes top level.
        if (depth == 0 || parents.size() < depth)
            topLevel.push_back(item);
        else
            parents[depth - 1]->addChild(item);
        parents.resize(depth + 1);
        parents[depth] = item;
    }
    m_list->addTopLevelItems(topLevel);
    // The expand markers are shown only in all-elements mode, the only mode that nests rows.
    m_list->setRootIsDecorated(all);
    m_list->expandAll();
    // The stored filter is applied again, so the new items keep the current filter.
    SetFilter(m_filterText);
}

void CPropertiesDlg::SetFilter(const QString& text) {
    m_filterText = text;
    // The untrimmed text is kept and the trimmed text is matched, so leading or trailing spaces
    // never hide every row.
    const QString needle = text.trimmed();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        (void)FilterRow(*m_list->topLevelItem(i), needle);
}

QString CPropertiesDlg::SelectedRowsText() const {
    QStringList lines;
    // The iterator walks the tree in display order, so the lines come out as the rows appear.
    // Hidden rows are skipped even when still selected.
    for (QTreeWidgetItemIterator it(m_list); *it != nullptr; ++it) {
        const QTreeWidgetItem* item = *it;
        if (!item->isSelected() || item->isHidden())
            continue;
        int depth = 0;
        for (const QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
            ++depth;
        // Each line holds the tag, the name indented two spaces per level, the VR and the value,
        // separated by tabs. The lines end with a newline, and there is no text at all when
        // nothing is selected.
        lines.push_back(QStringList{item->text(kTagColumn),
                                    QString(depth * 2, QLatin1Char(' ')) + item->text(kNameColumn),
                                    item->text(kVrColumn), item->text(kValueColumn)}
                            .join(QLatin1Char('\t')));
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void CPropertiesDlg::CopySelectedRows() const {
    const QString text = SelectedRowsText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

bool CPropertiesDlg::eventFilter(QObject* watched, QEvent* event) {
    // The list would copy only its current cell; the whole selected rows go instead.
    if (watched == m_list &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            if (event->type() == QEvent::KeyPress)
                CopySelectedRows();
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

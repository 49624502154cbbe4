#include "display/widgets/CPropertiesDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <locale>
#include <sstream>

#include "annotate/ProgramText.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomTagStream.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/CharacterSets.h"
#include "dcm/Tag.h"

namespace {

constexpr int kTagRole = Qt::UserRole;

QString TagText(std::uint32_t tag) {
    return QStringLiteral("(%1,%2)")
        .arg(dcm::TagGroup(tag), 4, 16, QLatin1Char('0'))
        .arg(dcm::TagElement(tag), 4, 16, QLatin1Char('0'))
        .toUpper();
}

bool RowMatches(const QTreeWidgetItem& item, const QString& text) {
    if (text.isEmpty())
        return true;
    const QString tag = item.data(0, kTagRole).toString();
    QString bareTag = tag;
    bareTag.remove(QLatin1Char('(')).remove(QLatin1Char(',')).remove(QLatin1Char(')'));
    for (const QString& field : {item.text(0), item.text(1), tag, bareTag})
        if (field.contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

std::vector<CPropertyRow> PropertyRows(const dcm::CDicomTagStream& dataSet,
                                       const dcm::CDicomDictionary& dictionary) {
    std::vector<CPropertyRow> rows;
    rows.reserve(dataSet.GetCount());
    const std::string charset = dcm::GetSpecificCharacterSet(dataSet);
    for (std::size_t i = 0; i < dataSet.GetCount(); ++i) {
        const auto [tag, element] = dataSet.GetAt(i);
        const dcm::CDicomDictEntry* entry = dictionary.Find(tag);
        if (entry == nullptr || element == nullptr)
            continue;
        CPropertyRow row{tag, entry->name, {}};
        if (!element->IsInvalid()) {
            // Numbers print the same whatever the user's locale.
            std::ostringstream text;
            text.imbue(std::locale::classic());
            element->Print(text, true, &dictionary);
            row.value = dynamic_cast<const dcm::CDicomTag_PN*>(element) != nullptr
                            ? dcm::DecodePersonName(text.str(), charset)
                            : dcm::DecodeText(text.str(), charset);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

CPropertiesDlg::CPropertiesDlg(const dcm::CDicomTagStream& dataSet, const dcm::CDicomDictionary& dictionary,
                               QWidget* parent)
    : QDialog(parent), m_rows(PropertyRows(dataSet, dictionary)) {
    setWindowTitle(QStringLiteral("Properties"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setSizeGripEnabled(true);

    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("Filter by name, tag or value"));
    m_filter->setClearButtonEnabled(true);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Value")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumnWidth(0, kDescriptionWidth);
    m_list->setColumnWidth(1, kValueWidth);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->header()->setStretchLastSection(false);
    m_list->installEventFilter(this);

    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(m_rows.size()));
    for (const CPropertyRow& row : m_rows) {
        auto* item = new QTreeWidgetItem({FromProgramText(row.name), FromProgramText(row.value)});
        item->setData(0, kTagRole, TagText(row.tag));
        item->setToolTip(0, TagText(row.tag));
        items.push_back(item);
    }
    m_list->addTopLevelItems(items);

    // The OK button at the top right, the list below filling the rest: both follow the
    // dialog's edges as it is resized.
    auto* top = new QHBoxLayout;
    top->addWidget(m_filter, 1);
    top->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);

    // Typing narrows the list at once.
    m_filter->setFocus();
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_filter, &QLineEdit::textChanged, this, &CPropertiesDlg::SetFilter);
    resize(kDescriptionWidth + kValueWidth + 40, 480);
}

void CPropertiesDlg::SetFilter(const QString& text) {
    const QString needle = text.trimmed();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const bool shown = RowMatches(*item, needle);
        item->setHidden(!shown);
        if (!shown)
            item->setSelected(false);
    }
}

QString CPropertiesDlg::SelectedRowsText() const {
    QStringList lines;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->isSelected() && !item->isHidden())
            lines.push_back(item->text(0) + QLatin1Char('\t') + item->text(1));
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

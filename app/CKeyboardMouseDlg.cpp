/*
 * Builds the keyboard and mouse help list from KeyboardMouseRows. Consecutive rows that share a
 * `where` go under one bold header item spanning both columns, with the input in column 0 and its
 * effect in column 1. The columns are then sized to their contents, and the dialog is sized to fit
 * them.
 */
#include "app/CKeyboardMouseDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/KeyboardMouseHelp.h"

CKeyboardMouseDlg::CKeyboardMouseDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Keyboard and Mouse"));
    setSizeGripEnabled(true);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr("Key or mouse"), tr("Does")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QTreeWidgetItem* part = nullptr;
    for (const CHelpRow& row : KeyboardMouseRows()) {
        // Only consecutive rows are grouped. A part that comes back after another one gets a
        // second header.
        if (part == nullptr || part->text(0) != row.where) {
            part = new QTreeWidgetItem(m_list, {row.where});
            part->setFirstColumnSpanned(true);
            QFont bold = part->font(0);
            bold.setBold(true);
            part->setFont(0, bold);
        }
        (void)new QTreeWidgetItem(part, {row.input, row.does});
    }
    m_list->expandAll();
    // Every text whole: room between the keys and what they do, and for the scroll bar.
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    // Adds 16 pixels between the two columns. The extra 60 in the width below leaves room for the
    // scroll bar and frame.
    m_list->setColumnWidth(0, m_list->columnWidth(0) + 16);
    const int width = m_list->columnWidth(0) + m_list->columnWidth(1) + 60;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    // The width is kept between 640 and 1400. For example, columns of 300 and 500 widen the first
    // to 316, giving 876.
    resize(std::clamp(width, 640, 1400), 640);
}

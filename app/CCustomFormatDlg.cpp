/*
 * A dialog for a custom layout: two line edits, each with down and up arrow buttons, followed by
 * OK and Cancel. The arrows step the field's number by one, kept between kMin and kMax. OK
 * validates rows, then columns, and only when both pass stores them in m_rows and m_columns and
 * closes. A failing field shows a warning through UiServices and gets the focus with its text
 * selected.
 */
#include "app/CCustomFormatDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include <charconv>
#include <string>

#include "display/UiServices.h"

namespace {

// An edit with its spin arrows (1 to 10).
QWidget* SpinField(QLineEdit* edit, QWidget* parent) {
    auto* field = new QWidget(parent);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit);
    // The step reads the field afresh each time. Text that is not a number becomes kMin, and the
    // result is clamped. For example, "abc" becomes 1, "10" stepped up stays 10, and "0" stepped
    // down becomes 1.
    auto step = [edit](int delta) {
        bool ok = false;
        int value = edit->text().trimmed().toInt(&ok);
        value = ok ? value + delta : CCustomFormatDlg::kMin;
        value = std::clamp(value, CCustomFormatDlg::kMin, CCustomFormatDlg::kMax);
        edit->setText(QString::number(value));
    };
    auto* down = new QToolButton(field);
    down->setArrowType(Qt::DownArrow);
    // The connection's context is the edit, so the lambda holding `edit` is dropped together with
    // it.
    QObject::connect(down, &QToolButton::clicked, edit, [step] { step(-1); });
    auto* up = new QToolButton(field);
    up->setArrowType(Qt::UpArrow);
    QObject::connect(up, &QToolButton::clicked, edit, [step] { step(1); });
    layout->addWidget(down);
    layout->addWidget(up);
    return field;
}

} // namespace

CCustomFormatDlg::CCustomFormatDlg(UiServices& ui, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_rowsEdit(new QLineEdit(this)), m_columnsEdit(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Custom Format"));
    m_rowsEdit->setObjectName(QStringLiteral("1000"));
    m_columnsEdit->setObjectName(QStringLiteral("1002"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("No. of rows:"), SpinField(m_rowsEdit, this));
    form->addRow(QStringLiteral("No. of columns:"), SpinField(m_columnsEdit, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCustomFormatDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCustomFormatDlg::reject);
    form->addRow(buttons);
}

void CCustomFormatDlg::SetValues(int rows, int columns) {
    // A value of 0 or less leaves the field empty rather than showing it.
    m_rowsEdit->setText(rows > 0 ? QString::number(rows) : QString());
    m_columnsEdit->setText(columns > 0 ? QString::number(columns) : QString());
}

bool CCustomFormatDlg::Validate(QLineEdit* edit, int& value) {
    // Parsed without the locale: digits with an optional sign.
    const std::string text = edit->text().trimmed().toStdString();
    int parsed = 0;
    // The whole trimmed text must be consumed. For example, "3x" fails because parsing stops
    // before "x", "" fails at once, and a number too large for int fails with an out-of-range
    // error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        m_ui.ShowMessage(kNotAnInteger, MessageIcon::Warning, MessageButtons::Ok);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    // Text that parses but lies outside 1 to 10, such as "0" or "11", gets the range message
    // instead.
    if (parsed < kMin || parsed > kMax) {
        m_ui.ShowMessage(kOutOfRange, MessageIcon::Warning, MessageButtons::Ok);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    value = parsed;
    return true;
}

void CCustomFormatDlg::accept() {
    int rows = 0;
    int columns = 0;
    // Short-circuits, so when rows fails, columns is not checked and only one message appears.
    if (!Validate(m_rowsEdit, rows) || !Validate(m_columnsEdit, columns))
        return;
    // Set only on success, so after Cancel or a failed OK, rows() and columns() keep their earlier
    // values (0 at first).
    m_rows = rows;
    m_columns = columns;
    QDialog::accept();
}

#pragma once
// The custom layout dialog: rows and columns, each 1 to 10, typed or stepped. OK
// accepts only when both are whole numbers in that range; otherwise it says so and
// keeps the dialog open on the offending field.

#include <QDialog>

class QLineEdit;
class UiServices;

class CCustomFormatDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMin = 1;
    static constexpr int kMax = 10;
    static constexpr const char* kNotAnInteger = "Please enter an integer.";
    static constexpr const char* kOutOfRange = "Please enter an integer between 1 and 10.";

    CCustomFormatDlg(UiServices& ui, QWidget* parent = nullptr);

    // The proposal shown when the dialog opens (empty fields for 0).
    void SetValues(int rows, int columns);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    QLineEdit* RowsEdit() const { return m_rowsEdit; }
    QLineEdit* ColumnsEdit() const { return m_columnsEdit; }

    void accept() override;

private:
    bool Validate(QLineEdit* edit, int& value);

    UiServices& m_ui;
    QLineEdit* m_rowsEdit;
    QLineEdit* m_columnsEdit;
    int m_rows = 0;
    int m_columns = 0;
};

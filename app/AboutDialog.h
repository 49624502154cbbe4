#pragma once
// The About box (dialog 101): the application icon, the banner across the top, the
// notice line, the release text of the medium's index (control 1008) and OK.

#include <string>

#include <QDialog>

class QLabel;

class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kReleaseControlId = 1008;

    AboutDialog(const std::string& softwareRelease, QWidget* parent = nullptr);
    QString ReleaseText() const;

private:
    QLabel* m_release = nullptr;
};

/*
 * Builds the About box: a banner painted at run time, then the icon beside the notice and the
 * release text, then a single OK button. The release string comes in through the constructor and
 * passes through FromProgramText. ReleaseText reads it back from the label, and the layout fixes
 * the dialog to the size of its content.
 */
#include "app/AboutDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "annotate/ProgramText.h"
#include "app/StringTable.h"

namespace {

constexpr QSize kBannerSize(450, 145);

// The banner: the program's name on a dark band with a slice outline drawn over it.
QPixmap Banner(qreal dpr) {
    // The pixmap is allocated in device pixels and then tagged with the ratio, so drawing uses
    // logical coordinates and stays sharp. At a ratio of 2 the pixmap is 900x290 while the painter
    // still sees 450x145.
    QPixmap pixmap(kBannerSize * dpr);
    pixmap.setDevicePixelRatio(dpr);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, kBannerSize.width(), 0);
    band.setColorAt(0, QColor(0x1f, 0x2c, 0x38));
    band.setColorAt(1, QColor(0x2a, 0x72, 0xb5));
    painter.fillRect(QRect(QPoint(), kBannerSize), band);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 2));
    // Draws five concentric outlines about (370, 72), each 9 px larger in both radii: from 40x55
    // up to 76x91.
    for (int i = 0; i < 5; ++i)
        painter.drawEllipse(QPointF(370, 72), 40.0 + i * 9, 55.0 + i * 9);
    QFont title(QStringLiteral("Verdana"));
    title.setPixelSize(56);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(28, 20, 300, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pixra"));
    QFont subtitle(QStringLiteral("Verdana"));
    subtitle.setPixelSize(14);
    painter.setFont(subtitle);
    painter.drawText(QRect(30, 96, 320, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("MR image viewer"));
    return pixmap;
}

} // namespace

AboutDialog::AboutDialog(const std::string& softwareRelease, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QString::fromLatin1(strings::kAboutCaption));
    QFont dialogFont(QStringLiteral("Verdana"));
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(this);
    banner->setPixmap(Banner(devicePixelRatioF()));
    layout->addWidget(banner);

    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    // The SVG resource is rendered straight to a 32x32 pixmap.
    icon->setPixmap(QIcon(QStringLiteral(":/icons/pixra.svg")).pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* notice = new QLabel(QString::fromLatin1(strings::kAboutNotice), this);
    notice->setObjectName(QStringLiteral("Notice"));
    texts->addWidget(notice);
    // Kept as a member only so that ReleaseText can read back the converted text.
    m_release = new QLabel(FromProgramText(softwareRelease), this);
    m_release->setObjectName(QStringLiteral("Release"));
    texts->addWidget(m_release);
    row->addLayout(texts, 1);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // With SetFixedSize the user cannot resize the dialog, and it follows the layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString AboutDialog::ReleaseText() const {
    return m_release->text();
}

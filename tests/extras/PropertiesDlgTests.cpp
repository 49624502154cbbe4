// The element list of an image: which elements get a row and what it shows, the
// filter line, copying rows, and the list following the dialog's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "authoring/CDicomWriter.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomImage.h"
#include "display/widgets/CPropertiesDlg.h"
#include "tests/extras/QtPrinters.h"

namespace {

using authoring::CDataSetBuilder;

void Replace(CDataSetBuilder& dataSet, std::uint32_t tag, std::string_view value) {
    authoring::WriterElement* element = dataSet.Find(tag);
    ASSERT_NE(element, nullptr);
    element->bytes.assign(value.begin(), value.end());
    if (element->bytes.size() % 2 != 0)
        element->bytes.push_back(' ');
}

// A plain MR image with: a name in Windows-1252 ("Müller^Jörg"), two pixel spacings,
// a slice thickness that is no decimal string, and a private element no dictionary
// knows.
std::unique_ptr<dcm::CDicomImage> FixtureImage() {
    CDataSetBuilder dataSet = authoring::MakeImageDataSet({});
    Replace(dataSet, 0x00100010, "M\xFCller^J\xF6rg");
    Replace(dataSet, 0x00280030, "0.5\\0.75");
    Replace(dataSet, 0x00180050, "1.5mm");
    dataSet.Text(0x00091001, "LO", "private value");
    dataSet.Sort();
    const auto bytes = authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle);
    auto image = std::make_unique<dcm::CDicomImage>();
    std::string failure;
    EXPECT_TRUE(image->LoadBuffer(bytes, dcm::BuiltinDictionary(), &failure)) << failure;
    return image;
}

const QTreeWidgetItem* RowNamed(const QTreeWidget& list, const QString& name) {
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(0) == name)
            return list.topLevelItem(i);
    return nullptr;
}

QStringList ShownNames(const QTreeWidget& list) {
    QStringList names;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (!list.topLevelItem(i)->isHidden())
            names.push_back(list.topLevelItem(i)->text(0));
    return names;
}

class PropertiesDialog : public testing::Test {
protected:
    std::unique_ptr<dcm::CDicomImage> m_image = FixtureImage();
    CPropertiesDlg m_dialog{*m_image, dcm::BuiltinDictionary()};
    QTreeWidget& m_list = *m_dialog.List();
};

TEST_F(PropertiesDialog, ListsEveryKnownTopLevelElementInDataSetOrder) {
    const dcm::CDicomDictionary& dictionary = dcm::BuiltinDictionary();
    std::vector<std::uint32_t> known;
    for (std::size_t i = 0; i < m_image->GetCount(); ++i)
        if (dictionary.Find(m_image->GetAt(i).first) != nullptr)
            known.push_back(m_image->GetAt(i).first);
    ASSERT_LT(known.size(), m_image->GetCount()) << "the private element has no dictionary entry";

    const auto rows = PropertyRows(*m_image, dictionary);
    ASSERT_EQ(rows.size(), known.size());
    ASSERT_EQ(m_list.topLevelItemCount(), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].tag, known[i]);
        EXPECT_EQ(rows[i].name, dictionary.Find(known[i])->name);
        EXPECT_EQ(m_list.topLevelItem(static_cast<int>(i))->text(0), QString::fromStdString(rows[i].name));
    }
    EXPECT_EQ(RowNamed(m_list, QStringLiteral("Rows"))->text(1), QStringLiteral("4"));
    EXPECT_EQ(RowNamed(m_list, QStringLiteral("ImageType"))->text(1), QStringLiteral("ORIGINAL\\PRIMARY"));
}

TEST_F(PropertiesDialog, ShowsValuesAsTheToolkitPrintsThem) {
    struct Case {
        const char* name;
        QString value;
    } const cases[] = {
        {"PatientsName", QStringLiteral("M\u00FCller^J\u00F6rg")}, // Windows-1252 text
        {"PixelSpacing", QStringLiteral("0.5\\0.75")},             // values joined by backslashes
        {"SliceThickness", QString()},                             // failed its syntax check
        {"PixelData", QStringLiteral("<binary data>")},
    };
    for (const auto& c : cases) {
        const QTreeWidgetItem* row = RowNamed(m_list, QString::fromLatin1(c.name));
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->text(1), c.value) << c.name;
    }
}

TEST_F(PropertiesDialog, HasTheTwoColumnsWithTheirWidths) {
    EXPECT_EQ(m_dialog.windowTitle(), QStringLiteral("Properties"));
    ASSERT_EQ(m_list.columnCount(), 2);
    EXPECT_EQ(m_list.headerItem()->text(0), QStringLiteral("Description"));
    EXPECT_EQ(m_list.headerItem()->text(1), QStringLiteral("Value"));
    EXPECT_EQ(m_list.columnWidth(0), CPropertiesDlg::kDescriptionWidth);
    EXPECT_EQ(m_list.columnWidth(1), CPropertiesDlg::kValueWidth);
}

TEST_F(PropertiesDialog, FilterNarrowsByNameTagOrValueAsOneTypes) {
    struct Case {
        const char* typed;
        QStringList shown;
    } const cases[] = {
        {"spacing", {QStringLiteral("PixelSpacing")}},
        {"(0028,0030)", {QStringLiteral("PixelSpacing")}},
        {"00280030", {QStringLiteral("PixelSpacing")}},
        {"0.75", {QStringLiteral("PixelSpacing")}},
        {"M\u00DCLLER", {QStringLiteral("PatientsName")}}, // letter case ignored
        {"no such text", {}},
    };
    for (const auto& c : cases) {
        m_dialog.FilterLine()->clear();
        QTest::keyClicks(m_dialog.FilterLine(), QString::fromUtf8(c.typed));
        EXPECT_EQ(ShownNames(m_list), c.shown) << c.typed;
    }
    m_dialog.FilterLine()->clear();
    EXPECT_EQ(ShownNames(m_list).size(), m_list.topLevelItemCount());
}

TEST_F(PropertiesDialog, CtrlCCopiesTheSelectedShownRows) {
    m_dialog.show();
    for (const char* name : {"PatientsName", "PixelSpacing", "Rows"})
        const_cast<QTreeWidgetItem*>(RowNamed(m_list, QString::fromLatin1(name)))->setSelected(true);
    m_list.setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(&m_list, Qt::Key_C, Qt::ControlModifier);
    // In list order, whatever the order of selecting.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("PatientsName\tM\u00FCller^J\u00F6rg\nRows\t4\nPixelSpacing\t0.5\\0.75\n"));

    // Rows the filter hides are not copied.
    m_dialog.SetFilter(QStringLiteral("spacing"));
    QTest::keyClick(&m_list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("PixelSpacing\t0.5\\0.75\n"));
}

TEST_F(PropertiesDialog, ListFollowsTheDialogsSize) {
    m_dialog.show();
    m_dialog.resize(700, 400);
    QApplication::processEvents();
    const QSize before = m_list.size();
    const QPoint okBefore = m_dialog.OkButton()->geometry().topRight();
    m_dialog.resize(900, 650);
    QApplication::processEvents();
    EXPECT_EQ(m_list.size(), before + QSize(200, 250));
    // OK keeps its distance to the right edge, at the top.
    EXPECT_EQ(m_dialog.OkButton()->geometry().topRight(), okBefore + QPoint(200, 0));
}

} // namespace

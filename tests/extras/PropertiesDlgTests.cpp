// The element list of an image: which elements get a row and what it shows, with and
// without "All elements", the filter line, copying rows, and the list following the
// dialog's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "authoring/CDicomWriter.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomImage.h"
#include "display/widgets/CPropertiesDlg.h"
#include "tests/extras/QtPrinters.h"

namespace {

using authoring::CDataSetBuilder;

// Replace overwrites the raw bytes of an element the builder already holds. On a missing tag the
// ASSERT returns only from this helper, so the calling fixture goes on with the element unchanged.
void Replace(CDataSetBuilder& dataSet, std::uint32_t tag, std::string_view value) {
    authoring::WriterElement* element = dataSet.Find(tag);
    ASSERT_NE(element, nullptr);
    element->bytes.assign(value.begin(), value.end());
    // Odd lengths get a trailing blank so every value keeps the even length DICOM values need:
    // "1.5mm" has 5 bytes and is stored as "1.5mm " with 6.
    if (element->bytes.size() % 2 != 0)
        element->bytes.push_back(' ');
}

// Builds one item of the referenced-image sequence with a fixed SOP Class UID, so the two items in
// the fixture differ only in the instance UID passed here.
CDataSetBuilder ReferencedImage(std::string_view uid) {
    CDataSetBuilder item;
    item.Text(0x00081150, "UI", "1.2.840.10008.5.1.4.1.1.4"); // Referenced SOP Class UID
    item.Text(0x00081155, "UI", uid);                         // Referenced SOP Instance UID
    return item;
}

// A plain MR image with: a name in Windows-1252 ("Müller^Jörg"), two pixel spacings,
// a slice thickness that is no decimal string, a private element outside any block, a
// private block of creator "ACME 1.0" and a sequence of two items.
std::unique_ptr<dcm::CDicomImage> FixtureImage(authoring::Syntax syntax = authoring::Syntax::ExplicitLittle) {
    // Starts from the builder's stock image data set; the three Replace calls below assume their
    // tags are already in it.
    CDataSetBuilder dataSet = authoring::MakeImageDataSet({});
    // The single bytes 0xFC and 0xF6 are not UTF-8, so the list only shows Müller^Jörg if the
    // loader decodes the stored character set.
    Replace(dataSet, 0x00100010, "M\xFCller^J\xF6rg");
    // A backslash separates DICOM multi-values, and the list must show both values still joined by
    // it.
    Replace(dataSet, 0x00280030, "0.5\\0.75");
    // The unit makes this an invalid decimal string, which is why its row shows an empty value.
    Replace(dataSet, 0x00180050, "1.5mm");
    // Group 0009 is odd, so the element is private, but no (0009,00xx) creator is written and it
    // belongs to no block.
    dataSet.Text(0x00091001, "LO", "private value");
    dataSet.Text(0x00290010, "LO", "ACME 1.0");   // reserves (0029,10xx)
    dataSet.Text(0x00291001, "LO", "acme value"); // in that block
    dataSet.Sequence(0x00081140, {ReferencedImage("1.2.3.1"), ReferencedImage("1.2.3.2")});
    // The elements above were appended out of tag order, so sorting puts the data set into
    // ascending tag order before it is written.
    dataSet.Sort();
    const auto bytes = authoring::WriteDicomFile(dataSet, syntax);
    auto image = std::make_unique<dcm::CDicomImage>();
    std::string failure;
    // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions returning void. A
    // failed load is reported and the test goes on with whatever the image holds.
    EXPECT_TRUE(image->LoadBuffer(bytes, dcm::BuiltinDictionary(), &failure)) << failure;
    return image;
}

constexpr int kName = CPropertiesDlg::kNameColumn;
constexpr int kValue = CPropertiesDlg::kValueColumn;

// Searches top-level rows only, so item rows and their elements are never found. Returns nullptr
// when nothing matches, and the first match when names repeat.
const QTreeWidgetItem* RowNamed(const QTreeWidget& list, const QString& name) {
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(kName) == name)
            return list.topLevelItem(i);
    return nullptr;
}

// Every shown row, nested ones indented by two blanks a level.
QStringList ShownNames(const QTreeWidget& list) {
    QStringList names;
    // NotHidden skips the rows the filter hid. The iterator walks depth-first, so each parent
    // comes before its children. The const_cast is needed because the iterator takes a non-const
    // tree.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&list), QTreeWidgetItemIterator::NotHidden); *it;
         ++it) {
        int depth = 0;
        // Depth counts the row's parents: 0 for a top-level row, 1 for an item, 2 for an element
        // inside an item, which prints as four blanks.
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        names.push_back(QString(depth * 2, QLatin1Char(' ')) + (*it)->text(kName));
    }
    return names;
}

class PropertiesDialog : public testing::Test {
protected:
    // Members are built in declaration order. The image must come before the dialog that reads it,
    // and the list pointer must come after the dialog that owns it.
    std::unique_ptr<dcm::CDicomImage> m_image = FixtureImage();
    CPropertiesDlg m_dialog{*m_image, dcm::BuiltinDictionary()};
    QTreeWidget& m_list = *m_dialog.List();
};

TEST_F(PropertiesDialog, ListsEveryKnownTopLevelElementInDataSetOrder) {
    const dcm::CDicomDictionary& dictionary = dcm::BuiltinDictionary();
    std::vector<std::uint32_t> known;
    // The tags the dictionary knows, in the image's own element order, give the expected rows and
    // their order.
    for (std::size_t i = 0; i < m_image->GetCount(); ++i)
        if (dictionary.Find(m_image->GetAt(i).first) != nullptr)
            known.push_back(m_image->GetAt(i).first);
    // Without an unknown element the test could not show that the dialog leaves such elements out.
    ASSERT_LT(known.size(), m_image->GetCount()) << "the private element has no dictionary entry";

    // With the default arguments, PropertyRows builds the rows the dialog shows while All elements
    // is unchecked.
    const auto rows = PropertyRows(*m_image, dictionary);
    ASSERT_EQ(rows.size(), known.size());
    ASSERT_EQ(m_list.topLevelItemCount(), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].tag, known[i]);
        EXPECT_EQ(rows[i].name, dictionary.Find(known[i])->name);
        EXPECT_EQ(m_list.topLevelItem(static_cast<int>(i))->text(kName),
                  QString::fromStdString(rows[i].name));
    }
    // These check the formatted text of a number and of a two-valued string taken from the stock
    // data set.
    EXPECT_EQ(RowNamed(m_list, QStringLiteral("Rows"))->text(kValue), QStringLiteral("4"));
    EXPECT_EQ(RowNamed(m_list, QStringLiteral("ImageType"))->text(kValue),
              QStringLiteral("ORIGINAL\\PRIMARY"));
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
    // An ASSERT inside the loop ends the whole test at the first missing row, so the next line
    // never dereferences nullptr.
    for (const auto& c : cases) {
        const QTreeWidgetItem* row = RowNamed(m_list, QString::fromLatin1(c.name));
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->text(kValue), c.value) << c.name;
    }
}

TEST_F(PropertiesDialog, HasTheFourColumnsWithTheirWidths) {
    EXPECT_EQ(m_dialog.windowTitle(), QStringLiteral("Properties"));
    ASSERT_EQ(m_list.columnCount(), 4);
    EXPECT_EQ(m_list.headerItem()->text(CPropertiesDlg::kTagColumn), QStringLiteral("Tag"));
    EXPECT_EQ(m_list.headerItem()->text(kName), QStringLiteral("Description"));
    EXPECT_EQ(m_list.headerItem()->text(CPropertiesDlg::kVrColumn), QStringLiteral("VR"));
    EXPECT_EQ(m_list.headerItem()->text(kValue), QStringLiteral("Value"));
    // Widths are read right after construction, before any show or resize has had a chance to
    // change them.
    EXPECT_EQ(m_list.columnWidth(CPropertiesDlg::kTagColumn), CPropertiesDlg::kTagWidth);
    EXPECT_EQ(m_list.columnWidth(kName), CPropertiesDlg::kDescriptionWidth);
    EXPECT_EQ(m_list.columnWidth(CPropertiesDlg::kVrColumn), CPropertiesDlg::kVrWidth);
    EXPECT_EQ(m_list.columnWidth(kValue), CPropertiesDlg::kValueWidth);
    const QTreeWidgetItem* spacing = RowNamed(m_list, QStringLiteral("PixelSpacing"));
    ASSERT_NE(spacing, nullptr);
    EXPECT_EQ(spacing->text(CPropertiesDlg::kTagColumn), QStringLiteral("(0028,0030)"));
    EXPECT_EQ(spacing->text(CPropertiesDlg::kVrColumn), QStringLiteral("DS"));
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
    // Clearing first makes every case start from the full list. keyClicks types one character at a
    // time, so the list must be right after the last key.
    for (const auto& c : cases) {
        m_dialog.FilterLine()->clear();
        QTest::keyClicks(m_dialog.FilterLine(), QString::fromUtf8(c.typed));
        EXPECT_EQ(ShownNames(m_list), c.shown) << c.typed;
    }
    m_dialog.FilterLine()->clear();
    // Once the filter is cleared every row shows again. Without All elements there are only
    // top-level rows, so the shown count equals the top-level count.
    EXPECT_EQ(ShownNames(m_list).size(), m_list.topLevelItemCount());
}

TEST_F(PropertiesDialog, CtrlCCopiesTheSelectedShownRows) {
    // The dialog is shown first, since a hidden widget does not take keyboard focus and the key
    // press would not reach the list.
    m_dialog.show();
    for (const char* name : {"PatientsName", "PixelSpacing", "Rows"})
        const_cast<QTreeWidgetItem*>(RowNamed(m_list, QString::fromLatin1(name)))->setSelected(true);
    m_list.setFocus();
    // Clearing the clipboard means a copy that wrote nothing cannot pass on text left from
    // earlier.
    QApplication::clipboard()->clear();
    QTest::keyClick(&m_list, Qt::Key_C, Qt::ControlModifier);
    // In list order, whatever the order of selecting.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("(0010,0010)\tPatientsName\tPN\tM\u00FCller^J\u00F6rg\n"
                             "(0028,0010)\tRows\tUS\t4\n"
                             "(0028,0030)\tPixelSpacing\tDS\t0.5\\0.75\n"));

    // Rows the filter hides are not copied.
    m_dialog.SetFilter(QStringLiteral("spacing"));
    // All three rows stay selected, but the filter hides PatientsName and Rows, so only
    // PixelSpacing is copied.
    QTest::keyClick(&m_list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("(0028,0030)\tPixelSpacing\tDS\t0.5\\0.75\n"));
}

TEST(PropertyRows, AllElementsAddsPrivateElementsWithTheirCreatorAndTheItemsOfSequences) {
    using Row = CPropertyRow;
    // In implicit VR the private creator arrives as unknown bytes; its text names the block all the same.
    for (const auto syntax : {authoring::Syntax::ExplicitLittle, authoring::Syntax::ImplicitLittle}) {
        // SCOPED_TRACE marks each failure with the transfer syntax it came from.
        SCOPED_TRACE(syntax == authoring::Syntax::ExplicitLittle ? "explicit VR" : "implicit VR");
        const auto image = FixtureImage(syntax);
        const auto all = PropertyRows(*image, dcm::BuiltinDictionary(), true);
        // find returns the first row at or after `from` with that tag and depth, or all.size()
        // when there is none. The bound checks below rely on that.
        const auto find = [&](std::uint32_t tag, int depth, std::size_t from = 0) {
            for (std::size_t i = from; i < all.size(); ++i)
                if (all[i].tag == tag && all[i].depth == depth)
                    return i;
            return all.size();
        };
        // The sequence, then each item followed by its elements, one level deeper each.
        const std::size_t sequence = find(0x00081140, 0);
        // This checks that the seven rows from the sequence onward exist. A sequence that is not
        // found gives all.size() and fails here too.
        ASSERT_LT(sequence + 6, all.size());
        const std::vector<Row> nested(all.begin() + static_cast<std::ptrdiff_t>(sequence),
                                      all.begin() + static_cast<std::ptrdiff_t>(sequence + 7));
        // Item rows carry tag (FFFE,E000), an empty VR and an empty value, and are numbered from
        // 1. Each item's elements follow at one level deeper.
        const std::vector<Row> expectedNested = {
            {0x00081140, "ReferencedImageSequence", "SQ", "", 0},
            {0xFFFEE000, "Item 1", "", "", 1},
            {0x00081150, "ReferencedSOPClassUID", "UI", "1.2.840.10008.5.1.4.1.1.4", 2},
            {0x00081155, "ReferencedSOPInstanceUID", "UI", "1.2.3.1", 2},
            {0xFFFEE000, "Item 2", "", "", 1},
            {0x00081150, "ReferencedSOPClassUID", "UI", "1.2.840.10008.5.1.4.1.1.4", 2},
            {0x00081155, "ReferencedSOPInstanceUID", "UI", "1.2.3.2", 2},
        };
        EXPECT_EQ(nested, expectedNested);

        // Private elements, the creator included, are top-level rows at depth 0.
        const std::size_t outside = find(0x00091001, 0);
        const std::size_t creator = find(0x00290010, 0);
        const std::size_t inBlock = find(0x00291001, 0);
        ASSERT_LT(inBlock, all.size());
        EXPECT_EQ(all[outside].name, "Private [no creator]");
        EXPECT_EQ(all[creator].name, "Private Creator");
        EXPECT_EQ(all[inBlock].name, "Private [ACME 1.0]");
        // Only explicit VR stores the VR, so the creator text and the in-block VR and value are
        // compared there. Implicit VR checks the names alone.
        if (syntax == authoring::Syntax::ExplicitLittle) {
            EXPECT_EQ(all[creator].value, "ACME 1.0");
            EXPECT_EQ(all[inBlock].vr, "LO");
            EXPECT_EQ(all[inBlock].value, "acme value");
        }

        // Unchecked, the list is the known top-level elements: the rows of depth 0 with a
        // dictionary entry, in the same order.
        std::vector<Row> known;
        // Keeping the depth-0 rows the dictionary knows should give exactly the unchecked list.
        for (const Row& row : all)
            if (row.depth == 0 && dcm::BuiltinDictionary().Find(row.tag) != nullptr)
                known.push_back(row);
        EXPECT_EQ(PropertyRows(*image, dcm::BuiltinDictionary()), known);
    }
}

TEST_F(PropertiesDialog, AllElementsNestsItemsAndKeepsFilterAndCopyWorking) {
    const int known = m_list.topLevelItemCount();
    // Checking the box rebuilds the list right away, with no further events needed.
    m_dialog.AllElementsBox()->setChecked(true);
    // The three new rows are (0009,1001), the creator (0029,0010) and (0029,1001). The sequence's
    // items become its children, not top-level rows.
    EXPECT_EQ(m_list.topLevelItemCount(), known + 3) << "two private elements and a private creator";
    const QTreeWidgetItem* sequence = RowNamed(m_list, QStringLiteral("ReferencedImageSequence"));
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->childCount(), 2);
    EXPECT_EQ(sequence->child(1)->text(kName), QStringLiteral("Item 2"));
    EXPECT_EQ(sequence->child(1)->childCount(), 2);

    // A match inside an item shows the rows that lead to it.
    m_dialog.SetFilter(QStringLiteral("1.2.3.2"));
    // Only item 2's instance UID matches. The parents that lead to it stay visible without
    // matching themselves, while item 1 and its elements are hidden.
    EXPECT_EQ(ShownNames(m_list),
              (QStringList{QStringLiteral("ReferencedImageSequence"), QStringLiteral("  Item 2"),
                           QStringLiteral("    ReferencedSOPInstanceUID")}));
    m_dialog.show();
    // child(1)->child(1) is item 2's second element, ReferencedSOPInstanceUID, the one the filter
    // kept.
    QTreeWidgetItem* uid = sequence->child(1)->child(1);
    uid->setSelected(true);
    m_list.setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(&m_list, Qt::Key_C, Qt::ControlModifier);
    // The copied name keeps two blanks per level of depth, four at depth 2.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("(0008,1155)\t    ReferencedSOPInstanceUID\tUI\t1.2.3.2\n"));

    // Unchecked again: the list of before, the filter still applied.
    m_dialog.AllElementsBox()->setChecked(false);
    EXPECT_EQ(m_list.topLevelItemCount(), known);
    EXPECT_EQ(ShownNames(m_list), QStringList());
    m_dialog.SetFilter(QString());
    EXPECT_EQ(ShownNames(m_list).size(), known);
}

TEST_F(PropertiesDialog, ListFollowsTheDialogsSize) {
    m_dialog.show();
    m_dialog.resize(700, 400);
    // processEvents lets the layout act on the resize before any size is read.
    QApplication::processEvents();
    const QSize before = m_list.size();
    const QPoint okBefore = m_dialog.OkButton()->geometry().topRight();
    m_dialog.resize(900, 650);
    QApplication::processEvents();
    // The list takes all of the 200 by 250 growth.
    EXPECT_EQ(m_list.size(), before + QSize(200, 250));
    // OK keeps its distance to the right edge, at the top.
    EXPECT_EQ(m_dialog.OkButton()->geometry().topRight(), okBefore + QPoint(200, 0));
}

} // namespace

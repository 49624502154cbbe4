// Saving a cell as a picture: the name and the format, the overwrite question, the
// folder the dialog opens in, the 512 x 512 picture with the image's annotations and
// without the active frame, files read back with Qt's own decoders, and failures that
// leave what was there.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <QStandardPaths>

#include "annotate/CClipObject.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackLine.h"
#include "display/render/CCellRenderer.h"
#include "display/widgets/PictureExport.h"
#include "tests/extras/ExportFixtures.h"
#include "tests/extras/QtPrinters.h"
#include "tests/support/CRecordingUiServices.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using extrastest::CStateKeeper;
using extrastest::FolderContents;
using extrastest::ReadBytes;

QString Str(const fs::path& path) {
    // Converts through the path's narrow std::string form.
    return QString::fromStdString(path.string());
}

// A save dialog that answers from a list and records the folder it opened in and the
// name it proposed.
struct CScriptedDialog {
    // Answers are consumed in call order. Once they run out, every further call returns nullopt,
    // which acts as a cancelled dialog. An answer may itself be nullopt.
    std::vector<std::optional<CSaveSelection>> answers;
    std::vector<QString> proposed;
    std::vector<QString> folders;

    // The function captures this, so the CScriptedDialog must outlive it.
    CSaveDialog Dialog() {
        return [this](QWidget*, const QString& folder,
                      const QString& proposal) -> std::optional<CSaveSelection> {
            folders.push_back(folder);
            proposed.push_back(proposal);
            // proposed already includes this call, so the answer for this call sits at index size
            // - 1.
            if (proposed.size() > answers.size())
                return std::nullopt;
            return answers[proposed.size() - 1];
        };
    }
};

bool IsYellow(QRgb pixel) {
    // Matches the overlay's yellow: strong red and green with little blue.
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) < 60;
}

// Decoded by Qt's own readers, which choose by the file's content.
QImage Decode(const fs::path& path, QByteArray* format = nullptr) {
    // The format is the one Qt reports for the file, taken before decoding.
    if (format != nullptr)
        *format = QImageReader::imageFormat(Str(path));
    QImageReader reader(Str(path));
    reader.setDecideFormatFromContent(true);
    // Converting to RGB32 lets the result compare equal to the drawn picture whatever pixel format
    // the decoder produced.
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Yellow pixels are skipped so overlay text is not taken for the marker. The strict > keeps the
// first maximum in row order, and an empty or all-yellow picture yields (0, 0).
QPoint BrightestPixel(const QImage& picture) {
    QPoint brightest;
    int most = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) > most && !IsYellow(picture.pixel(x, y))) {
                most = qGray(picture.pixel(x, y));
                brightest = QPoint(x, y);
            }
    return brightest;
}

// Only the last suffix counts, and it is compared without regard to case. "cell.jpg.old" therefore
// has no format.
TEST(PictureExport, FormatFollowsTheFileName) {
    struct Case {
        const char* name;
        std::optional<PictureFormat> format;
    } const cases[] = {
        {"cell.jpg", PictureFormat::Jpeg},  {"cell.JPG", PictureFormat::Jpeg},
        {"cell.jpeg", PictureFormat::Jpeg}, {"cell.JpEg", PictureFormat::Jpeg},
        {"cell.bmp", PictureFormat::Bmp},   {"cell.png", PictureFormat::Png},
        {"cell.PNG", PictureFormat::Png},   {"cell", std::nullopt},
        {"cell.jpg.old", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportFormatFor(QString::fromLatin1(c.name)), c.format) << c.name;
}

// The filter's suffix is added only when the typed name lacks a known one. A known suffix wins
// even over a different filter ("cell.jpeg" with BMP stays JPEG), while an unknown one such as
// ".v2" gets the filter's suffix appended.
TEST(PictureExport, FilterSuffixIsAddedToANameWithoutAKnownOne) {
    struct Case {
        const char* typed;
        ExportFilter filter;
        const char* path;
    } const cases[] = {
        {"cell", ExportFilter::Jpeg, "cell.jpg"},
        {"cell", ExportFilter::Bmp, "cell.bmp"},
        {"cell", ExportFilter::Png, "cell.png"},
        {"cell.v2", ExportFilter::Png, "cell.v2.png"},
        {"cell.jpg.old", ExportFilter::Bmp, "cell.jpg.old.bmp"},
        {"cell.jpeg", ExportFilter::Bmp, "cell.jpeg"},
        {"cell.BMP", ExportFilter::Jpeg, "cell.BMP"},
        {"cell.png", ExportFilter::Bmp, "cell.png"},
    };
    testsupport::CTempDir folder;
    for (const auto& c : cases) {
        CRecordingUiServices ui;
        CScriptedDialog dialog{{CSaveSelection{Str(folder.Path() / c.typed), c.filter}}, {}, {}};
        EXPECT_EQ(AskSavePath(nullptr, ui, dialog.Dialog(), Str(folder.Path())), Str(folder.Path() / c.path))
            << c.typed;
        EXPECT_TRUE(ui.Messages().empty());
    }
}

// Typing "old" with the JPEG filter becomes "old.jpg", which exists, so the question is about the
// completed name.
TEST(PictureExport, ExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
    testsupport::CTempDir folder;
    const std::uint8_t old[] = {'o', 'l', 'd'};
    folder.Write("old.jpg", old);
    const CSaveSelection typedOld{Str(folder.Path() / "old"), ExportFilter::Jpeg};

    // The question comes after the suffix made the name that of the existing file.
    CRecordingUiServices yes;
    yes.QueueAnswer(MessageResult::Yes);
    CScriptedDialog once{{typedOld}, {}, {}};
    EXPECT_EQ(AskSavePath(nullptr, yes, once.Dialog(), Str(folder.Path())), Str(folder.Path() / "old.jpg"));
    ASSERT_EQ(yes.Messages().size(), 1u);
    EXPECT_EQ(yes.Messages()[0].text, "old.jpg already exists.\nDo you want to replace it?");
    EXPECT_EQ(yes.Messages()[0].buttons, MessageButtons::YesNo);

    // No brings the dialog back with that name; cancelling it ends the command.
    CRecordingUiServices no;
    no.QueueAnswer(MessageResult::No);
    CScriptedDialog twice{{typedOld, std::nullopt}, {}, {}};
    EXPECT_EQ(AskSavePath(nullptr, no, twice.Dialog(), Str(folder.Path())), std::nullopt);
    // The first proposal is empty. After No, the dialog reopens proposing the full path of the
    // existing file.
    EXPECT_EQ(twice.proposed, (std::vector<QString>{QString(), Str(folder.Path() / "old.jpg")}));
}

TEST(PictureExport, PictureIs512SquareAtOneDevicePixelWithoutTheActiveFrame) {
    CStateKeeper keeper;
    CImageState& state = keeper.Build(64, 32, 10, 20);
    const QImage picture = RenderExportPicture(DefaultExportCell(&state, 1, -1));
    ASSERT_EQ(picture.size(), QSize(512, 512));
    EXPECT_EQ(picture.devicePixelRatio(), 1.0);
    // The 64-pixel-wide image fills the width at zoom 8; the marker's 8 x 8 block lies
    // at (80, 160) + the vertical centring (512 - 256) / 2.
    const QPoint marker = BrightestPixel(picture);
    // 512 / 64 gives zoom 8, and the 32 rows become 256 picture rows.
    EXPECT_TRUE(QRect(80, 128 + 160, 8, 8).contains(marker)) << marker.x() << ", " << marker.y();
    // The overlay draws its yellow text; no frame runs along the edges.
    int yellow = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            yellow += IsYellow(picture.pixel(x, y));
    EXPECT_GT(yellow, 100);
    int yellowOnEdges = 0;
    // Each i samples the four edges, 2048 samples in all with the corners counted twice. A frame
    // along the edges would far exceed the limit of 100, while stray text touching an edge stays
    // below it.
    for (int i = 0; i < 512; ++i)
        yellowOnEdges += IsYellow(picture.pixel(i, 0)) + IsYellow(picture.pixel(i, 511)) +
                         IsYellow(picture.pixel(0, i)) + IsYellow(picture.pixel(511, i));
    EXPECT_LT(yellowOnEdges, 100) << "the active-cell frame was drawn";
}

// The 64 x 32 image (1 mm pixels) at zoom 8 in the picture: millimetres to picture pixels.
QPoint InPicture(double x, double y) {
    // The x and y values are truncated toward zero. For example, (20, 4) maps to (160, 160) and
    // (56, 14) to (448, 240).
    return QPoint(static_cast<int>(8 * x), static_cast<int>(128 + 8 * y));
}

// The line runs from (4, 4) to (40, 4), the rectangle spans (8, 20) to (24, 28), and the clip
// covers x 0 to 48. The probes land on the line, on the rectangle's left edge at (8, 24), inside
// the clip at (30, 14) where nothing is drawn, and to the right of the clip at x 56, which must be
// black.
TEST(PictureExport, PictureHoldsTheClipMeasurementsAndStatistics) {
    CStateKeeper keeper;
    CImageState& state = keeper.Build(64, 32, 10, 20);
    state.tracks().Append(std::make_unique<CTrackLine>(CDoublePoint{4, 4}, CDoublePoint{40, 4}));
    state.tracks().Append(std::make_unique<CStatisticalRect>(CDoubleRect{{8, 20}, {24, 28}}));
    state.clips().SetClip(std::make_unique<CClipRect>(CDoubleRect{{0, 0}, {48, 32}}));
    const QImage picture = RenderExportPicture(DefaultExportCell(&state, 1, -1));
    ASSERT_EQ(picture.size(), QSize(512, 512));

    const QRgb grey = picture.pixel(InPicture(30, 14)); // inside the clip, nothing drawn
    EXPECT_GT(qGray(grey), 60);
    EXPECT_EQ(picture.pixel(InPicture(20, 4)), qRgb(255, 255, 0)) << "the distance line";
    EXPECT_EQ(picture.pixel(InPicture(56, 14)), qRgb(0, 0, 0)) << "right of the clip";
    EXPECT_EQ(picture.pixel(InPicture(8, 24)), qRgb(255, 255, 0)) << "the statistics rectangle";
    // The average and deviation beside the rectangle's top-right corner.
    int labelInk = 0;
    // The box starts 4 picture pixels right of the rectangle's top-right corner (24, 20), which
    // maps to (196, 288), and spans 80 x 26.
    const QRect label(InPicture(24, 20) + QPoint(4, 0), QSize(80, 26));
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            labelInk += IsYellow(picture.pixel(x, y));
    EXPECT_GT(labelInk, 50) << "the statistics label";
}

// Rendering the export picture must not change the cell's zoom, pan or remembered 300 x 200 cell
// size. afterPicture is taken before GetBitmap, so the unchanged counts after it prove the cell's
// own bitmap was not rebuilt.
TEST(PictureExport, TheStateKeepsItsZoomPanAndPictures) {
    CStateKeeper keeper;
    CImageState& state = keeper.Build(64, 32, 10, 20);
    ASSERT_TRUE(state.FitToCell(300, 200));
    ASSERT_TRUE(state.ZoomBy(1.5, 300, 200));
    ASSERT_TRUE(state.Pan(30, -20, 300, 200));
    const CDisplayGeometry before = state.Geometry();
    const int shownWidth = state.GetBitmap().displayedWidth;
    const CPipelineCounts built = state.PipelineCounts();

    (void)RenderExportPicture(DefaultExportCell(&state, 1, -1));
    EXPECT_EQ(state.Geometry().ViewportRecord(), before.ViewportRecord());
    EXPECT_EQ(state.Geometry().lastCellWidth(), 300);
    EXPECT_EQ(state.Geometry().lastCellHeight(), 200);
    // The cell's own zoomed buffer and bitmap were kept: nothing is built again.
    const CPipelineCounts afterPicture = state.PipelineCounts();
    EXPECT_EQ(state.GetBitmap().displayedWidth, shownWidth);
    EXPECT_EQ(state.PipelineCounts(), afterPicture);
    EXPECT_GT(afterPicture.zoomed, built.zoomed) << "the picture was drawn at its own size";
}

class SavedCell : public testing::Test {
protected:
    // No folder remembered from an earlier save (the settings are the test's own).
    void SetUp() override { QSettings("Orvane", "Pixra").remove("Export/LastFolder"); }

    // Saves the cell through the whole command, keeping the drawn picture.
    bool Save(const QString& typed, ExportFilter filter) {
        // Each call adds one answer, so successive Save calls answer successive dialogs.
        m_dialog.answers.push_back(CSaveSelection{typed, filter});
        CSaveAsSteps steps;
        steps.dialog = m_dialog.Dialog();
        steps.drawCell = [this] {
            // The picture handed to the command is kept in m_drawn so the file written from it can
            // be compared with it.
            m_drawn = RenderExportPicture(DefaultExportCell(m_state, 1, -1));
            return m_drawn;
        };
        return SaveCellAs(nullptr, m_ui, steps);
    }

    CStateKeeper m_keeper;
    // m_keeper is declared first, so it is constructed before this initializer builds the image
    // through it.
    CImageState* m_state = &m_keeper.Build(64, 32, 10, 20);
    CRecordingUiServices m_ui;
    CScriptedDialog m_dialog;
    testsupport::CTempDir m_folder;
    QImage m_drawn;
};

// "named.png" with the BMP filter is still written as PNG, because the known suffix wins over the
// filter.
TEST_F(SavedCell, LosslessFormatsHoldTheDrawnCellExactly) {
    struct Case {
        const char* typed;
        ExportFilter filter;
        const char* file;
        const char* format;
    } const cases[] = {
        {"cell", ExportFilter::Bmp, "cell.bmp", "bmp"},
        {"shot", ExportFilter::Png, "shot.png", "png"},
        {"named.png", ExportFilter::Bmp, "named.png", "png"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Save(Str(m_folder.Path() / c.typed), c.filter)) << c.typed;
        QByteArray format;
        const QImage decoded = Decode(m_folder.Path() / c.file, &format);
        EXPECT_EQ(format, c.format) << c.typed;
        ASSERT_EQ(decoded.size(), QSize(512, 512)) << c.typed;
        EXPECT_EQ(decoded, m_drawn.convertToFormat(QImage::Format_RGB32)) << c.typed;
    }
    EXPECT_TRUE(m_ui.Messages().empty());
    // Each of the three saves shows the wait cursor once, and the depth returns to 0.
    EXPECT_EQ(m_ui.WaitCursorsShown(), 3);
    EXPECT_EQ(m_ui.WaitDepth(), 0);
    // BMP: 24 bits per pixel, no colour table.
    const auto bytes = ReadBytes(m_folder.Path() / "cell.bmp");
    ASSERT_GE(bytes.size(), 54u);
    // Byte 28 is the BMP header's bits-per-pixel field. Rows of 512 * 3 = 1536 bytes are already a
    // multiple of 4, so no padding is added and the size is exactly the 54-byte header plus the
    // pixels.
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(bytes.size(), 54u + 512u * 512u * 3u);
}

// The dialog never opens in the current folder (the medium's): in the folder last
// saved to while it exists, else in the user's Pictures folder.
TEST_F(SavedCell, DialogOpensInTheFolderLastSavedTo) {
    testsupport::CTempDir medium;
    const fs::path previous = fs::current_path();
    // The working folder is moved to a fresh one so a dialog opening there would show.
    fs::current_path(medium.Path());
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // With nothing remembered the dialog opens in Pictures, or in the home folder when Pictures is
    // not a directory.
    const QString firstFolder = QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    const fs::path later = m_folder.Path() / "later";
    fs::create_directory(later);

    ASSERT_TRUE(Save(Str(m_folder.Path() / "first.png"), ExportFilter::Png));
    EXPECT_FALSE(Save(Str(m_folder.Path() / "missing" / "failed.png"), ExportFilter::Png));
    ASSERT_TRUE(Save(Str(later / "second.png"), ExportFilter::Png));
    fs::remove_all(later);
    EXPECT_FALSE(Save(QString(), ExportFilter::Png)); // cancelled
    fs::current_path(previous);

    EXPECT_EQ(m_dialog.folders,
              (std::vector<QString>{firstFolder, Str(m_folder.Path()), Str(m_folder.Path()), firstFolder}));
    EXPECT_NE(m_dialog.folders.front(), Str(medium.Path()));
}

TEST_F(SavedCell, JpegNameGivesAJfifJpegOfTheDrawnCell) {
    // The .JPEG suffix overrides the BMP filter.
    ASSERT_TRUE(Save(Str(m_folder.Path() / "cell.JPEG"), ExportFilter::Bmp));
    const auto bytes = ReadBytes(m_folder.Path() / "cell.JPEG");
    ASSERT_GE(bytes.size(), 11u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    // FF D8 is the JPEG start-of-image marker. In a JFIF file the next segment's identifier
    // occupies bytes 6 to 9.
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");
    QByteArray format;
    const QImage decoded = Decode(m_folder.Path() / "cell.JPEG", &format);
    EXPECT_EQ(format, "jpeg");
    ASSERT_EQ(decoded.size(), QSize(512, 512));
    // Lossy, but close: the mean difference per channel stays small.
    const QImage drawn = m_drawn.convertToFormat(QImage::Format_RGB32);
    double difference = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const QRgb a = decoded.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            difference +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    // The mean absolute difference per channel must stay under 3 out of 255.
    EXPECT_LT(difference / (512.0 * 512.0 * 3.0), 3.0);
    // Only the picture remains in the folder, so no other file is left behind.
    EXPECT_EQ(FolderContents(m_folder.Path()), std::vector<fs::path>{"cell.JPEG"});
}

TEST_F(SavedCell, FailuresLeaveTheExistingFileAndNoTemporaryFile) {
    const std::string old = "old picture";
    // Both targets already exist with known contents, so any partial write or replacement would
    // show.
    m_folder.Write("cell.bmp", {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()});
    m_folder.Write("cell.jpg", {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()});
    const auto before = FolderContents(m_folder.Path());
    struct Case {
        const char* name;
        const char* target;
        bool fullDisc;
        bool emptyCell;
    } const cases[] = {
        {"full disc, BMP", "cell.bmp", true, false},
        {"full disc, JPEG", "cell.jpg", true, false},
        {"empty cell", "cell.bmp", false, true},
        {"missing folder", "missing/cell.bmp", false, false},
    };
    for (const auto& c : cases) {
        CRecordingUiServices ui;
        // Yes is queued so that replacing an existing target is approved, and the failure must
        // come from the write itself.
        ui.QueueAnswer(MessageResult::Yes); // replace the existing file
        CScriptedDialog dialog{{CSaveSelection{Str(m_folder.Path() / c.target), ExportFilter::Bmp}}, {}, {}};
        CSaveAsSteps steps;
        steps.dialog = dialog.Dialog();
        steps.drawCell = [&] {
            // The empty-cell case passes no image state.
            return RenderExportPicture(DefaultExportCell(c.emptyCell ? nullptr : m_state, 1, -1));
        };
        bool saved = true;
        {
            // The limit exists only inside this block, so it is lifted before the folder and files
            // are read back.
            std::optional<testsupport::CFileSizeLimit> limit;
            if (c.fullDisc)
                limit.emplace(256);
            saved = SaveCellAs(nullptr, ui, steps);
        }
        EXPECT_FALSE(saved) << c.name;
        ASSERT_FALSE(ui.Messages().empty()) << c.name;
        // Every failure ends with the same error message and a single OK button.
        EXPECT_EQ(ui.Messages().back(),
                  (CRecordingUiServices::Message{kSaveFailedMessage, MessageIcon::Error, MessageButtons::Ok}))
            << c.name;
        // An unchanged listing means no temporary file was left beside the targets, and both old
        // files must still match byte for byte.
        EXPECT_EQ(FolderContents(m_folder.Path()), before) << c.name;
        for (const char* name : {"cell.bmp", "cell.jpg"}) {
            const auto kept = ReadBytes(m_folder.Path() / name);
            EXPECT_TRUE(std::string(kept.begin(), kept.end()) == old) << c.name << ": " << name << " changed";
        }
    }
}

// A dialog with no answers cancels at once. The cell is then never drawn, no message appears and
// no wait cursor is shown.
TEST(PictureExport, CancellingTheDialogDrawsAndWritesNothing) {
    CRecordingUiServices ui;
    CScriptedDialog dialog;
    CSaveAsSteps steps;
    steps.dialog = dialog.Dialog();
    int steps_run = 0;
    steps.drawCell = [&] {
        ++steps_run;
        return QImage();
    };
    EXPECT_FALSE(SaveCellAs(nullptr, ui, steps));
    EXPECT_EQ(steps_run, 0);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(ui.WaitCursorsShown(), 0);
}

} // namespace

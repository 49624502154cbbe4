#pragma once
// The one document template: every series is opened through it. A file of a series that
// is already open activates (and restores) that series' window instead of opening it
// twice; otherwise a series document reads the series and a series window shows it.
// The file is parsed once: the match's image goes to the new document and its loader.
// Nothing the toolkit throws while a file is being opened leaves here: such a file is
// "Failed to open document.".

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include "display/CSeriesLoader.h"

class CMediaCatalogue;
class CPixraDoc;
class CQueuedDelivery;
class QMdiSubWindow;
class UiServices;

namespace dcm {
class CDicomImage;
}

class CPixraDocTemplate final {
public:
    enum class Confidence { noAttempt, yesAttemptNative, yesAlreadyOpen };

    // Makes a series window for an opened document (it takes the document and the queued
    // delivery of its load) and puts it into the main window; answers the window, or null.
    using FrameFactory = std::function<QMdiSubWindow*(std::unique_ptr<CPixraDoc> document,
                                                      std::unique_ptr<CQueuedDelivery> delivery)>;
    // Makes an empty series document; the default reads through the catalogue.
    using DocumentFactory = std::function<std::unique_ptr<CPixraDoc>()>;

    CPixraDocTemplate(std::shared_ptr<const CMediaCatalogue> catalogue, UiServices& ui);
    ~CPixraDocTemplate();
    CPixraDocTemplate(const CPixraDocTemplate&) = delete;
    CPixraDocTemplate& operator=(const CPixraDocTemplate&) = delete;

    void SetFrameFactory(FrameFactory factory) { m_frameFactory = std::move(factory); }
    void SetDocumentFactory(DocumentFactory factory) { m_documentFactory = std::move(factory); }
    // How files are read: by the match, and by the documents the default factory makes.
    void SetReadOptions(CSeriesLoaderOptions options) { m_readOptions = std::move(options); }
    // The catalogue that documents opened from now on read; those already open keep theirs.
    void SetCatalogue(std::shared_ptr<const CMediaCatalogue> catalogue) {
        m_catalogue = std::move(catalogue);
    }

    // Whether `path` belongs to an open series: that series' window is then activated and
    // restored and its document answered in `matchedDocument`. When it may open as a new
    // series, `parsed` (if given) receives the file as parsed, for the document to take.
    Confidence MatchDocType(const std::filesystem::path& path, CPixraDoc*& matchedDocument,
                            std::unique_ptr<dcm::CDicomImage>* parsed = nullptr);
    // Opens the series of the file, or activates its open window; the window, or null. An
    // empty path makes a new, empty series document.
    QMdiSubWindow* OpenDocumentFile(const std::filesystem::path& path);
    // Opens a series whose files arrive from `source` (an archive's) in a new window once
    // its first image is built; null, after the source's failure is shown, when none is.
    QMdiSubWindow* OpenArrivingSeries(std::shared_ptr<ISeriesFileSource> source);
    // Shows the new window; from then on each series it shows reports once that it had
    // saved graphics that cannot be shown.
    void InitialUpdateFrame(QMdiSubWindow* frame, CPixraDoc& document, bool makeVisible);

    // The open series documents, in the order they were opened.
    std::vector<CPixraDoc*> Documents() const;
    // The window of an open document, or null.
    QMdiSubWindow* FrameOf(const CPixraDoc& document) const;

private:
    struct OpenDocument {
        CPixraDoc* document;
        QPointer<QMdiSubWindow> frame; // owns the document
    };
    void Prune() const;
    QMdiSubWindow* OpenNew(const std::filesystem::path& path, std::unique_ptr<dcm::CDicomImage> parsed);
    // Puts an opened document into a series window of its own, which the template tracks;
    // null without a window factory or when it makes none.
    QMdiSubWindow* AddFrame(std::unique_ptr<CPixraDoc> document, std::unique_ptr<CQueuedDelivery> delivery);

    std::shared_ptr<const CMediaCatalogue> m_catalogue;
    UiServices& m_ui;
    FrameFactory m_frameFactory;
    DocumentFactory m_documentFactory;
    CSeriesLoaderOptions m_readOptions;
    mutable std::vector<OpenDocument> m_open;
    int m_untitled = 0;
};

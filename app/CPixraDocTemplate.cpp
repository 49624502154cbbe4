/*
 * Opens series documents and keeps a registry pairing each document with its series window. A file
 * is parsed once in MatchDocType: if an open document's first image has the same Series Instance
 * UID, that window is restored and activated instead; otherwise the parsed image goes to a new
 * document through OpenNew. OpenNew and OpenArrivingSeries both build a document from the factory
 * and create its queued delivery before loading. They then hand both to AddFrame, which asks the
 * frame factory for a window and records the pair, and InitialUpdateFrame shows and activates it.
 * Prune drops entries whose window was destroyed before each lookup.
 */
#include "app/CPixraDocTemplate.h"

#include <algorithm>
#include <new>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/CQueuedDelivery.h"
#include "app/StringTable.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "display/UiServices.h"

namespace {

// The Series Instance UID of a document's first image; empty when it has none.
std::string FirstSeriesUid(const CPixraDoc& document) {
    const CSeriesImage* first = document.GetImage(0);
    if (!first)
        return {};
    return first->image().GetSeriesInstanceUID();
}

} // namespace

CPixraDocTemplate::CPixraDocTemplate(std::shared_ptr<const CMediaCatalogue> catalogue, UiServices& ui)
    : m_catalogue(std::move(catalogue)), m_ui(ui) {
    // Reads m_catalogue through this at each call, so documents created after the catalogue is
    // replaced get the new one.
    m_documentFactory = [this] { return std::make_unique<CPixraDoc>(m_catalogue, m_ui, m_readOptions); };
}

CPixraDocTemplate::~CPixraDocTemplate() = default;

void CPixraDocTemplate::Prune() const {
    // The frame pointer turns null once its window is destroyed; that entry is then no longer
    // listed or matched.
    std::erase_if(m_open, [](const OpenDocument& open) { return open.frame.isNull(); });
}

std::vector<CPixraDoc*> CPixraDocTemplate::Documents() const {
    Prune();
    std::vector<CPixraDoc*> documents;
    for (const OpenDocument& open : m_open)
        documents.push_back(open.document);
    return documents;
}

QMdiSubWindow* CPixraDocTemplate::FrameOf(const CPixraDoc& document) const {
    Prune();
    for (const OpenDocument& open : m_open)
        if (open.document == &document)
            return open.frame;
    return nullptr;
}

CPixraDocTemplate::Confidence CPixraDocTemplate::MatchDocType(const std::filesystem::path& path,
                                                              CPixraDoc*& matchedDocument,
                                                              std::unique_ptr<dcm::CDicomImage>* parsed) {
    matchedDocument = nullptr;
    // Read as a series' loader reads, so that the document's loader can take the image.
    std::unique_ptr<dcm::CDicomImage> image = CSeriesLoader::ParseFile(path.string(), {}, m_readOptions);
    if (!image)
        return Confidence::noAttempt;
    // Throws when the file has no Series Instance UID: the caller reports the file.
    const std::string uid = image->GetSeriesInstanceUID();
    Prune();
    for (const OpenDocument& open : m_open) {
        // Only each open document's first image is compared; a document without images yields an
        // empty UID.
        if (FirstSeriesUid(*open.document) != uid)
            continue;
        QMdiSubWindow* frame = open.frame;
        if (frame->isMinimized())
            frame->showNormal();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
        else
            frame->activateWindow();
        matchedDocument = open.document;
        return Confidence::yesAlreadyOpen;
    }
    // Only a series not yet open hands the parsed image on; on a match it is discarded with this
    // function's scope.
    if (parsed)
        *parsed = std::move(image);
    return Confidence::yesAttemptNative;
}

QMdiSubWindow* CPixraDocTemplate::OpenDocumentFile(const std::filesystem::path& path) {
    if (path.empty())
        return OpenNew(path, nullptr);
    try {
        CPixraDoc* matched = nullptr;
        std::unique_ptr<dcm::CDicomImage> parsed;
        // For example, a file of a series already shown returns that window without a new
        // document, and an unreadable file warns and returns null.
        switch (MatchDocType(path, matched, &parsed)) {
        case Confidence::yesAlreadyOpen:
            return FrameOf(*matched);
        case Confidence::noAttempt:
            (void)m_ui.ShowMessage(strings::kFailedToOpen, MessageIcon::Warning, MessageButtons::Ok);
            return nullptr;
        case Confidence::yesAttemptNative:
            return OpenNew(path, std::move(parsed));
        }
    } catch (const dcm::CDicomException&) {
        // A file that reads but lacks what a series needs (only its meta group, say).
    } catch (const std::bad_alloc&) {
        (void)m_ui.ShowMessage(strings::kMemoryError, MessageIcon::Error, MessageButtons::Ok);
        return nullptr;
    }
    (void)m_ui.ShowMessage(strings::kFailedToOpen, MessageIcon::Warning, MessageButtons::Ok);
    // Reached after a CDicomException, such as the missing Series Instance UID thrown in
    // MatchDocType.
    return nullptr;
}

QMdiSubWindow* CPixraDocTemplate::OpenArrivingSeries(std::shared_ptr<ISeriesFileSource> source) {
    std::unique_ptr<CPixraDoc> document = m_documentFactory();
    auto delivery = std::make_unique<CQueuedDelivery>(*document);
    // Taken before the shared pointer is moved into the document; it is read below for the failure
    // text.
    const ISeriesFileSource& watched = *source;
    if (!document->LoadArrivingSeries(std::move(source))) {
        // An empty failure text falls back to the generic warning.
        const std::string failure = watched.Failure();
        (void)m_ui.ShowMessage(failure.empty() ? std::string(strings::kFailedToOpen) : failure,
                               MessageIcon::Warning, MessageButtons::Ok);
        return nullptr;
    }
    CPixraDoc& opened = *document;
    QMdiSubWindow* frame = AddFrame(std::move(document), std::move(delivery));
    if (frame)
        InitialUpdateFrame(frame, opened, true);
    return frame;
}

QMdiSubWindow* CPixraDocTemplate::AddFrame(std::unique_ptr<CPixraDoc> document,
                                           std::unique_ptr<CQueuedDelivery> delivery) {
    // Without a frame factory the document is destroyed as its unique pointer leaves scope, and
    // null is returned.
    if (!m_frameFactory)
        return nullptr;
    // Taken before the move, so the registry can record the document that the new window now
    // holds.
    CPixraDoc& opened = *document;
    QMdiSubWindow* frame = m_frameFactory(std::move(document), std::move(delivery));
    // A null window leaves nothing registered.
    if (frame)
        m_open.push_back({&opened, frame});
    return frame;
}

QMdiSubWindow* CPixraDocTemplate::OpenNew(const std::filesystem::path& path,
                                          std::unique_ptr<dcm::CDicomImage> parsed) {
    std::unique_ptr<CPixraDoc> document = m_documentFactory();
    // Before the document opens: its loader takes the notifier when it starts.
    auto delivery = std::make_unique<CQueuedDelivery>(*document);
    const bool read =
        path.empty() ? document->OnNewDocument() : document->OnOpenDocument(path, std::move(parsed));
    if (!read)
        return nullptr; // the document has said why
    CPixraDoc& opened = *document;
    QMdiSubWindow* frame = AddFrame(std::move(document), std::move(delivery));
    // A failed read or a missing window returns before the counter below, so no untitled number is
    // used up.
    if (!frame)
        return nullptr;
    // A new document has no image to name its window: "Pixra1", "Pixra2", ...
    if (path.empty())
        frame->setWindowTitle(QStringLiteral("Pixra%1").arg(++m_untitled));
    InitialUpdateFrame(frame, opened, true);
    return frame;
}

void CPixraDocTemplate::InitialUpdateFrame(QMdiSubWindow* frame, CPixraDoc& document, bool makeVisible) {
    if (makeVisible) {
        frame->show();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    }
    // From now on the document says so for each series it shows, whenever an image with
    // such graphics is built (at once for those built already).
    UiServices& ui = m_ui;
    // Captures the services reference itself rather than this, so the report does not reach
    // through the template.
    document.SetUnsupportedGraphicsReport([&ui] {
        (void)ui.ShowMessage(strings::kUnsupportedGraphics, MessageIcon::Warning, MessageButtons::Ok);
    });
}

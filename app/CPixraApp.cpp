#include "app/CPixraApp.h"

#include <new>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>

#include "app/AboutDialog.h"
#include "app/CArchiveSession.h"
#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CPixraDocTemplate.h"
#include "app/CQueuedDelivery.h"
#include "app/CSourceSession.h"
#include "app/MediumLocation.h"
#include "app/StringTable.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "app/browser/LocaleDateTime.h"
#include "catalogue/MediaPaths.h"
#include "display/CPixraDoc.h"
#include "display/UiServices.h"
#include "display/overlay/OverlayFonts.h"
#include "resources/ResourceTable.h"

namespace {

CPixraApp* g_application = nullptr;

// Keys bound so that they do nothing anywhere: a series has nothing of its own to save,
// and there is nothing to edit and no pane to switch to. They never reach the image files.
bool IsKeyWithoutEffect(CommandId id) {
    switch (id) {
    case CommandId::FileSave:
    case CommandId::EditUndo:
    case CommandId::EditCut:
    case CommandId::EditCopy:
    case CommandId::EditPaste:
    case CommandId::NextPane:
    case CommandId::PrevPane:
        return true;
    default:
        return false;
    }
}

// The layout text: the resource's bytes up to the first zero byte.
std::string TextUpToZero(std::span<const std::uint8_t> bytes) {
    std::string text(bytes.begin(), bytes.end());
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

std::optional<std::string> SettingText(const QSettings& settings, const char* key) {
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString().toStdString();
}

} // namespace

CPixraApp::CPixraApp(UiServices& ui) : m_ui(ui) {
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(docs);
    g_application = this;
}

CPixraApp::~CPixraApp() {
    // A scan stops first; the series windows then close before the catalogues they read.
    m_archives.reset();
    m_sources.reset();
    m_mainFrame.reset();
    if (g_application == this)
        g_application = nullptr;
}

CPixraApp* CPixraApp::Instance() {
    return g_application;
}

void CPixraApp::Step(const CStartupOptions& options, StartupStep step) {
    if (options.onStep)
        options.onStep(step);
}

bool CPixraApp::InitInstance(const CStartupOptions& options) {
    try {
        return RunSteps(options);
    } catch (const std::bad_alloc&) {
        // Ends the program after the message: no process without a window may hold the disc.
        (void)m_ui.ShowMessage(strings::kMemoryError, MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
}

bool CPixraApp::RunSteps(const CStartupOptions& options) {
    // QApplication has set the C library's locale from the environment; numbers are read
    // and written as "5.0" whatever the user's language.
    RestoreNumericLocale();
    Step(options, StartupStep::Fonts);
    QString fontError;
    if (!LoadOverlayFonts(&fontError)) {
        (void)m_ui.ShowMessage(std::string(strings::kInitFailed) + "\n" + fontError.toStdString(),
                               MessageIcon::Error, MessageButtons::Ok);
        return false;
    }
    m_font = QFont(QStringLiteral("Verdana"));
    m_font.setPixelSize(13);

    Step(options, StartupStep::Settings);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Pixra"));
    CMediaIndexOptions indexOptions;
    indexOptions.commandLine = options.commandLine;
    if (!ResolveKeys(options, indexOptions.keys))
        return false;
    indexOptions.formatDateTime = [](const dcm::AutomationDate& dateTime) {
        return FormatDateTimeLocale(dateTime);
    };
    indexOptions.locateImage = LocateImageFile;

    Step(options, StartupStep::DocTemplate);
    m_docTemplate = std::make_unique<CPixraDocTemplate>(m_patients, m_ui);

    Step(options, StartupStep::MainFrame);
    m_mainFrame = std::make_unique<CMainFrame>(*m_patients, m_ui, m_mouseModes);
    m_mainFrame->setFont(m_font);
    CMainFrame* frame = m_mainFrame.get();
    m_docTemplate->SetFrameFactory([frame](std::unique_ptr<CPixraDoc> document,
                                           std::unique_ptr<CQueuedDelivery> delivery) -> QMdiSubWindow* {
        auto* child = new CChildFrame(std::move(document), *frame, nullptr, std::move(delivery));
        frame->AddSeriesWindow(child);
        return child;
    });
    CMainFrame::CCreateOptions createOptions;
    createOptions.indexPath = options.indexPath;
    createOptions.indexOptions = indexOptions;
    createOptions.applicationTarget = this;
    if (!m_mainFrame->Create(createOptions)) {
        m_mainFrame.reset();
        return false; // the index reader has said why
    }
    m_mainFrame->StudyBrowser()->SetOpenDocument([this](const std::string& path) { OpenDocumentFile(path); });
    // Protected media opened later find their images beside their own index.
    CMediaIndexOptions laterOptions = indexOptions;
    laterOptions.locateImage = nullptr;
    m_sources = std::make_unique<CSourceSession>(
        *m_mainFrame, m_ui, m_patients, laterOptions,
        [this](const std::filesystem::path& path) { OpenDocumentFile(path); },
        [this](std::shared_ptr<const CMediaCatalogue> catalogue) {
            m_docTemplate->SetCatalogue(std::move(catalogue));
        });
    m_mainFrame->SetOpenSources([this](const QStringList& paths) { OpenSources(paths); });
    m_archives = std::make_unique<CArchiveSession>(
        *m_mainFrame->StudyBrowser(), *m_mainFrame->ArchiveSearchBar(), m_ui,
        [this](std::shared_ptr<ISeriesFileSource> source) {
            (void)m_docTemplate->OpenArrivingSeries(std::move(source));
        },
        [frame](const QString& text) { frame->SetSourceStatus(text); });
    m_mainFrame->SetArchivesChanged([this] { m_archives->Refresh(); });

    // No file named on the command line is opened.
    Step(options, StartupStep::ShowMainFrame);
    if (options.show) {
        // Without a window manager nothing maximises a window: it then covers the screen's
        // free area by its own geometry.
        if (const QScreen* screen = m_mainFrame->screen())
            m_mainFrame->setGeometry(screen->availableGeometry());
        m_mainFrame->showMaximized();
        m_mainFrame->repaint();
    }

    Step(options, StartupStep::Dictionary);
    const pixra::CResourceTable& resources =
        options.resources ? *options.resources : pixra::CResourceTable::Builtin();
    // A table that yields no entry is as damaged as a missing one: nothing could be read.
    if (!dcm::LoadDictionaryResource(m_dictionary, resources) || m_dictionary.GetCount() == 0) {
        (void)m_ui.ShowMessage(strings::kNoDictionary, MessageIcon::Error, MessageButtons::Ok);
        return false;
    }

    Step(options, StartupStep::LayoutText);
    if (const auto layout = resources.Find("LAYOUT", 200))
        m_layoutText = TextUpToZero(*layout);

    // Once the main window shows, so that a long scan fills a visible tree.
    if (!options.sources.isEmpty())
        OpenSources(options.sources);
    return true;
}

const CMediaCatalogue& CPixraApp::patients() const {
    return m_sources ? m_sources->Catalogue() : *m_patients;
}

void CPixraApp::OpenSources(const QStringList& paths) {
    if (m_sources)
        m_sources->Open(paths);
}

bool CPixraApp::ResolveKeys(const CStartupOptions& options, CMediaKeys& keys) {
    if (options.keys) {
        keys = *options.keys;
        return true;
    }
    const QSettings settings;
    CMediaKeySettings fromSettings;
    fromSettings.key = SettingText(settings, "Media/Key");
    fromSettings.accessToken = SettingText(settings, "Media/AccessToken");
    std::string error;
    if (ResolveMediaKeys(keys, error, fromSettings))
        return true;
    (void)m_ui.ShowMessage(error, MessageIcon::Error, MessageButtons::Ok);
    return false;
}

QMdiSubWindow* CPixraApp::OpenDocumentFile(const std::filesystem::path& path) {
    return m_docTemplate ? m_docTemplate->OpenDocumentFile(path) : nullptr;
}

void CPixraApp::OnFileNew() {
    if (m_docTemplate)
        (void)m_docTemplate->OpenDocumentFile({});
}

bool CPixraApp::RaiseOpenDialog() {
    if (!m_fileOpenDialog)
        return false;
    m_fileOpenDialog->raise();
    m_fileOpenDialog->activateWindow();
    return true;
}

void CPixraApp::OnFileOpen() {
    if (!m_mainFrame || RaiseOpenDialog())
        return;
    // "All Files (*)": here "*.*" would hide the files without an extension (IM1).
    auto* dialog = new QFileDialog(m_mainFrame.get(), QString(), QString(), QStringLiteral("All Files (*)"));
    dialog->setObjectName(QStringLiteral("FileOpenDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QObject::connect(dialog, &QFileDialog::filesSelected, m_mainFrame.get(),
                     [this](const QStringList& files) {
                         if (files.isEmpty())
                             return;
                         // A file of the source shown opens as it always has; anything else is a new source.
                         if (files.size() == 1) {
                             const std::string path =
                                 QFile::encodeName(QFileInfo(files.front()).absoluteFilePath()).toStdString();
                             if (patients().ContainsImageFile(path)) {
                                 const CWaitCursor wait(m_ui);
                                 OpenDocumentFile(path);
                                 return;
                             }
                         }
                         OpenSources(files);
                     });
    m_fileOpenDialog = dialog;
    dialog->open(); // window modal; the main window's loop runs on
}

void CPixraApp::OnFileOpenSource() {
    if (!m_mainFrame || RaiseOpenDialog())
        return;
    auto* dialog = new QFileDialog(m_mainFrame.get(), QStringLiteral("Open Disc or Folder"));
    dialog->setObjectName(QStringLiteral("OpenSourceDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    QObject::connect(dialog, &QFileDialog::fileSelected, m_mainFrame.get(), [this](const QString& folder) {
        if (!folder.isEmpty())
            OpenSources({folder});
    });
    m_fileOpenDialog = dialog;
    dialog->open();
}

void CPixraApp::OnAppAbout() {
    AboutDialog about(softwareRelease(), m_mainFrame.get());
    about.exec();
}

bool CPixraApp::OnCommand(CommandId id) {
    switch (id) {
    case CommandId::AppAbout:
        OnAppAbout();
        return true;
    case CommandId::FileOpen:
        OnFileOpen();
        return true;
    case CommandId::FileOpenSource:
        OnFileOpenSource();
        return true;
    case CommandId::FileNew:
        OnFileNew();
        return true;
    default:
        // The keys that do nothing are handled by doing nothing.
        return IsKeyWithoutEffect(id);
    }
}

bool CPixraApp::OnUpdateCommand(CommandId id, CCommandState& state) {
    switch (id) {
    case CommandId::AppAbout:
    case CommandId::FileOpen:
    case CommandId::FileOpenSource:
    case CommandId::FileNew:
        state.enabled = true;
        return true;
    default:
        if (!IsKeyWithoutEffect(id))
            return false;
        state.enabled = true;
        return true;
    }
}

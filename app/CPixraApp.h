#pragma once
// The application object: owns what several parts of the program read for the whole run
// (the interface font, the data dictionary, the layout text, the media catalogue, the
// index's release text and the mouse mode all image views share), the document template
// and the main window. Start-up runs in a fixed order: font, settings, document template,
// main window (which reads the index and shows the disclaimer), the maximised window,
// then the dictionary and the layout text.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QFileDialog>
#include <QFont>
#include <QPointer>
#include <QStringList>

#include "catalogue/CMediaCatalogue.h"
#include "commands/CCommandRouter.h"
#include "dcm/CDicomDictionary.h"
#include "display/CMouseModeModel.h"

class CMainFrame;
class CPixraDocTemplate;
class CArchiveSession;
class CSourceSession;
class QMdiSubWindow;
class UiServices;

namespace pixra {
class CResourceTable;
}

// The steps of start-up, in their order, for whoever watches it.
enum class StartupStep { Fonts, Settings, DocTemplate, MainFrame, ShowMainFrame, Dictionary, LayoutText };

struct CStartupOptions {
    // The media index to read (PIXRA.XML of the program folder, as located by the caller).
    std::filesystem::path indexPath;
    // The process command line (the index reader's test switch and access token).
    std::string commandLine;
    // The media keys; unset: from the environment and the settings.
    std::optional<CMediaKeys> keys;
    // Where DICTIONARY 129 and LAYOUT 200 come from; null: those built in.
    const pixra::CResourceTable* resources = nullptr;
    // Shows the main window maximised (tests leave it hidden).
    bool show = true;
    // Called as each step begins (it may throw, to test the failures).
    std::function<void(StartupStep)> onStep;
    // Sources to open once started (paths given on the command line).
    QStringList sources;
};

class CPixraApp final : public CCommandTarget {
public:
    explicit CPixraApp(UiServices& ui);
    ~CPixraApp() override;
    CPixraApp(const CPixraApp&) = delete;
    CPixraApp& operator=(const CPixraApp&) = delete;

    // The running application, or null.
    static CPixraApp* Instance();

    // Runs start-up (first putting the C library's numbers back to "C"); false when the program is to end
    // (every message has been shown).
    [[nodiscard]] bool InitInstance(const CStartupOptions& options);

    // Opens the series of a file (or activates its window); the window, or null.
    QMdiSubWindow* OpenDocumentFile(const std::filesystem::path& path);
    // File New: an empty series document in a window of its own.
    void OnFileNew();
    // File Open: a file dialog of all files, modal to the main window but without an event
    // loop of its own. A chosen file of the source shown goes to OpenDocumentFile; other
    // files (DICOM files elsewhere, a DICOMDIR) open as a source of their own.
    void OnFileOpen();
    // Open Disc or Folder: the same for a folder, which opens as the source.
    void OnFileOpenSource();
    // The file dialog of File Open or of Open Disc or Folder while it is open, else null.
    QFileDialog* FileOpenDialog() const { return m_fileOpenDialog; }
    // Opens folders, DICOMDIR files or DICOM files as the source of the study browser.
    void OpenSources(const QStringList& paths);
    CSourceSession* Sources() const { return m_sources.get(); }
    CArchiveSession* Archives() const { return m_archives.get(); }
    void OnAppAbout();

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    CPixraDocTemplate& DocTemplate() const { return *m_docTemplate; }
    const QFont& font() const { return m_font; }
    const dcm::CDicomDictionary& dictionary() const { return m_dictionary; }
    const std::string& layoutText() const { return m_layoutText; }
    // The catalogue of the source the study browser shows.
    const CMediaCatalogue& patients() const;
    const std::string& softwareRelease() const { return patients().SoftwareRelease(); }
    CMouseModeModel& MouseModes() { return m_mouseModes; }

    // CCommandTarget: About, New, Open, and the keys that do nothing (Save, editing, panes).
    bool OnCommand(CommandId id) override;
    bool OnUpdateCommand(CommandId id, CCommandState& state) override;

private:
    bool RunSteps(const CStartupOptions& options);
    void Step(const CStartupOptions& options, StartupStep step);
    bool ResolveKeys(const CStartupOptions& options, CMediaKeys& keys);
    // Brings the open dialog of File Open or Open Disc or Folder to the front; false when none is open.
    bool RaiseOpenDialog();

    UiServices& m_ui;
    QFont m_font;
    dcm::CDicomDictionary m_dictionary;
    std::string m_layoutText;
    std::shared_ptr<CMediaCatalogue> m_patients = std::make_shared<CMediaCatalogue>();
    // Declared before the main window: it outlives every view that reads it.
    CMouseModeModel m_mouseModes;
    std::unique_ptr<CPixraDocTemplate> m_docTemplate;
    std::unique_ptr<CMainFrame> m_mainFrame;
    // Declared after the main window: it goes first.
    std::unique_ptr<CSourceSession> m_sources;
    std::unique_ptr<CArchiveSession> m_archives;
    QPointer<QFileDialog> m_fileOpenDialog;
};

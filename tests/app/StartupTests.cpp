// Start-up: its order, and how each failure ends it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include <QCoreApplication>

#include "app/CMainFrame.h"
#include "app/StringTable.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "display/overlay/OverlayFonts.h"
#include "resources/ResourceTable.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

using apptest::CTestMedium;
using Message = CRecordingUiServices::Message;

// The expected records compare text, icon and buttons, so a change to any of the three fails the
// equality checks.
const Message kDisclaimer{strings::kDisclaimer, MessageIcon::Warning, MessageButtons::Ok};
const Message kNoDictionary{strings::kNoDictionary, MessageIcon::Error, MessageButtons::Ok};

TEST(Startup, ReadsTheIndexAndWarnsBeforeTheWindowShowsThenLoadsTheDictionary) {
    const CTestMedium medium;
    CRecordingUiServices ui;
    CPixraApp app(ui);
    std::vector<StartupStep> steps;
    ASSERT_TRUE(app.InitInstance(medium.Options(&steps)));
    // The main frame is created and shown before the dictionary loads, so a dictionary failure
    // always comes after the window has appeared.
    EXPECT_EQ(steps,
              (std::vector<StartupStep>{StartupStep::Fonts, StartupStep::Settings, StartupStep::DocTemplate,
                                        StartupStep::MainFrame, StartupStep::ShowMainFrame,
                                        StartupStep::Dictionary, StartupStep::LayoutText}));
    // The disclaimer is the only message of a good start.
    EXPECT_EQ(ui.Messages(), std::vector<Message>{kDisclaimer});
    ASSERT_NE(app.MainFrame(), nullptr);
    // Only patient rows are visible after start, sorted without regard to case, so "ALPHA" comes
    // before "beta".
    EXPECT_EQ(app.MainFrame()->StudyBrowser()->VisibleLabels(), (QStringList{"ALPHA^ONE", "beta^two"}));
    // More than 1000 entries shows that the full built-in dictionary loaded, not an empty or
    // partial one.
    EXPECT_GT(app.dictionary().GetCount(), 1000u);
    // With no override resources, the layout text equals the built-in layout.
    EXPECT_EQ(app.layoutText(), BuiltinLayoutText());
    EXPECT_EQ(app.softwareRelease(), "Pixra media 1.0");
    EXPECT_EQ(QCoreApplication::organizationName(), "Orvane");
    EXPECT_EQ(QCoreApplication::applicationName(), "Pixra");
    // The catalogue keeps absolute paths: a later change of directory does not lose the images.
    EXPECT_TRUE(std::filesystem::path(medium.MediumFile(app, 'A', 0)).is_absolute());
}

TEST(Startup, AnUnreadableIndexEndsItWithTheReadersMessageAlone) {
    const CTestMedium medium;
    CRecordingUiServices ui;
    CPixraApp app(ui);
    std::vector<StartupStep> steps;
    CStartupOptions options = medium.Options(&steps);
    // This file does not exist under the medium root, so the index reader fails when opening it.
    options.indexPath = medium.Root() / "VIEWER" / "MISSING.XML";
    EXPECT_FALSE(app.InitInstance(options));
    // The reader's message is passed on unchanged and is the only one; no disclaimer comes before
    // it.
    EXPECT_EQ(ui.Messages(),
              (std::vector<Message>{{"Error: opening source file \"" + options.indexPath.string() + "\".",
                                     MessageIcon::Error, MessageButtons::Ok}}));
    // The last step reached is MainFrame, yet MainFrame() is null: creating the frame failed on
    // the index and no frame is kept.
    EXPECT_EQ(steps.back(), StartupStep::MainFrame);
    EXPECT_EQ(app.MainFrame(), nullptr);
}

TEST(Startup, AMissingOrDamagedDictionaryEndsItAfterTheMainWindowAppeared) {
    // Bytes that do not form a dictionary, used for the damaged case.
    const std::uint8_t garbage[] = {0xFF, 0x00, 'n', 'o', ' ', 't', 'a', 'g', 's'};
    const auto builtin = pixra::CResourceTable::Builtin();
    struct Case {
        const char* name;
        bool withDictionary;
    };
    // Each case builds a resource table holding the built-in layout. The first case has no
    // DICTIONARY entry and the second has one with unreadable bytes. Both must stop at the
    // Dictionary step with the same two messages.
    for (const Case c : {Case{"missing", false}, Case{"damaged", true}}) {
        const CTestMedium medium;
        pixra::CResourceTable resources;
        if (c.withDictionary)
            resources.Add("DICTIONARY", 129, garbage);
        // Find's result is dereferenced directly, so the built-in table must hold LAYOUT 200.
        resources.Add("LAYOUT", 200, *builtin.Find("LAYOUT", 200));
        CRecordingUiServices ui;
        CPixraApp app(ui);
        std::vector<StartupStep> steps;
        CStartupOptions options = medium.Options(&steps);
        options.resources = &resources;
        EXPECT_FALSE(app.InitInstance(options)) << c.name;
        EXPECT_EQ(ui.Messages(), (std::vector<Message>{kDisclaimer, kNoDictionary})) << c.name;
        EXPECT_EQ(steps.back(), StartupStep::Dictionary) << c.name;
    }
}

TEST(Startup, AMissingLayoutLeavesTheLayoutTextEmpty) {
    const CTestMedium medium;
    pixra::CResourceTable resources;
    // Only the dictionary is supplied. Without a layout resource, start-up still succeeds and the
    // layout text is empty.
    resources.Add("DICTIONARY", 129, *pixra::CResourceTable::Builtin().Find("DICTIONARY", 129));
    CRecordingUiServices ui;
    CPixraApp app(ui);
    CStartupOptions options = medium.Options();
    options.resources = &resources;
    ASSERT_TRUE(app.InitInstance(options));
    EXPECT_TRUE(app.layoutText().empty());
}

TEST(Startup, RunningOutOfMemoryEndsItAfterItsMessage) {
    // onStep throws bad_alloc when the chosen step begins. In each case start-up must end with the
    // memory message last, whatever messages came before it.
    for (const StartupStep failing : {StartupStep::DocTemplate, StartupStep::Dictionary}) {
        const CTestMedium medium;
        CRecordingUiServices ui;
        CPixraApp app(ui);
        CStartupOptions options = medium.Options();
        options.onStep = [failing](StartupStep step) {
            if (step == failing)
                throw std::bad_alloc();
        };
        EXPECT_FALSE(app.InitInstance(options));
        // This guard comes before back(), which is undefined on an empty vector.
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_EQ(ui.Messages().back(),
                  (Message{strings::kMemoryError, MessageIcon::Error, MessageButtons::Ok}));
    }
}

TEST(Startup, AMalformedMediaKeyStopsItNamingTheSettingNotTheValue) {
    const CTestMedium medium;
    // Any existing value is copied into saved, because the pointer returned by getenv can be
    // invalidated by the setenv call that follows.
    const char* previous = std::getenv("PIXRA_MEDIA_KEY");
    const std::string saved = previous ? previous : "";
    ::setenv("PIXRA_MEDIA_KEY", "not-hex-at-all-0123456789abcdef", 1);
    CRecordingUiServices ui;
    CPixraApp app(ui);
    CStartupOptions options = medium.Options();
    // With the keys reset, start-up resolves them from the environment and so reads the malformed
    // value.
    options.keys.reset();
    EXPECT_FALSE(app.InitInstance(options));
    // The variable is restored before the assertions, since a failing ASSERT returns early and
    // would leave it set for later tests.
    previous ? ::setenv("PIXRA_MEDIA_KEY", saved.c_str(), 1) : ::unsetenv("PIXRA_MEDIA_KEY");
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The message must name the variable but must not echo its value.
    EXPECT_NE(ui.Messages()[0].text.find("PIXRA_MEDIA_KEY"), std::string::npos);
    EXPECT_EQ(ui.Messages()[0].text.find("not-hex"), std::string::npos);
}

} // namespace

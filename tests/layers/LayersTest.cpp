// Every product file includes only from its own floor and the floors below it, and the
// floors that must stay free of Qt include no Qt header. Folders not in the table
// (tools, authoring, bench, tests) stand on top and may include anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct Floor {
    std::string folder;
    int level;
};

// Lowest first. A subfolder not listed belongs to the floor of its nearest listed parent.
const std::vector<Floor> kFloors = {
    {"resources", 0},      {"dcm", 1},       {"dcm/codecs", 2},
    {"pixels", 3},         {"catalogue", 4}, {"dicomweb", 5},
    {"annotate", 6},       {"display", 7},   {"display/overlay", 8},
    {"display/render", 9}, {"commands", 10}, {"display/widgets", 11},
    {"app/browser", 12},   {"app", 13},
};
// Folders whose own files (display/: not its subfolders) include no Qt header.
const std::vector<std::string> kQtFreeTrees = {"resources", "dcm", "pixels", "catalogue"};
const std::vector<std::string> kQtFreeFolders = {"display"};
// Above every product floor: a product file never includes from these.
const std::vector<std::string> kOnTop = {"tools", "authoring", "bench", "tests"};
constexpr int kTop = 1000;

bool Under(const std::string& folder, const std::string& tree) {
    return folder == tree || folder.starts_with(tree + "/");
}

// The floor of a folder: its nearest listed ancestor; none for folders on top.
std::optional<int> FloorOf(const std::string& folder) {
    const Floor* best = nullptr;
    for (const auto& floor : kFloors)
        if (Under(folder, floor.folder) && (best == nullptr || floor.folder.size() > best->folder.size()))
            best = &floor;
    if (best != nullptr)
        return best->level;
    for (const auto& top : kOnTop)
        if (Under(folder, top))
            return kTop;
    return std::nullopt;
}

bool MustBeQtFree(const std::string& folder) {
    return std::ranges::any_of(kQtFreeTrees, [&](const auto& tree) { return Under(folder, tree); }) ||
           std::ranges::find(kQtFreeFolders, folder) != kQtFreeFolders.end();
}

// Every include that breaks the rules, as "file: include".
std::vector<std::string> LayerViolations(const fs::path& root) {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex qt(R"(^\s*#\s*include\s*<(Q[A-Za-z]|qt)[^>]*>)");
    std::vector<std::string> found;
    for (const auto& floor : kFloors) {
        // Each tree once: nested floors are walked with their top folder.
        if (floor.folder.find('/') != std::string::npos || !fs::is_directory(root / floor.folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / floor.folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string folder = fs::path(file).parent_path().generic_string();
            const auto level = FloorOf(folder);
            if (!level || *level == kTop)
                continue;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (std::regex_search(line, match, quoted)) {
                    const std::string included = match[1];
                    const std::string from = fs::path(included).parent_path().generic_string();
                    const auto target = from.empty() ? level : FloorOf(from);
                    if (target && *target > *level)
                        found.push_back(file + ": " + included);
                } else if (std::regex_search(line, match, qt) && MustBeQtFree(folder)) {
                    found.push_back(file + ": <" + line.substr(line.find('<') + 1));
                }
            }
        }
    }
    std::ranges::sort(found);
    return found;
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(Layers, TheSourcesKeepToTheirFloors) {
    EXPECT_EQ(LayerViolations(PIXRA_SOURCE_ROOT), std::vector<std::string>{});
}

TEST(Layers, AnIncludeUpAFloorOrQtInAQtFreeFloorIsFound) {
    testsupport::CTempDir root;
    const fs::path r = root.Path();
    // Allowed: down, sideways in a floor, a subfolder that is its parent's floor, and
    // Qt in a display subfolder.
    Write(r / "display/CState.h", "#include \"pixels/CLut.h\"\n#include \"display/CDoc.h\"\n");
    Write(r / "annotate/archive/CArchive.cpp", "#include \"annotate/CTrack.h\"\n");
    Write(r / "display/render/Paint.cpp", "#include <QPainter>\n#include \"display/overlay/Engine.h\"\n");
    Write(r / "tools/main.cpp", "#include \"app/CPixraApp.h\"\n");
    // Not allowed.
    Write(r / "pixels/CLut.cpp", "#include <vector>\n#include \"display/CImageState.h\"\n");
    Write(r / "display/CDoc.cpp", "#include <QString>\n#include <queue>\n");
    Write(r / "display/widgets/CView.cpp", "#include \"app/CChildFrame.h\"\n");
    Write(r / "app/browser/CTree.cpp", "#include \"app/CMainFrame.h\"\n");
    Write(r / "dcm/sub/Reader.cpp", "  #  include <QtCore/QFile>\n");
    Write(r / "display/overlay/Fields.cpp", "#include \"display/render/CCellRenderer.h\"\n");
    Write(r / "catalogue/Index.cpp", "#include \"tests/support/TestFiles.h\"\n");

    EXPECT_EQ(LayerViolations(r), (std::vector<std::string>{
                                      "app/browser/CTree.cpp: app/CMainFrame.h",
                                      "catalogue/Index.cpp: tests/support/TestFiles.h",
                                      "dcm/sub/Reader.cpp: <QtCore/QFile>",
                                      "display/CDoc.cpp: <QString>",
                                      "display/overlay/Fields.cpp: display/render/CCellRenderer.h",
                                      "display/widgets/CView.cpp: app/CChildFrame.h",
                                      "pixels/CLut.cpp: display/CImageState.h",
                                  }));
}

} // namespace

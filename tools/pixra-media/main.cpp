// pixra-media: makes protected media. Keys come from the settings in the environment
// (PIXRA_MEDIA_KEY, PIXRA_ACCESS_TOKEN) or are the built-in defaults; none is ever printed.
// Every command exits 1 when its output (a file, a medium or standard output) cannot be
// written whole.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/media/DemoMedium.h"
#include "authoring/media/EncryptStream.h"
#include "authoring/media/MediumBuilder.h"
#include "catalogue/ArchiveCatalogue.h"
#include "catalogue/ArchiveCredentials.h"
#include "catalogue/CDicomWebArchive.h"
#include "catalogue/CMediaKeys.h"
#include "catalogue/CatalogueSource.h"
#include "catalogue/DecryptStream.h"
#include "catalogue/messages.h"
#include "dicomweb/CQtArchiveHttp.h"
#include "resources/ResourceTable.h"
#include "tools/StandardOutput.h"

#include <QtCore/QCoreApplication>
#include <unistd.h>

namespace {

constexpr const char* kUsage =
    "usage: pixra-media encode [--token] PLAIN PROTECTED   protect an index text\n"
    "       pixra-media decode PROTECTED                   print the index text\n"
    "       pixra-media build --out MEDIUM SOURCE...       make a medium from DICOM sources\n"
    "       pixra-media list SOURCE                        print the catalogue of a source\n"
    "       pixra-media list [--user NAME] URL             print the studies of a DICOMweb archive\n"
    "       pixra-media demo --out MEDIUM                  make the demonstration medium\n"
    "--token writes the access-token header instead of the header line.\n"
    "A SOURCE is a protected medium, a medium with a DICOMDIR, a DICOMDIR, a folder or a file.\n"
    "An archive's password (with --user) or bearer token is taken from PIXRA_ARCHIVE_TOKEN.\n";

// Returns 2 so that a misuse is told apart from an operation that failed, which returns 1; callers
// return the value directly.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file gives an empty vector and true.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only badbit counts as a read failure here.
    return !in.bad();
}

// Closing is checked too: the last of the bytes reach the file only then.
bool WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // An existing file at the path is truncated and overwritten.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // A failed open leaves failbit set and later writes fail too, so this one test covers opening,
    // writing and closing.
    return !out.fail();
}

int Encode(const std::vector<std::string_view>& args, const CMediaKeys& keys) {
    // The line header is the default; "--token" anywhere among the arguments switches it, and
    // repeating the flag changes nothing.
    auto header = authoring::HeaderKind::Line;
    std::vector<std::string> files;
    for (const auto arg : args) {
        if (arg == "--token")
            header = authoring::HeaderKind::AccessToken;
        else
            files.emplace_back(arg);
    }
    // Exactly two names are needed, the plain text first and the protected output second.
    if (files.size() != 2)
        return Usage();
    std::vector<std::uint8_t> plain;
    if (!ReadFile(files[0], plain)) {
        std::fprintf(stderr, "pixra-media: cannot read %s\n", files[0].c_str());
        return 1;
    }
    CProtectedData data;
    data.text.assign(plain.begin(), plain.end());
    // This is only a warning; the text is still encoded with the zero byte in it.
    if (data.text.find('\0') != std::string::npos)
        std::fprintf(stderr, "pixra-media: warning: %s holds a zero byte; readers stop the text there\n",
                     files[0].c_str());
    if (!WriteFile(files[1], authoring::EncryptStream(data, keys, header))) {
        std::fprintf(stderr, "pixra-media: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}

int Decode(const std::vector<std::string_view>& args, const CMediaKeys& keys) {
    if (args.size() != 1)
        return Usage();
    const std::string path(args[0]);
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        std::fprintf(stderr, "pixra-media: cannot read %s\n", path.c_str());
        return 1;
    }
    std::string text;
    std::string message;
    // Either header form: with the token "on the command line" the token header is expected.
    bool decoded = DecryptStream(bytes, keys, {}, text, message);
    if (!decoded && message == catalogue::msg::kNotEncrypted) {
        std::string tokenMessage;
        decoded = DecryptStream(bytes, keys, keys.accessToken, text, tokenMessage);
        // When the second attempt also says "not encrypted", the first message is kept; any other
        // failure of the second attempt replaces it.
        if (!decoded && tokenMessage != catalogue::msg::kNotEncrypted)
            message = tokenMessage;
    }
    if (!decoded) {
        std::fprintf(stderr, "pixra-media: %s: %s\n", path.c_str(), message.c_str());
        return 1;
    }
    // The fwrite result is not checked here; a failed write leaves the stream's error flag set for
    // main to find.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0; // main checks that standard output took the text
}

// Shows where a long run is, at most about once a second, on standard error; a run
// that showed progress also shows its end.
authoring::ProgressCallback Progress() {
    struct State {
        std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
        bool shown = false;
    };
    // The state is shared, so every copy of the returned callback throttles against the same time
    // of last report.
    auto state = std::make_shared<State>();
    return [state](std::string_view stage, std::size_t done, std::size_t total) {
        const auto now = std::chrono::steady_clock::now();
        // An end counts only after an earlier line was shown, so a run that finishes within a
        // second prints nothing at all.
        const bool end = done == total && state->shown;
        // The first call measures from the moment Progress was called: a call at 0/10 half a
        // second later is skipped.
        if (!end && now - state->last < std::chrono::seconds(1))
            return;
        state->last = now;
        // After the final line, shown is false again, so later done == total calls are throttled
        // once more.
        state->shown = done != total;
        std::fprintf(stderr, "pixra-media: %.*s %zu/%zu\n", static_cast<int>(stage.size()), stage.data(),
                     done, total);
    };
}

// Reports go to standard output: skipped files, then warnings, then the totals line; the status is
// always 0.
int Report(const authoring::MediumSummary& summary, const std::filesystem::path& out) {
    for (const auto& skipped : summary.skipped)
        std::printf("skipped %s: %s\n", skipped.path.string().c_str(), skipped.reason.c_str());
    for (const auto& warning : summary.warnings)
        std::printf("warning: %s\n", warning.c_str());
    std::printf("%s: %zu patients, %zu studies, %zu series, %zu images, %zu skipped files\n",
                out.string().c_str(), summary.patients, summary.studies, summary.series, summary.images,
                summary.skipped.size());
    return 0;
}

// "--out MEDIUM" and the remaining arguments.
bool SplitOut(const std::vector<std::string_view>& args, std::filesystem::path& out,
              std::vector<std::filesystem::path>& rest) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing "--out" with no value becomes an input path, and a later "--out" replaces an
        // earlier one: "--out a x --out b" gives out b and input x.
        if (args[i] == "--out" && i + 1 < args.size())
            out = std::filesystem::path(args[++i]);
        else
            rest.emplace_back(args[i]);
    }
    // Without an output folder the caller answers with the usage text.
    return !out.empty();
}

// Every medium carries the user manual beside the program and the index.
bool WriteManual(const std::filesystem::path& medium) {
    const auto manual = pixra::CResourceTable::Builtin().Find("MANUAL", 1);
    if (!manual) {
        std::fprintf(stderr, "pixra-media: the built-in manual is missing\n");
        return false;
    }
    // WriteFile does not create directories, so the VIEWER folder must already exist under the
    // medium.
    if (!WriteFile(medium / "VIEWER" / "MANUAL.MD", *manual)) {
        std::fprintf(stderr, "pixra-media: cannot write %s\n", (medium / "VIEWER" / "MANUAL.MD").c_str());
        return false;
    }
    return true;
}

int Build(const std::vector<std::string_view>& args, const CMediaKeys& keys) {
    authoring::BuildOptions options;
    options.keys = keys;
    // At least one source is required as well as the output folder.
    if (!SplitOut(args, options.out, options.inputs) || options.inputs.empty())
        return Usage();
    authoring::MediumSummary summary;
    std::string error;
    if (!authoring::BuildMedium(options, summary, error, Progress())) {
        std::fprintf(stderr, "pixra-media: %s\n", error.c_str());
        return 1;
    }
    // The manual is written only after the medium is built, and failing to write it still gives
    // status 1 although the medium is already on disk.
    if (!WriteManual(options.out))
        return 1;
    return Report(summary, options.out);
}

bool IsArchiveUrl(std::string_view text) {
    return text.starts_with("https://") || text.starts_with("http://");
}

// Plain HTTP to another machine: asked on the terminal, refused without one.
bool AskPlainHttp(const std::string& host) {
    // Without a terminal on standard input, plain HTTP is refused without a prompt.
    if (!::isatty(STDIN_FILENO))
        return false;
    std::fprintf(
        stderr,
        "pixra-media: %s is plain HTTP: credentials and images would travel unencrypted. Use it? [y/N] ",
        host.c_str());
    char answer[16] = {};
    // Only the first character is read: "y" or "Y" accepts, while an empty line or end of input
    // refuses.
    return std::fgets(answer, sizeof answer, stdin) != nullptr && (answer[0] == 'y' || answer[0] == 'Y');
}

// The studies of an archive with their series, in the catalogue's text.
int ListArchive(const std::string& url, const std::string& user) {
    // QCoreApplication keeps a reference to argc and to argv, so both live on the stack until the
    // function returns, and argv ends with a null entry.
    int argc = 1;
    char name[] = "pixra-media";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    CArchiveCredentials credentials;
    if (const auto secret = SecretFromEnvironment()) {
        // With a secret, the absence of a user name means bearer authentication and a user name
        // means basic; with neither, the default credentials are left untouched.
        credentials.kind = user.empty() ? ArchiveAuthentication::Bearer : ArchiveAuthentication::Basic;
        credentials.user = user;
        credentials.secret = *secret;
    } else if (!user.empty()) {
        std::fprintf(stderr, "pixra-media: --user needs the password in PIXRA_ARCHIVE_TOKEN\n");
        return 1;
    }
    // AskPlainHttp is passed as the callback that decides about plain HTTP, and it is given the
    // host.
    CQtArchiveHttp http(url, credentials, AskPlainHttp);
    CDicomWebArchive archive(url, http);
    std::printf("archive: %s\n", archive.BaseUrl().c_str());
    // The flush puts the archive line out before any prompt or error written to standard error.
    std::fflush(stdout);
    CArchiveQuery everything;
    // The default modality filter is emptied so that the study search is not limited by it.
    everything.modality.clear();
    std::vector<CArchiveStudy> studies;
    std::string error;
    if (!archive.SearchStudies(everything, studies, error)) {
        std::fprintf(stderr, "pixra-media: %s\n", error.c_str());
        return 1;
    }
    std::map<std::string, std::vector<CArchiveSeries>> series;
    for (const auto& study : studies) {
        // series[...] creates each study's entry before the search fills it; the first study whose
        // series search fails ends the whole listing with 1.
        if (!archive.SearchSeries(study.studyUid, series[study.studyUid], error)) {
            std::fprintf(stderr, "pixra-media: %s\n", error.c_str());
            return 1;
        }
    }
    std::size_t studyCount = 0, seriesCount = 0, images = 0;
    const auto patients = ArchiveCatalogue(studies, series);
    for (const auto& patient : patients) {
        std::printf("%s\n", patient.name.c_str());
        for (const auto& study : patient.studies) {
            ++studyCount;
            std::printf("  %s\n", study.label.c_str());
            for (const auto& entry : study.series) {
                ++seriesCount;
                const std::size_t count =
                    static_cast<std::size_t>(std::max(0, entry.record.instanceCount.value_or(0)));
                images += count;
                std::printf("    %s (%zu images)\n", entry.label.c_str(), count);
            }
        }
    }
    // Archives have no skipped files, but the totals line keeps the same form as for other
    // sources.
    std::printf("%zu patients, %zu studies, %zu series, %zu images, 0 skipped files\n", patients.size(),
                studyCount, seriesCount, images);
    return 0;
}

// The catalogue of a source, as the viewer would show it: a directory that cannot be read
// whole gives way to a scan of its medium.
int List(const std::vector<std::string_view>& args, const CMediaKeys& keys) {
    // "--user" is accepted only in this exact form: three arguments, the flag first and a URL
    // last.
    if (args.size() == 3 && args[0] == "--user" && IsArchiveUrl(args[2]))
        return ListArchive(std::string(args[2]), std::string(args[1]));
    if (args.size() != 1)
        return Usage();
    if (IsArchiveUrl(args[0]))
        return ListArchive(std::string(args[0]), {});
    CMediaIndexOptions options;
    options.keys = keys;
    CMediaCatalogue catalogue;
    COpenedSource opened = OpenCatalogueSource(std::filesystem::path(args[0]), options, catalogue);
    std::printf("%s: %s\n", CatalogueSourceName(opened.kind),
                (opened.indexFile.empty() ? opened.root : opened.indexFile).string().c_str());
    if (!opened.message.empty())
        std::printf("message: %s\n", opened.message.c_str());
    // The skipped files of the opening are taken first, because a scan below replaces them.
    std::vector<CSkippedFile> skipped = std::move(opened.skipped);
    // Its name and any message are printed even when no source could be opened.
    if (opened.kind == CatalogueSourceKind::None)
        return 1;
    // A scan replaces both the catalogue and the skipped list; the "instead" line appears only
    // when the source was a DICOMDIR.
    if (opened.scan) {
        if (opened.kind == CatalogueSourceKind::DicomDir)
            std::printf("scanning %s instead\n", opened.scan->Folder().string().c_str());
        auto scanned = opened.scan->Run();
        catalogue.Assign(std::move(scanned.patients));
        skipped = std::move(scanned.skipped);
    }
    std::size_t studies = 0, series = 0, images = 0;
    for (const auto& patient : catalogue.Patients()) {
        std::printf("%s\n", patient.name.c_str());
        for (const auto& study : patient.studies) {
            ++studies;
            std::printf("  %s\n", study.label.c_str());
            for (const auto& entry : study.series) {
                ++series;
                // The image count sums the image entries of each series in the catalogue.
                images += entry.images.size();
                std::printf("    %s (%zu images)\n", entry.label.c_str(), entry.images.size());
            }
        }
    }
    std::printf("%zu patients, %zu studies, %zu series, %zu images, %zu skipped files\n",
                catalogue.Patients().size(), studies, series, images, skipped.size());
    for (const auto& file : skipped)
        std::printf("skipped %s: %s\n", file.path.c_str(), file.reason.c_str());
    return 0;
}

int Demo(const std::vector<std::string_view>& args, const CMediaKeys& keys) {
    std::filesystem::path out;
    std::vector<std::filesystem::path> rest;
    // The demonstration medium takes no sources, so any argument other than "--out MEDIUM" gives
    // the usage text.
    if (!SplitOut(args, out, rest) || !rest.empty())
        return Usage();
    authoring::MediumSummary summary;
    std::string error;
    if (!authoring::WriteDemoMedium(out, keys, summary, error, Progress())) {
        std::fprintf(stderr, "pixra-media: %s\n", error.c_str());
        return 1;
    }
    if (!WriteManual(out))
        return 1;
    return Report(summary, out);
}

int RunCommand(std::string_view command, const std::vector<std::string_view>& args) {
    // Keys are resolved before the command is looked at, so a key error fails every command with
    // 1, even an unknown one.
    CMediaKeys keys;
    std::string error;
    if (!ResolveMediaKeys(keys, error)) {
        std::fprintf(stderr, "pixra-media: %s\n", error.c_str());
        return 1;
    }
    if (command == "encode")
        return Encode(args, keys);
    if (command == "decode")
        return Decode(args, keys);
    if (command == "build")
        return Build(args, keys);
    if (command == "list")
        return List(args, keys);
    if (command == "demo")
        return Demo(args, keys);
    // An unknown command gets the usage text and status 2.
    return Usage();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    // Everything after the command word goes to the command as its arguments.
    const int status = RunCommand(argv[1], std::vector<std::string_view>(argv + 2, argv + argc));
    // A failed standard output turns only success into 1; a command's own non-zero status is kept.
    if (!StandardOutputWritten("pixra-media") && status == 0)
        return 1;
    return status;
}

/*
 * Parses pixra-render's arguments into CRenderOptions and holds the usage text. ParseRenderOptions
 * walks the arguments once: each --name value or --name=value pair goes to SetOption, which checks
 * its range and stores it, and everything else is kept as positional. Only after the walk does it
 * choose the form, since --out may stand anywhere. Numbers come from std::from_chars through
 * Number and Pair, which accept a text only when all of it is the number.
 */
#include "tools/pixra-render/RenderOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include <QFile>

// The limits quoted here are the ones SetOption enforces; 8192 is CRenderOptions::kMaxSide.
const char* const kRenderUsage =
    "usage: pixra-render FILE OUT.(png|jpg|bmp) [--size WxH] [--window C,W] [--orientation N]\n"
    "                    [--zoom F] [--mode 0|1|2] [--cap N] [--frame N]\n"
    "       pixra-render FILE|DIR... --out DIR [--format png|jpg|bmp] [--all-frames] [options]\n"
    "  --size WxH        cell size in pixels (default 512x512, at most 8192 a side)\n"
    "  --window C,W      window centre and width\n"
    "  --orientation N   0 as stored, 1 90 right, 2 180, 3 90 left, 4 mirrored, 5 transposed,\n"
    "                    6 flipped, 7 transposed the other way\n"
    "  --zoom F          zoom by F after fitting the image to the cell\n"
    "  --mode M          overlay: 0 none, 1 richest layout that fits (default), 2 capped\n"
    "  --cap N           highest layout level in mode 2 (default 2)\n"
    "  --frame N         the frame of a multi-frame file, from 1 (default 1)\n"
    "With --out, every file named and every file in the folders named (and their subfolders)\n"
    "is drawn into DIR under its name relative to the folder named (a file named: its own\n"
    "name), a .dcm or .dicom ending replaced by the format's, any other name extended by it:\n"
    "  --out DIR         the output folder, made when missing\n"
    "  --format F        png (default), jpg or bmp\n"
    "  --all-frames      every frame; a file of several frames gives NAME-N.png for frame N,\n"
    "                    N padded with zeros to the width of the frame count\n";

namespace {

// A whole text as one number of the type, nothing before or after it.
template <typename T> std::optional<T> Number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and skips neither spaces nor a leading plus, and stop != end
    // rejects trailing text, so "12" parses but " 12", "+12", "12x" and "" do not.
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Two numbers joined by `separator`.
template <typename T> std::optional<std::pair<T, T>> Pair(std::string_view text, char separator) {
    // The first separator splits the text, so "10x20x3" leaves "20x3" as the second half, which
    // Number then rejects.
    const auto at = text.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    auto first = Number<T>(text.substr(0, at));
    auto second = Number<T>(text.substr(at + 1));
    if (!first || !second)
        return std::nullopt;
    return std::pair{*first, *second};
}

bool SetOption(CRenderOptions& options, std::string_view name, std::string_view value, std::string& error) {
    if (name == "--size") {
        auto size = Pair<int>(value, 'x');
        if (!size || size->first < 1 || size->second < 1 || size->first > CRenderOptions::kMaxSide ||
            size->second > CRenderOptions::kMaxSide) {
            error = "--size wants WxH, each from 1 to 8192";
            return false;
        }
        options.width = size->first;
        options.height = size->second;
    } else if (name == "--window") {
        auto window = Pair<int>(value, ',');
        // For example "40,400" gives centre 40 and width 400, while "40,0" fails on the width.
        if (!window || window->first < -16384 || window->first > 16383 || window->second < 1 ||
            window->second > 32767) {
            error = "--window wants C,W with C from -16384 to 16383 and W from 1 to 32767";
            return false;
        }
        options.window = CRenderWindow{window->first, window->second};
    } else if (name == "--orientation") {
        auto code = Number<int>(value);
        if (!code || *code < 0 || *code > 7) {
            error = "--orientation wants 0 to 7";
            return false;
        }
        options.orientation = *code;
    } else if (name == "--zoom") {
        auto factor = Number<double>(value);
        // isfinite is needed because from_chars reads "inf" and "nan" into a double.
        if (!factor || !std::isfinite(*factor) || *factor <= 0.0 || *factor > 1000.0) {
            error = "--zoom wants a factor above 0 and at most 1000";
            return false;
        }
        options.zoom = *factor;
    } else if (name == "--mode") {
        auto mode = Number<int>(value);
        if (!mode || *mode < 0 || *mode > 2) {
            error = "--mode wants 0, 1 or 2";
            return false;
        }
        options.mode = *mode;
    } else if (name == "--cap") {
        auto cap = Number<int>(value);
        if (!cap || *cap < 0 || *cap > 1000) {
            error = "--cap wants a level from 0 to 1000";
            return false;
        }
        options.cap = *cap;
    } else if (name == "--out") {
        // An empty folder would leave IsBatch false and quietly select the one-file form, so
        // "--out=" is refused here.
        if (value.empty()) {
            error = "--out wants a folder";
            return false;
        }
        options.outFolder = QFile::decodeName(QByteArray(value.data(), qsizetype(value.size())));
    } else if (name == "--format") {
        if (value == "png")
            options.format = PictureFormat::Png;
        else if (value == "jpg")
            options.format = PictureFormat::Jpeg;
        else if (value == "bmp")
            options.format = PictureFormat::Bmp;
        else {
            error = "--format wants png, jpg or bmp";
            return false;
        }
    } else if (name == "--frame") {
        auto frame = Number<int>(value);
        if (!frame || *frame < 1) {
            error = "--frame wants a frame number from 1";
            return false;
        }
        options.frame = *frame;
    } else {
        // Names of the flag --all-frames never reach here with a value; ParseRenderOptions refuses
        // that before calling.
        error = "unknown option " + std::string(name);
        return false;
    }
    return true;
}

QString FromArgument(std::string_view text) {
    return QFile::decodeName(QByteArray(text.data(), qsizetype(text.size())));
}

} // namespace

std::optional<CRenderOptions> ParseRenderOptions(std::span<const char* const> args, std::string& error) {
    CRenderOptions options;
    std::vector<std::string_view> positional;
    // --all-frames and --format are recorded as they appear; if the one-file form is chosen, the
    // error names the first of them.
    std::vector<std::string_view> batchOnly; // the options that make sense with --out only
    bool frameGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--all-frames") {
            options.allFrames = true;
            batchOnly.push_back(arg);
        } else if (arg.size() > 2 && arg.starts_with("--")) {
            std::string_view name = arg;
            std::string_view value;
            if (const auto equals = arg.find('='); equals != std::string_view::npos) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // Without '=', the next argument is taken as the value whatever it looks like, so
                // "--zoom --mode" gives --zoom the value "--mode", which then fails to parse.
                value = args[++i];
            } else {
                error = std::string(arg) + " wants a value";
                return std::nullopt;
            }
            // "--all-frames=x" lands here because the exact match above sees only the bare flag.
            if (name == "--all-frames") {
                error = "--all-frames takes no value";
                return std::nullopt;
            }
            if (!SetOption(options, name, value, error))
                return std::nullopt;
            // --format is recorded only once SetOption has accepted it; the one-file form takes
            // its format from the output name instead.
            if (name == "--format")
                batchOnly.push_back(name);
            // Remembered so that --frame can be refused together with --all-frames once the form
            // is known.
            frameGiven = frameGiven || name == "--frame";
        } else {
            positional.push_back(arg);
        }
    }
    // The form is chosen only after every argument is read, so --out works anywhere on the line.
    if (options.IsBatch()) {
        if (positional.empty()) {
            error = "--out wants at least one input file or folder";
            return std::nullopt;
        }
        if (options.allFrames && frameGiven) {
            error = "--frame and --all-frames exclude each other";
            return std::nullopt;
        }
        // Every positional argument is an input here; none is taken as an output file.
        for (const auto input : positional)
            options.inputs.push_back(FromArgument(input));
        return options;
    }
    if (!batchOnly.empty()) {
        error = std::string(batchOnly.front()) + " goes with --out";
        return std::nullopt;
    }
    if (positional.size() != 2) {
        error = "wants one input file and one output file";
        return std::nullopt;
    }
    options.input = FromArgument(positional[0]);
    options.output = FromArgument(positional[1]);
    // The output name's ending decides the format, replacing the Png default.
    const auto format = PictureFormatFor(options.output);
    if (!format) {
        error = "the output file must end in .png, .jpg or .bmp";
        return std::nullopt;
    }
    options.format = *format;
    return options;
}

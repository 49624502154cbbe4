// pixra-dump FILE...: reads each file with the toolkit and prints every element,
// then the scanner's private attributes. Exit 0 when every file was read whole,
// 1 when a read failed part-way, 2 when a file cannot be opened or is not a DICOM file,
// 3 when the output cannot be written (the files after that one are not read).

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "dcm/dictionary.h"
#include "dcm/image.h"
#include "dcm/stream.h"
#include "dcm/tags.h"
#include "tools/StandardOutput.h"
#include "tools/pixra-dump/DumpPrinter.h"

namespace {

constexpr int kOutputFailed = 3;

int DumpFile(const std::filesystem::path& path, const dcm::CDicomDictionary& dictionary, bool banner) {
    if (banner)
        std::cout << "# " << path.string() << '\n';
    auto buffer = dcm::CFileBuffer::FromFile(path);
    if (!buffer) {
        std::cerr << path.string() << ": cannot open\n";
        return 2;
    }
    dcm::CDicomImage image;
    std::string failure;
    const bool complete =
        image.LoadBuffer({buffer->Bytes(), buffer->Size()}, dictionary, &failure) && failure.empty();
    if (!image.IsMetaRead() && image.GetCount() == 0) {
        std::cerr << path.string() << ": not a DICOM file (" << failure << ")\n";
        return 2;
    }
    dump::PrintDataSet(std::cout, image, dictionary);
    dump::PrintPrivateAttributes(std::cout, image);
    dump::PrintEncapsulatedPixelData(std::cout, image);
    if (!StandardOutputWritten("pixra-dump"))
        return kOutputFailed;
    if (!complete) {
        std::cerr << "error: " << failure << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pixra-dump FILE...\n");
        return 2;
    }
    const dcm::CDicomDictionary& dictionary = dcm::BuiltinDictionary();
    if (dictionary.GetCount() == 0) {
        std::fprintf(stderr, "Error: cannot open dicom dictionary.\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc && status != kOutputFailed; ++i)
        status = std::max(status, DumpFile(argv[i], dictionary, argc > 2));
    // The banner of a file that cannot be opened is written only here.
    if (status != kOutputFailed && !StandardOutputWritten("pixra-dump"))
        return kOutputFailed;
    return status;
}

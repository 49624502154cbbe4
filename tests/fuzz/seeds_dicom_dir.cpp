// Seeds for the DICOMDIR reader: made-up directories with correct and broken offsets, and
// real ones (explicit, implicit and big-endian, edited ones) when the real data is at hand.
#include <cstdlib>
#include <string>

#include "tests/catalogue/DicomDirWriter.h"
#include "tests/fuzz/Seeds.h"

namespace {

using cataloguetest::DirLayout;

// Three images: two share patient P1 and study 1.2.1 with different series, and the third has its
// own patient and study. Its file path is lower case, has a subfolder and ends in ";1".
const std::vector<cataloguetest::MadeUpImage> kImages = {
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.1", "T1", 1, 2, "DICOM/IM1"},
    {"P1", "DOE^JANE", "1.2.1", "20240102", "Head", "1.2.1.2", "T2", 2, 1, "DICOM/IM2"},
    {"P2", "ROE^RICHARD", "1.2.2", "20230505", "Knee", "1.2.2.1", "PD", 1, 1, "dicom/sub/im3;1"},
};

// Builds records from kImages, writes a DICOMDIR with the given layout, and stores only its bytes.
void Write(const std::filesystem::path& file, const DirLayout& layout) {
    fuzzseeds::WriteSeed(file,
                         cataloguetest::WriteDicomDir(cataloguetest::RecordsFor(kImages), layout).bytes);
}

// Does nothing unless PIXRA_REAL_DATA is set. Each named file is taken from the HEAD commit of the
// git repository under that root by git show through the shell, and is redirected into
// real-<name>.
void CopyReal(const std::filesystem::path& dir) {
    const char* root = std::getenv("PIXRA_REAL_DATA");
    if (!root)
        return;
    const auto repository = std::filesystem::path(root) / "pydicom+pydicom" / "repo";
    for (const char* name : {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-nooffset",
                             "DICOMDIR-reordered", "DICOMDIR-nopatient"}) {
        const std::string command = std::string("git --git-dir='")
                                        .append(repository.string())
                                        .append("' show HEAD:src/pydicom/data/test_files/dicomdirtests/")
                                        .append(name)
                                        .append(" > '")
                                        .append((dir / (std::string("real-") + name)).string())
                                        .append("' 2>/dev/null");
        // The shell redirect creates the output file before git runs, so a failed command would
        // leave an empty or partial file. Removing it keeps that file out of the corpus.
        if (std::system(command.c_str()) != 0)
            std::filesystem::remove(dir / (std::string("real-") + name));
    }
}

const fuzzseeds::Register kRegister("dicom_dir", [](const std::filesystem::path& dir) {
    // A default DirLayout gives the unaltered directory.
    Write(dir / "intact", {});
    DirLayout shifted;
    shifted.shift = -132;
    Write(dir / "shifted", shifted);
    DirLayout reversed;
    // Ten file positions in reverse order.
    reversed.fileOrder = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    Write(dir / "reversed", reversed);
    DirLayout none;
    none.zeroOffsets = true;
    Write(dir / "no-offsets", none);
    DirLayout loop;
    // Sets one entry each of nextAt, lowerAt and lowerPlus, and the result is written as the loops
    // seed.
    loop.nextAt[0] = 0;
    loop.lowerAt[2] = 1;
    loop.lowerPlus[5] = 3;
    Write(dir / "loops", loop);
    auto cut = cataloguetest::WriteDicomDir(cataloguetest::RecordsFor(kImages)).bytes;
    // Keeps the first two thirds using integer arithmetic: 300 bytes become 200 and 301 become 200
    // (602 / 3).
    cut.resize(cut.size() * 2 / 3);
    fuzzseeds::WriteSeed(dir / "truncated", cut);
    CopyReal(dir);
});

} // namespace

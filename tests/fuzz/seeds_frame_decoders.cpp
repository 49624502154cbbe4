// Seeds for the frame decoders: a small RLE frame made here, and the frames of real
// files when PIXRA_REAL_DATA is set (the first frame of each, cut by the toolkit).
#include <string>

#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "tests/fuzz/FrameSeed.h"
#include "tests/fuzz/Seeds.h"
#include "tests/support/RealData.h"

namespace {

void WriteSeeds(const std::filesystem::path& dir) {
    using fuzzseeds::Decoder;
    // 2 x 2, 8 bits: one segment, a literal of two and a run of two.
    std::vector<std::uint8_t> rle(64, 0);
    rle[0] = 1;
    rle[4] = 64;
    rle.insert(rle.end(), {0x01, 10, 20, 0xFF, 30});
    fuzzseeds::WriteSeed(dir / "rle_2x2.bin", fuzzseeds::FrameInput(Decoder::Rle, 2, 2, 8, 8, false, rle));

    const struct {
        const char* repo;
        const char* path;
        Decoder decoder;
    } real[] = {
        {"pydicom+pydicom", "src/pydicom/data/test_files/MR_small_RLE.dcm", Decoder::Rle},
        {"pydicom+pydicom", "src/pydicom/data/test_files/MR_small_jpeg_ls_lossless.dcm", Decoder::JpegLs},
        {"pydicom+pydicom", "src/pydicom/data/test_files/MR_small_jp2klossless.dcm", Decoder::Jpeg2000},
        {"pydicom+pydicom", "src/pydicom/data/test_files/JPEG-lossy.dcm", Decoder::Jpeg},
        {"pydicom+pydicom-data", "data_store/data/JPGLosslessP14SV1_1s_1f_8b.dcm", Decoder::Jpeg},
    };
    for (const auto& r : real) {
        const auto file = testsupport::RealFile(r.repo, r.path);
        dcm::CDicomImage image;
        if (!file || !image.LoadFile(*file))
            continue;
        try {
            std::vector<std::uint8_t> scratch;
            const auto frame = image.GetFrameBytes(0, scratch);
            fuzzseeds::WriteSeed(dir / (file->stem().string() + ".bin"),
                                 fuzzseeds::FrameInput(r.decoder, image.GetRows(), image.GetColumns(),
                                                       image.GetBitsAllocated(), image.GetBitsStored(),
                                                       image.GetPixelRepresentation() == 1, frame));
        } catch (const dcm::CDicomException&) {
        }
    }
}

const fuzzseeds::Register reg{"frame_decoders", WriteSeeds};

} // namespace

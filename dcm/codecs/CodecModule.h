#pragma once
// The seam between the programs and the module that holds the decoders built on codec
// libraries (DCMTK's JPEG, CharLS, OpenJPEG). The module exports one C function that
// answers its table; a program checks the version before it uses a decoder of it, so
// that a module of another build is refused rather than called.

#include <cstdint>

#include "dcm/codecs/CFrameDecoder.h"

namespace dcm::codecs {

// Changes whenever the table or CFrameDecoder/CFrameInfo change shape.
inline constexpr std::uint32_t kCodecModuleVersion = 1;

// The module's file name, found through the program's run path.
inline constexpr const char* kCodecModuleFile = "libpixra_frame_codecs.so";
inline constexpr const char* kCodecModuleEntry = "pixra_frame_codecs";

struct CCodecModuleTable {
    std::uint32_t version = 0;
    const CFrameDecoder* jpeg = nullptr;
    const CFrameDecoder* jpegLs = nullptr;
    const CFrameDecoder* jpeg2000 = nullptr;
};

using CodecModuleEntry = const CCodecModuleTable* (*)();

// The decoders inside the module.
const CFrameDecoder& ModuleJpegDecoder();
const CFrameDecoder& ModuleJpegLsDecoder();
const CFrameDecoder& ModuleJpeg2000Decoder();

} // namespace dcm::codecs

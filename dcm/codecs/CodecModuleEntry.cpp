// The entry of the decoder module: the only symbol a program looks up in it.

#include "dcm/codecs/CodecModule.h"

extern "C" __attribute__((visibility("default"))) const dcm::codecs::CCodecModuleTable* pixra_frame_codecs() {
    using namespace dcm::codecs;
    static const CCodecModuleTable table{kCodecModuleVersion, &ModuleJpegDecoder(), &ModuleJpegLsDecoder(),
                                         &ModuleJpeg2000Decoder()};
    return &table;
}

// The JPEG, JPEG-LS and JPEG 2000 decoders as the programs see them: each forwards to
// its twin in the decoder module, which is loaded on the first frame to decode. Loading
// the codec libraries with the program cost a one-image render a fifth of its time,
// although most images on a disc are not compressed.

#include <dlfcn.h>

#include <string>

#include "dcm/codecs/CodecModule.h"

namespace dcm::codecs {

namespace {

struct CLoadedModule {
    const CCodecModuleTable* table = nullptr;
    std::string failure;
};

CLoadedModule Load() {
    CLoadedModule loaded;
    // Never closed: its decoders serve until the program ends.
    void* handle = dlopen(kCodecModuleFile, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        loaded.failure = std::string("the JPEG, JPEG-LS and JPEG 2000 decoders cannot be loaded: ") +
                         (why ? why : kCodecModuleFile);
        return loaded;
    }
    const auto entry = reinterpret_cast<CodecModuleEntry>(dlsym(handle, kCodecModuleEntry));
    const CCodecModuleTable* table = entry ? entry() : nullptr;
    if (!table || table->version != kCodecModuleVersion || !table->jpeg || !table->jpegLs || !table->jpeg2000) {
        loaded.failure = std::string("the JPEG, JPEG-LS and JPEG 2000 decoders cannot be loaded: ") +
                         kCodecModuleFile + " is of another build";
        return loaded;
    }
    loaded.table = table;
    return loaded;
}

const CLoadedModule& Module() {
    static const CLoadedModule module = Load();
    return module;
}

class CLoadedDecoder final : public CFrameDecoder {
public:
    explicit CLoadedDecoder(const CFrameDecoder* CCodecModuleTable::*member) : m_member(member) {}

    bool Decode(std::span<const std::uint8_t> frame, const CFrameInfo& info, std::span<std::uint8_t> out,
                std::string& failure) const override {
        const CLoadedModule& module = Module();
        if (!module.table) {
            failure = module.failure;
            return false;
        }
        return (module.table->*m_member)->Decode(frame, info, out, failure);
    }

private:
    const CFrameDecoder* CCodecModuleTable::*m_member;
};

} // namespace

const CFrameDecoder& JpegDecoder() {
    static const CLoadedDecoder decoder(&CCodecModuleTable::jpeg);
    return decoder;
}

const CFrameDecoder& JpegLsDecoder() {
    static const CLoadedDecoder decoder(&CCodecModuleTable::jpegLs);
    return decoder;
}

const CFrameDecoder& Jpeg2000Decoder() {
    static const CLoadedDecoder decoder(&CCodecModuleTable::jpeg2000);
    return decoder;
}

} // namespace dcm::codecs

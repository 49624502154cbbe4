#pragma once
// How the 16-bit words of a buffer are read as numbers. Unsigned images use the words
// as they are; images with Pixel Representation 1 hold two's-complement values of
// Bits Stored bits, so the word is sign-extended from that width (whatever the unused
// high bits hold).

#include <algorithm>
#include <cstdint>

struct CSampleFormat {
    bool isSigned = false;
    int bitsStored = 16; // 1 .. 16

    static CSampleFormat Make(bool isSigned, int bitsStored) {
        return {isSigned, std::clamp(bitsStored, 1, 16)};
    }

    int Decode(std::uint16_t word) const {
        if (!isSigned)
            return word;
        const int shift = 16 - bitsStored;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(word << shift)) >> shift;
    }
    // The range resampling keeps values in: 0 .. maxValue for unsigned buffers, the
    // signed range of Bits Stored bits otherwise.
    int Low(std::uint16_t /*maxValue*/) const { return isSigned ? -(1 << (bitsStored - 1)) : 0; }
    int High(std::uint16_t maxValue) const { return isSigned ? (1 << (bitsStored - 1)) - 1 : maxValue; }

    bool operator==(const CSampleFormat&) const = default;
};

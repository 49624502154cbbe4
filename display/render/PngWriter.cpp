#include "display/render/PngWriter.h"

#include <csetjmp>
#include <cstring>

#include <png.h>
#include <zlib.h>

namespace {

struct PngState {
    std::vector<std::uint8_t>* out = nullptr;
    char message[256] = {};
};

// libpng reports a fatal error through this callback, which must not return: we keep
// the message and jump back to the encoder's setjmp.
void OnPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message, sizeof state->message - 1);
    png_longjmp(png, 1);
}

// Warnings are not worth a line on standard error of a program that draws pictures.
void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + size);
}

void OnPngFlush(png_structp) {}

// Only plain C objects live in this frame, so that a jump out of libpng back to the
// setjmp leaves nothing undestroyed. `rgb` holds three bytes per pixel.
bool Compress(const QImage& rgb, PngState& state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::strncpy(state.message, "out of memory", sizeof state.message - 1);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (info == nullptr)
        png_error(png, "out of memory");
    png_set_write_fn(png, &state, OnPngWrite, OnPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (rgb.dotsPerMeterX() > 0 && rgb.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(rgb.dotsPerMeterX()),
                     static_cast<png_uint_32>(rgb.dotsPerMeterY()), PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y)
        png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool EncodePng(const QImage& picture, std::vector<std::uint8_t>& out, std::string* error) {
    out.clear();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        if (error != nullptr)
            *error = "empty picture";
        return false;
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // The deflated rows of a drawn cell rarely take more than a third of the raw ones.
    out.reserve(static_cast<std::size_t>(rgb.sizeInBytes()) / 3);
    PngState state;
    state.out = &out;
    const bool done = Compress(rgb, state);
    if (!done) {
        out.clear();
        if (error != nullptr)
            *error = state.message;
    }
    return done;
}

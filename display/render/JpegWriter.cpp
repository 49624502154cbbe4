#include "display/render/JpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. We jump
// back to the encoder, which gives the error to its caller.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are not worth a line on standard error of a program that draws pictures.
void OnJpegMessage(j_common_ptr) {}

// Only plain C objects live in this frame, so that a jump out of libjpeg back to the
// setjmp leaves nothing undestroyed. `rgb` holds three bytes per pixel.
bool Compress(const QImage& rgb, int quality, unsigned char** buffer, unsigned long* size,
              JpegErrorManager& errors) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnJpegError;
    errors.pub.output_message = OnJpegMessage;
    errors.message[0] = '\0';
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE); // TRUE: baseline tables
    info.write_JFIF_header = TRUE;
    info.density_unit = 1; // dots per inch
    info.X_density = 96;
    info.Y_density = 96;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but it only reads the rows it is given.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool EncodeJpeg(const QImage& picture, int quality, std::vector<std::uint8_t>& out, std::string* error) {
    out.clear();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        if (error != nullptr)
            *error = "empty picture";
        return false;
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    JpegErrorManager errors;
    const bool done = Compress(rgb, quality, &buffer, &size, errors);
    if (done)
        out.assign(buffer, buffer + size);
    else if (error != nullptr)
        *error = errors.message;
    std::free(buffer); // the memory destination allocates with malloc
    return done;
}

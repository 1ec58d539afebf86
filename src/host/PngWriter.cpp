// libpng does the encoding; it reads the rows in place and swaps blue and red itself.
#include "host/PngWriter.h"

#include "io/OutputFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quarnel {

namespace {

// libpng reports errors by longjmp; this keeps the message for the caller.
struct PngFailure {
    char message[256];
};

void onError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Everything between setjmp and the end is plain C data, so the longjmp skips no destructor.
bool encode(std::FILE* file, const std::uint8_t* bgr, int width, int height, int stride,
            PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
    if (png == nullptr) {
        std::snprintf(failure.message, sizeof failure.message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "libpng could not start");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png); // the rows hold blue, green, red
    for (int y = 0; y < height; ++y) {
        png_write_row(png, bgr + static_cast<std::ptrdiff_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool PngWriter::write(std::FILE* file, const std::uint8_t* bgr, int width, int height, int stride,
                      std::string* error) {
    if (bgr == nullptr || width <= 0 || height <= 0 || stride < 3 * width) {
        if (error != nullptr) {
            *error = "no picture to write";
        }
        return false;
    }
    PngFailure failure{};
    if (!encode(file, bgr, width, height, stride, failure)) {
        if (error != nullptr) {
            *error = failure.message;
        }
        return false;
    }
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        if (error != nullptr) {
            *error = std::strerror(errno);
        }
        return false;
    }
    return true;
}

bool PngWriter::write(const std::string& path, const std::uint8_t* bgr, int width, int height, int stride,
                      std::string* error) {
    // Encoded beside the target and renamed into place, so no reader ever sees half a picture.
    OutputFile out;
    std::string reason;
    if (!out.open(path, OutputFile::Kind::Whole, &reason)) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    if (!write(out.stream(), bgr, width, height, stride, &reason)) {
        out.abandon();
        if (error != nullptr) {
            *error = path + ": " + reason;
        }
        return false;
    }
    return out.commit(error);
}

} // namespace quarnel

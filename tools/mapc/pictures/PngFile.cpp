/*
 * Moves pictures between PNG files and memory by running libpng in two guarded stages when reading
 * and one when writing. A read checks the signature, lets readHeader judge the size and set up
 * conversions, allocates the pixels, and has readImage fill them. A write checks the pixel count,
 * builds row pointers and passes them to writeRows. libpng failures jump back to the setjmp of the
 * running stage, which returns false, and the caller then frees the libpng structs and builds the
 * message from the text onError kept.
 */
#include "mapc/pictures/PngFile.h"

#include "mapc/core/SourceFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace quarnel::mapc {
namespace {

// The result of fclose is dropped here, so write() releases the pointer and closes the file itself
// to learn of a failure.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by message and longjmp; the message is kept for the caller.
void onError(png_structp png, png_const_charp message) {
    // The error pointer is the std::string passed when the struct was created, so that string must
    // outlive the struct.
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text != nullptr) {
        *text = message;
    }
    // libpng requires that an error handler never returns, so the text has to be copied before
    // this jump.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void setError(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

// The reading parts may longjmp, so they create no objects with destructors. First the header
// and the transforms that bring every kind of PNG to 8-bit indices or 8-bit RGBA.
bool readHeader(png_structp png, png_infop info, std::FILE* file, const PngFile::Limits& limits,
                PngFile::Contents& contents, std::size_t& rowBytes, bool& tooLarge) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    // The caller has already consumed the 8 signature bytes, so libpng must not expect them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (width == 0 || height == 0) {
        // Goes through onError and lands in the setjmp branch above, so nothing below runs.
        png_error(png, "the picture is empty");
    }
    // Leaves without a libpng error, so message stays empty and tooLarge is what tells the caller.
    // The size is stored only for its message, capped at 1000000 a side.
    if (width > png_uint_32(limits.maxWidth) || height > png_uint_32(limits.maxHeight)) {
        contents.picture.width = int(width > 1000000 ? 1000000 : width);
        contents.picture.height = int(height > 1000000 ? 1000000 : height);
        tooLarge = true;
        return false;
    }
    contents.isIndexed = colorType == PNG_COLOR_TYPE_PALETTE;
    if (contents.isIndexed) {
        // Spreads packed indices to one per byte: a 4-bit row 10 pixels wide takes 5 bytes in the
        // file and 10 in memory.
        if (bitDepth < 8) {
            png_set_packing(png);
        }
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        IndexedPicture& out = contents.indexed;
        out.used = count > 256 ? 256 : count;
        for (int i = 0; i < out.used; ++i) {
            out.palette[3 * i] = palette[i].red;
            out.palette[3 * i + 1] = palette[i].green;
            out.palette[3 * i + 2] = palette[i].blue;
        }
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_bytep trans = nullptr;
            int transCount = 0;
            png_get_tRNS(png, info, &trans, &transCount, nullptr);
            // tRNS may list fewer entries than the palette; the rest keep the opacity they had in
            // the fresh contents.
            for (int i = 0; i < transCount && i < 256; ++i) {
                out.alpha[i] = trans[i];
            }
        }
        out.width = static_cast<int>(width);
        out.height = static_cast<int>(height);
    } else {
        // Keeps the high byte of each sample, so 0x12FF becomes 0x12.
        if (bitDepth == 16) {
            png_set_strip_16(png);
        }
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        // Outside palette pictures tRNS names a single transparent colour, which becomes an
        // opacity channel here.
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(png);
        }
        // colorType is the file's own, so this also applies after tRNS gave the rows opacity;
        // libpng then adds no filler, and pixels stay 4 bytes.
        if ((colorType & PNG_COLOR_MASK_ALPHA) == 0) {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        }
        contents.picture.width = static_cast<int>(width);
        contents.picture.height = static_cast<int>(height);
    }
    png_set_interlace_handling(png);
    // Applies the transforms requested above to info; before this call the row size would still
    // describe the file's layout.
    png_read_update_info(png, info);
    rowBytes = png_get_rowbytes(png, info);
    // Later code relies on tightly packed rows: 100 pixels make 100 bytes of indices or 400 of
    // RGBA.
    const std::size_t expected = contents.isIndexed ? width : std::size_t(width) * 4;
    if (rowBytes != expected) {
        png_error(png, "unsupported PNG pixel layout");
    }
    return true;
}

// Then the rows, into storage the caller made.
bool readImage(png_structp png, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // Runs every interlace pass, which is why all rows must exist at once.
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// The writing part that may longjmp. rows point into the caller's pixels.
bool writeRows(png_structp png, png_infop info, std::FILE* file, int width, int height, bool indexed,
               const std::uint8_t* paletteRgb, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    if (indexed) {
        // Writes all 256 entries whatever the picture's used count, reading 768 bytes from
        // paletteRgb.
        for (int i = 0; i < 256; ++i) {
            palette[i].red = paletteRgb[3 * i];
            palette[i].green = paletteRgb[3 * i + 1];
            palette[i].blue = paletteRgb[3 * i + 2];
        }
        png_set_PLTE(png, info, palette, 256);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

bool write(const std::string& path, int width, int height, bool indexed, const std::uint8_t* paletteRgb,
           const std::uint8_t* pixels, std::string* error) {
    if (width <= 0 || height <= 0) {
        setError(error, "cannot write an empty picture to " + path);
        return false;
    }
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        setError(error, "cannot open " + path + " for writing");
        return false;
    }
    std::string message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A null png also leaves info null, so this one test covers both failures.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        setError(error, "libpng could not start writing " + path);
        return false;
    }
    const std::size_t rowBytes = indexed ? std::size_t(width) : std::size_t(width) * 4;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // libpng's row type is not const, though writing only reads the pixels.
        rows[static_cast<std::size_t>(y)] =
            const_cast<png_bytep>(pixels + rowBytes * static_cast<std::size_t>(y));
    }
    const bool ok = writeRows(png, info, file.get(), width, height, indexed, paletteRgb, rows.data());
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a full disk can first show here. release()
    // keeps FileCloser from closing the file twice.
    const bool closed = std::fclose(file.release()) == 0;
    if (!ok || !closed) {
        setError(error, "cannot write " + path + (message.empty() ? std::string() : ": " + message));
        return false;
    }
    return true;
}

} // namespace

bool PngFile::read(const std::string& path, Contents& contents, std::string* error, const Limits& limits) {
    contents = Contents();
    std::string why;
    const SourceFile::Handle file = SourceFile::open(path, why);
    if (!file) {
        setError(error, why);
        return false;
    }
    return read(file.get(), path, contents, error, limits);
}

// The file must stand at the start of the PNG, and it stays open for the caller to close. contents
// is meaningful only when this returns true.
bool PngFile::read(std::FILE* file, const std::string& path, Contents& contents, std::string* error,
                   const Limits& limits) {
    contents = Contents();
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        setError(error, path + " is not a PNG file");
        return false;
    }
    std::string message;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        setError(error, "libpng could not start reading " + path);
        return false;
    }
    std::size_t rowBytes = 0;
    // buffer and rows live here, outside the functions that setjmp, so a longjmp skips none of
    // their destructors.
    std::vector<std::uint8_t> buffer;
    bool tooLarge = false;
    bool ok = readHeader(png, info, file, limits, contents, rowBytes, tooLarge);
    // Tested before ok, which is false in this case too but has no libpng message to show.
    if (tooLarge) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, path + " is " + std::to_string(contents.picture.width) + " x " +
                            std::to_string(contents.picture.height) + "; " + limits.what + " is at most " +
                            std::to_string(limits.maxWidth) + " wide and " +
                            std::to_string(limits.maxHeight) + " high");
        contents = Contents();
        return false;
    }
    if (ok) {
        const int height = contents.isIndexed ? contents.indexed.height : contents.picture.height;
        // With the default limits an RGBA picture takes at most 8192 * 8192 * 4 = 268435456 bytes.
        buffer.resize(rowBytes * static_cast<std::size_t>(height));
        std::vector<png_bytep> rows(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            rows[static_cast<std::size_t>(y)] = buffer.data() + rowBytes * static_cast<std::size_t>(y);
        }
        ok = readImage(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        setError(error, "cannot read " + path + (message.empty() ? std::string() : ": " + message));
        return false;
    }
    if (contents.isIndexed) {
        contents.indexed.indices = std::move(buffer);
    } else {
        contents.picture.rgba = std::move(buffer);
    }
    return true;
}

bool PngFile::writeIndexed(const std::string& path, const IndexedPicture& picture, std::string* error) {
    // write() steps through the pixels by width and height alone, so the count must match first:
    // 16 x 16 needs 256 indices. A 0 x 0 picture passes here and is refused by write().
    if (picture.indices.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
        setError(error, "picture for " + path + " has the wrong number of texels");
        return false;
    }
    return write(path, picture.width, picture.height, true, picture.palette.data(), picture.indices.data(),
                 error);
}

bool PngFile::writeRgba(const std::string& path, const Picture& picture, std::string* error) {
    // Four bytes a pixel, so 16 x 16 needs 1024.
    if (picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4) {
        setError(error, "picture for " + path + " has the wrong number of pixels");
        return false;
    }
    return write(path, picture.width, picture.height, false, nullptr, picture.rgba.data(), error);
}

} // namespace quarnel::mapc

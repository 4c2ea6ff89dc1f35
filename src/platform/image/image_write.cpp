/*
 * Encodes pictures into in-memory files: EncodePng builds a PNG from a PngPicture's header,
 * optional palette, optional transparency and raw samples through libspng, and EncodeJpeg
 * compresses tightly packed RGB, grey or CMYK samples through libjpeg-turbo. Both clear the output
 * vector first, so on failure it stays empty, and then return false with a one-line reason when
 * `error` is given. Each call creates and destroys its own encoder, so calls share no state.
 */
#include "platform/image/image_write.h"

#include <spng.h>
#include <turbojpeg.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {

namespace {

bool Fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

struct SpngCloser {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

bool EncodePng(const PngPicture& picture, std::vector<uint8_t>* png, std::string* error) {
    png->clear();
    std::unique_ptr<spng_ctx, SpngCloser> encoder(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!encoder) return Fail(error, "cannot start the PNG encoder");
    spng_ctx* ctx = encoder.get();
    // The encoder gathers the whole file in a buffer of its own, which spng_get_png_buffer hands
    // over after the image is encoded.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header = {};
    header.width = picture.width;
    header.height = picture.height;
    header.color_type = picture.colorType;
    header.bit_depth = picture.bitDepth;
    header.interlace_method = picture.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    if (int rc = spng_set_ihdr(ctx, &header); rc != 0) {
        return Fail(error, std::string("PNG header: ") + spng_strerror(rc));
    }
    if (!picture.palette.empty()) {
        spng_plte plte = {};
        // Only whole RGB triples count: a palette of 7 bytes gives 2 entries, and its last byte is
        // dropped.
        plte.n_entries = static_cast<uint32_t>(picture.palette.size() / 3);
        for (uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
            plte.entries[i].red = picture.palette[i * 3];
            plte.entries[i].green = picture.palette[i * 3 + 1];
            plte.entries[i].blue = picture.palette[i * 3 + 2];
        }
        if (int rc = spng_set_plte(ctx, &plte); rc != 0) {
            return Fail(error, std::string("PNG palette: ") + spng_strerror(rc));
        }
    }
    if (!picture.transparency.empty()) {
        spng_trns trns = {};
        const std::vector<uint8_t>& t = picture.transparency;
        if (picture.colorType == 3) {
            // The chunk holds one alpha byte per palette entry, and at most 256 of them are
            // copied.
            trns.n_type3_entries = static_cast<uint32_t>(t.size() < 256 ? t.size() : 256);
            std::memcpy(trns.type3_alpha, t.data(), trns.n_type3_entries);
        } else if (picture.colorType == 0 && t.size() >= 2) {
            // tRNS stores each 16-bit value big-endian, so bytes 0x01 0x02 become 0x0102.
            trns.gray = static_cast<uint16_t>((t[0] << 8) | t[1]);
        } else if (picture.colorType == 2 && t.size() >= 6) {
            trns.red = static_cast<uint16_t>((t[0] << 8) | t[1]);
            trns.green = static_cast<uint16_t>((t[2] << 8) | t[3]);
            trns.blue = static_cast<uint16_t>((t[4] << 8) | t[5]);
        }
        if (int rc = spng_set_trns(ctx, &trns); rc != 0) {
            return Fail(error, std::string("PNG transparency: ") + spng_strerror(rc));
        }
    }
    // The encoder takes 16-bit samples in host order.
    std::vector<uint8_t> samples = picture.samples;
    // The samples are copied so that `picture` stays unchanged. Each byte pair is then swapped, so
    // 0x12 0x34 becomes 0x34 0x12; an odd last byte stays as it is.
    if (picture.bitDepth == 16) {
        for (size_t i = 0; i + 1 < samples.size(); i += 2) std::swap(samples[i], samples[i + 1]);
    }
    // SPNG_ENCODE_FINALIZE ends the stream, so the buffer fetched next holds a complete file.
    if (int rc = spng_encode_image(ctx, samples.data(), samples.size(), SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE);
        rc != 0) {
        return Fail(error, std::string("PNG encoding: ") + spng_strerror(rc));
    }
    size_t size = 0;
    int rc = 0;
    // When no buffer comes back, `rc` carries the library's reason.
    void* buffer = spng_get_png_buffer(ctx, &size, &rc);
    if (!buffer) return Fail(error, std::string("PNG buffer: ") + spng_strerror(rc));
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    png->assign(bytes, bytes + size);
    // The buffer becomes the caller's once fetched, and it is released with free after the copy.
    std::free(buffer);
    return true;
}

bool EncodeJpeg(std::span<const uint8_t> pixels, int width, int height, JpegPixels layout,
                const JpegOptions& options, std::vector<uint8_t>* jpeg, std::string* error) {
    jpeg->clear();
    int format = TJPF_RGB;
    // Chroma subsampling applies to RGB and CMYK; grey below always uses TJSAMP_GRAY.
    int subsampling = options.subsampleChroma ? TJSAMP_420 : TJSAMP_444;
    size_t sampleBytes = 3;
    if (layout == JpegPixels::Grey) {
        format = TJPF_GRAY;
        subsampling = TJSAMP_GRAY;
        sampleBytes = 1;
    } else if (layout == JpegPixels::Cmyk) {
        format = TJPF_CMYK;
        sampleBytes = 4;
    }
    // 640 x 480 RGB needs at least 921600 bytes; any bytes past that are ignored.
    if (width < 1 || height < 1 ||
        pixels.size() < static_cast<size_t>(width) * height * sampleBytes) {
        return Fail(error, "JPEG pixels do not fill the picture");
    }
    std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
    if (!encoder) return Fail(error, "cannot start the JPEG encoder");
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    int flags = TJFLAG_ACCURATEDCT | (options.progressive ? TJFLAG_PROGRESSIVE : 0);
    // A pitch of 0 means rows of width times the pixel size, packed together. A null buffer with
    // size 0 lets the library allocate the output.
    if (tjCompress2(encoder.get(), pixels.data(), width, 0, height, format, &buffer, &size,
                    subsampling, options.quality, flags) != 0) {
        std::string reason = std::string("JPEG encoding: ") + tjGetErrorStr2(encoder.get());
        // The library may have allocated the buffer before failing, so it is freed here as well.
        tjFree(buffer);
        return Fail(error, reason);
    }
    jpeg->assign(buffer, buffer + size);
    tjFree(buffer);
    return true;
}

}  // namespace platform

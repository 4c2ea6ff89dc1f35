// Both picture decoders through the image layer, then the scaler and the
// flip on whatever decodes.
#include <cstdint>
#include <cstdlib>

#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Image image;
    if (!platform::DecodeImageAtLeast({data, size}, 64, 64, &image)) {
        if (!image.pixels.empty() || image.width != 0) std::abort();
        return 0;
    }
    if (image.width < 1 || image.height < 1 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
        std::abort();
    }
    // Premultiplied: no colour exceeds its alpha.
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        uint8_t alpha = image.pixels[i + 3];
        if (image.pixels[i] > alpha || image.pixels[i + 1] > alpha || image.pixels[i + 2] > alpha) {
            std::abort();
        }
    }
    platform::Image scaled;
    if (!platform::ScaleImage(image, 37, 23, &scaled)) std::abort();
    platform::FlipImageVertically(&scaled);
    return 0;
}

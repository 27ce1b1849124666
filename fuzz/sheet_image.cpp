// Any bytes as a sheet image: the read either fails with a reason and an
// empty image, or gives a size within the limits and a PNG that decodes
// again to exactly that size.
#include <string>

#include "fuzz_support.h"
#include "zo/sheet_image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

using namespace zo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzsupport::writeScratch("sheet", data, size);
    SheetImage image;
    std::string reason;
    const bool read = readSheetImage(path, image, reason);
    SheetImage fromMemory;
    std::string memoryReason;
    FUZZ_CHECK(decodeSheetImage(data, size, fromMemory, memoryReason) == read);
    if (!read) {
        FUZZ_CHECK(!reason.empty() && reason == memoryReason);
        FUZZ_CHECK(image.png.empty() && image.width == 0 && image.height == 0);
        return 0;
    }
    FUZZ_CHECK(fromMemory.png == image.png);
    FUZZ_CHECK(image.width >= 1 && image.width <= kMaxSheetImageSide);
    FUZZ_CHECK(image.height >= 1 && image.height <= kMaxSheetImageSide);
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(image.png.data(), static_cast<int>(image.png.size()),
                                            &width, &height, &channels, 0);
    FUZZ_CHECK(pixels != nullptr);
    stbi_image_free(pixels);
    FUZZ_CHECK(width == image.width && height == image.height);
    return 0;
}

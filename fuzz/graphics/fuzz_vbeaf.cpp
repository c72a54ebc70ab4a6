// The VBE/AF loader on fuzzed driver files: either a writer-made image
// patched by the input (offset, byte pairs), so that the fuzzer starts from
// drivers that load, or the input whole. Loading, the bank routine and the
// accelerator's mode information and mode set must stay inside the image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "FreshLibrary.h"
#include "VbeafWriter.h"
#include "gdl/driver.h"
#include "gdl/vbeaf.h"
#include "gdl/windows.h"
#include "platform/Adapter.h"
#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/ByteStream.h"
#include "platform/Vbeaf.h"

namespace {

namespace vb = platform::vbeaf;

// Picks one of four writer option sets from which % 4; 0 keeps the writer's defaults, so every
// even first byte maps to a driver image that starts out loadable.
std::vector<uint8_t> seed(int which) {
    tools::VbeafOptions o;
    switch (which % 4) {
        case 1: o.version = 0x100; break;
        case 2: o.linear = false, o.memoryKB = 2048; break;
        case 3:
            o.registerAddress[0] = 0xFEB00000, o.registerLength[0] = 0x100;
            o.absent = {vb::kEnableDirect, vb::kDisableDirect};
            break;
        default: break;
    }
    return tools::WriteVbeaf(o);
}

// An empty input gives an empty image. An odd first byte makes the rest of the input the image as
// it stands. An even one picks seed(data[0] >> 1) and reads triples of a little-endian offset and
// a byte: {0x04, 0x10, 0x00, 0xAB} takes seed(2) and sets image[0x10] to 0xAB. Offsets past the
// image and a last one or two spare bytes are ignored.
std::vector<uint8_t> imageOf(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    if (data[0] & 1) return std::vector<uint8_t>(data + 1, data + size);
    std::vector<uint8_t> image = seed(data[0] >> 1);
    for (size_t i = 1; i + 3 <= size; i += 3) {
        const size_t at = size_t(data[i] | data[i + 1] << 8);
        if (at < image.size()) image[at] = data[i + 2];
    }
    return image;
}

// Runs the bank routine lookup, then walks at most 8 entries of the image's mode list, stopping at
// 0xFFFF or a failed read. Only the first mode, once its mode information call returns 0, is set,
// drawn on, waited on and closed with AF_exitDriver.
void exercise(GdlVbeafDriver* d) {
    int32_t routine = 0;
    const uint8_t* code = nullptr;
    (void)AF_getBankFunc32(d, &routine, &code);
    platform::ByteReader list(d->image, d->size);
    list.Seek(vb::kModeList);
    const uint32_t at = list.U32();
    if (!list.Seek(at)) return;
    for (int n = 0; n < 8; ++n) {
        const uint16_t mode = list.U16();
        if (!list.Ok() || mode == 0xFFFF) break;
        platform::AfModeInfo info{};
        if (platform::VbeafCallEntry(d->image, d->size, vb::kGetModeInfo,
                                     {mode, reinterpret_cast<intptr_t>(&info)}) == 0 &&
            n == 0) {
            int32_t bytesPerLine = 0;
            AF_callDriver(d, mode | 0x4000, -1, -1, &bytesPerLine, 2, nullptr);
            platform::VbeafCallEntry(d->image, d->size, vb::kDrawRect, {1, 0, 0, 64, 64});
            platform::VbeafCallEntry(d->image, d->size, vb::kWaitIdle, {});
            AF_exitDriver(d);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process: the folder is named after the process id so processes fuzzing side by
    // side do not share a driver file, and it becomes the current directory that
    // AF_loadDriver(".") reads.
    static const std::string folder = [] {
        platform::UseHost(platform::HostKind::Memory);
        platform::ClockUseVirtual(true);
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("fuzz_vbeaf." + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        std::filesystem::current_path(p);
        return p.string();
    }();
    // Its destructor resets the library on every return, the early one included.
    const fuzzsupport::FreshLibrary library;
    if (!platform::UseAdapter("accel")) return 0;
    GDL_initWindows();
    const std::vector<uint8_t> image = imageOf(data, size);
    if (FILE* f = std::fopen("VBEAF.DRV", "wb")) {
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
    }
    if (GdlVbeafDriver* d = AF_loadDriver(".")) exercise(d);
    return 0;
}

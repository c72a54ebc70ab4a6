// What the hardware drivers keep between calls. Each topic is a part of the
// library's state, so it starts with the library and goes with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdl/dc.h"
#include "gdl/driver.h"
#include "gdl/modetiming.h"
#include "gdl/vbeaf.h"
#include "platform/Kernel.h"

namespace gdl_internal {

// A family of VBE mode drivers (LINEAR, SVGA, ACCEL): its shared state, the
// context of its last mode set and, by library mode, the record it made and
// whether it registered the mode.
struct VbeFamilyState {
    GdlDriverState* shared = nullptr;
    GdlDeviceContext* current = nullptr;
    GdlModeRecord records[86] = {};
    bool registered[86] = {};
};

// The VGA drivers: the shared state, the mapping of A0000h, the run-time
// mode records of VGA4, VGA8 and VGAX, and the first bit of the band a
// 16-colour blit writes.
struct VgaState {
    GdlDriverState* shared = nullptr;
    uint8_t* video = nullptr;
    GdlModeRecord vga4Records[5] = {};
    GdlModeRecord vga8Record{};
    GdlModeRecord vgaxRecords[4] = {};
    int32_t bandDestBit = 0;
};

// The VBE/AF loader: the driver it loaded, its device, the physical
// mappings and selectors it made and the answer of its detection.
struct AfLoaderState {
    static constexpr size_t kBankBufferSize = 64;
    struct Mapping {
        uint32_t base, limit;
        void* address;
    };
    int32_t status = 0;
    HANDLE device = nullptr;
    int64_t fileSize = 0;
    std::vector<Mapping> mappings;
    uint32_t selectors[5]{};
    bool selectorsMade = false;
    GdlVbeafDriver driver{};
    uint8_t* owned = nullptr; // the image the loader allocated
    int32_t detected = -1;
    bool virtualFb = false;
    uint8_t bank[kBankBufferSize]{};
};

// The VESA module over the support library: the transfer buffer, the
// controller's answers, the protected-mode table and the bank routine.
struct VesaModuleState {
    static constexpr size_t kStringArea = 512;
    static constexpr size_t kBankRoutineSize = 64;
    uint32_t bufferLength = 0;
    uint16_t bufferSelector = 0;
    uint32_t bufferOffset = 0;
    uint16_t bufferSegment = 0, bufferRealOffset = 0;
    int32_t version = 0;
    int32_t memoryKB = 0;
    bool trustFilter = false;
    alignas(2) char strings[kStringArea]{};
    uint8_t* pmTable = nullptr;
    uint32_t pmLength = 0;
    bool pmAsked = false;
    uint16_t memorySelector = 0;
    void* linear[5]{};
    uint8_t bankRoutine[kBankRoutineSize]{};
};

// The VBE driver support: detection with its list of usable modes, the
// surface and bank routine of the mode set, and the count of bank switches.
struct VesaSupportState {
    struct ListEntry {
        int32_t mode, maxX, maxY;
        uint8_t bits;
    };
    int32_t detected = -1; // untested
    int32_t version = 0, memoryKB = 0;
    uint32_t capabilities = 0;
    char oem[41]{};
    std::vector<ListEntry> modes;
    bool virtualFb = false;
    int32_t bankShift = 0;
    bool dualWindow = false, vgaIncompatible = false;
    uint8_t* window = nullptr;
    GdlDeviceContext* current = nullptr;
    int32_t pmBank = 0; // 0: none; 1 SetWindow stub recognised
    uint32_t switches = 0;
    VbeBankFunc innerBank = nullptr; // the routine the counting bank calls
};

// Video memory kept across the full-screen period in safe mode: the file it
// went to (empty: none) and the mode it was read through. The name is held
// in place so the library's state stays a constant to start from.
struct VesaSavedState {
    char file[1024] = {};
    int32_t modeWord = 0;
};

} // namespace gdl_internal

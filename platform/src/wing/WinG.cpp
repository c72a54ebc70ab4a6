// The simulated WinG library: five functions over DIB sections and GDI blits,
// and the 16-bit desktop layout switch.
#include "platform/WinG.h"

#include "platform/Module.h"

#include "../host/SessionParts.h"

#include <atomic>
#include <iterator>

HDC WINAPI WinGCreateDC() {
    return CreateCompatibleDC(nullptr);
}

HBITMAP WINAPI WinGCreateBitmap(HDC dc, const BITMAPINFO* info, void** bits) {
    return CreateDIBSection(dc, info, DIB_RGB_COLORS, bits, nullptr, 0);
}

UINT WINAPI WinGSetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
    return SetDIBColorTable(dc, start, count, colors);
}

BOOL WINAPI WinGBitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                       int sourceY) {
    return BitBlt(dest, x, y, width, height, source, sourceX, sourceY, SRCCOPY);
}

BOOL WINAPI WinGStretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                           int sourceY, int sourceWidth, int sourceHeight) {
    return StretchBlt(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                      sourceHeight, SRCCOPY);
}

namespace platform {

namespace {
// Whether the session's 16-bit desktop lays its pixels out 5-5-5.
struct DesktopLayout {
    std::atomic<bool> is555{false};
};
std::atomic<bool>& Layout555() {
    return SessionState<PartId::WinG, DesktopLayout>().is555;
}
} // namespace

void SetDesktop16Layout555(bool on) {
    Layout555() = on;
}

bool Desktop16Layout555() {
    return Layout555();
}

extern const ModuleExport kWinGExports[];
extern const size_t kWinGExportCount;
// Process-wide: a constant table, filled with addresses at start-up.
const ModuleExport kWinGExports[] = {
    {"WinGCreateDC", ExportOf(&WinGCreateDC)},
    {"WinGCreateBitmap", ExportOf(&WinGCreateBitmap)},
    {"WinGSetDIBColorTable", ExportOf(&WinGSetDIBColorTable)},
    {"WinGBitBlt", ExportOf(&WinGBitBlt)},
    {"WinGStretchBlt", ExportOf(&WinGStretchBlt)},
};
const size_t kWinGExportCount = std::size(kWinGExports);

} // namespace platform

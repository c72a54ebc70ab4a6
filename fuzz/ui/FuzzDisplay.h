// What the user-interface fuzzers share: a display on the memory host opened
// and closed with every input (the graphics library's context lists are its
// own until it is released), the events a run leaves behind dropped, and one
// phase of a frame painted from a root over the whole display.
#pragma once

#include "foundation/TEvent.h"
#include "foundation/TEventMgr.h"
#include "media/devices/TDispDev.h"
#include "ui/TGraphic.h"

#include <cstdint>

namespace fuzzui {

inline bool OpenDisplay(const char* className, int32_t width, int32_t height) {
    TDispDev& display = TDispDev::Global();
    display.SetClassName(className);
    display.SetTitle("Fuzz");
    display.SetDriverFlags(0x600);
    display.SetMode(width, height, 16);
    return display.Open();
}

inline void CloseDisplay(TGraphic& root) {
    root.GetCanvas().ReleaseDevice();
    TDispDev::Global().Close();
    TDispDev::Global().ReleaseLibrary();
}

// Changes queue events for graphics that no loop here reads; they go with
// the run, or every input would leave its events behind.
inline void DropQueuedEvents() {
    TEvent e;
    do
        TEventMgr::Global().TakeObjectEvent(&e);
    while (e.type != 0);
}

inline void Phase(TGraphic& root, int32_t phase, int32_t width, int32_t height) {
    TEvent e;
    e.SetType(evPaint);
    for (int32_t which = 0; which < 4; ++which)
        TGraphic::SetPaintRect(&e, which, {0, 0, width, height});
    TGraphic::SetPaintPhase(&e, phase);
    root.HandleEvent(nullptr, &e);
}

} // namespace fuzzui

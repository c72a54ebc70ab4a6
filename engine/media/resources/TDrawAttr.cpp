/*
 * Loads the record's pen, line, fill and write settings into the graphics library's current state,
 * restarting the line pattern at its first position on every call.
 */
#include "media/resources/TDrawAttr.h"

#include "gdl/draw.h"

void TDrawAttr::Apply() const {
    GDL_setPenStyle(penStyle_);
    GDL_setLineStyle(linePattern_);
    GDL_setLineStylePos(0);
    GDL_setFillStyle(fillStyle_);
    // A pattern is passed only for a fill style that uses it, and only when one has been set.
    if ((fillStyle_ == kMono1 || fillStyle_ == kMono2) && monoPattern_)
        GDL_setMonoPattern(monoPattern_);
    if (fillStyle_ == kColour && colorPattern_) GDL_setColorPattern(colorPattern_);
    GDL_setWriteMode(writeMode_);
    GDL_setPenSize(penHeight_, penWidth_);
}

TDrawAttr TDrawAttr::Default() {
    return TDrawAttr();
}

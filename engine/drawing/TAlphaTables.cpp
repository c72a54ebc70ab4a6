/*
 * Precomputes, once per process, each byte value scaled by alpha and by its complement.
 */
#include "drawing/TAlphaTables.h"

const TAlphaTables& TAlphaTables::Get() {
    // Process-wide: a table computed once, read-only after.
    static const TAlphaTables tables;
    return tables;
}

TAlphaTables::TAlphaTables() {
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) {
            // Shifting by 8 divides by 256, so c 255 with a 255 gives 254.
            first_[a][c] = static_cast<uint8_t>((c * a) >> 8);
            second_[a][c] = static_cast<uint8_t>((c * (255 - a)) >> 8);
        }
}

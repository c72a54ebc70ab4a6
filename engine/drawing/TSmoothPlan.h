// What the keyed smoothing of one picture at one size does not take from the
// background, worked out once and kept: for each interior pixel of the drawn
// area, which of its five taps are keyed and the sums of the channels of
// the others. Drawing again at the same size then reads only the background
// under the keyed taps. The caller names the picture's pixels; a plan is
// used only while that name, the picture's place and layout, the target's
// size and the drawn part stay the same.
#pragma once

#include "drawing/BlitCore.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace keyed {

// Everything the plan depends on but the background.
struct TPlanKey {
    uint64_t picture[3] = {0, 0, 0}; // the caller's name for the picture's pixels
    const uint8_t* src = nullptr;
    int32_t srcPitch = 0, srcWidth = 0, srcHeight = 0, srcDepth = 0;
    int32_t width = 0, height = 0, dstDepth = 0;
    blitcore::TClip clip{0, 0, 0, 0};
    bool operator==(const TPlanKey& o) const {
        return picture[0] == o.picture[0] && picture[1] == o.picture[1] &&
               picture[2] == o.picture[2] && src == o.src && srcPitch == o.srcPitch &&
               srcWidth == o.srcWidth && srcHeight == o.srcHeight && srcDepth == o.srcDepth &&
               width == o.width && height == o.height && dstDepth == o.dstDepth &&
               clip.col0 == o.clip.col0 && clip.row0 == o.clip.row0 && clip.cols == o.clip.cols &&
               clip.rows == o.clip.rows;
    }
};

class TSmoothPlan {
public:
    // Planes of cols x rows interior pixels, row by row.
    struct TPlanes {
        uint16_t* keyed; // bit t: tap t (above, below, left, centre, right) is keyed
        uint16_t* red;   // sums of the unkeyed taps in 8-bit scale
        uint16_t* green;
        uint16_t* blue;
    };

    // Room for cols x rows pixels; false (and no plan) when it cannot be had.
    bool Size(int32_t cols, int32_t rows) {
        const size_t n = static_cast<size_t>(cols) * static_cast<size_t>(rows);
        if (n > capacity_) {
            store_.reset(new (std::nothrow) uint16_t[4 * n]);
            capacity_ = store_ ? n : 0;
            if (!store_) return false;
        }
        cols_ = cols;
        rows_ = rows;
        uint16_t* at = store_.get();
        planes_ = {at, at + n, at + 2 * n, at + 3 * n};
        return true;
    }
    const TPlanes& Planes() const { return planes_; }
    int32_t Cols() const { return cols_; }
    int32_t Rows() const { return rows_; }

    // A plan is built on the second request with one key in a row, so that a
    // picture drawn once, or at a new size each time, costs no planning.
    bool Holds(const TPlanKey& key) const { return built_ && key_ == key; }
    bool SeenBefore(const TPlanKey& key) const { return seen_ == key; }
    void See(const TPlanKey& key) {
        seen_ = key;
        built_ = false;
    }
    void Built(const TPlanKey& key) {
        key_ = key;
        built_ = true;
    }
    void Forget() { built_ = false; }

private:
    std::unique_ptr<uint16_t[]> store_;
    size_t capacity_ = 0;
    int32_t cols_ = 0, rows_ = 0;
    TPlanes planes_{nullptr, nullptr, nullptr, nullptr};
    TPlanKey key_, seen_;
    bool built_ = false;
};

} // namespace keyed

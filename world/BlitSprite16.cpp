/*
 * Binds the keyed smoothing blit to 16-bit frames. A table of eight smoothers pairs 5:6:5 and
 * 5:5:5 sources with 15-, 16-, 24- and 32-bit outputs, each using TShowKey for all-keyed pixels.
 * Both entry points pass that table and one source string to keyed::BlitPairs or its planned form.
 * The kept form first bundles the caller's plan with the frame's three-word name.
 */
#include "BlitSprite16.h"

#include "drawing/KeyedSmoother.h"

namespace {

using keyed::TKeyedPair;
using pixfmt::Px15;
using pixfmt::Px16;
using pixfmt::Px24;
using pixfmt::Px32;

// Five keyed taps leave the output's own key colour.
struct TShowKey {
    // The background is ignored, so fully keyed pixels stay transparent in the canvas.
    template <class D> static uint32_t AllKeyed(uint32_t /*background*/) { return D::kKey; }
};

template <class S, class D> using Smoother = keyed::TKeyedSmoother<S, D, TShowKey>;

// Only 16- and 15-bit sources appear, which is why frames of 24 or 32 bits draw nothing.
constexpr TKeyedPair kPairs[] = {
    Smoother<Px16, Px15>::Pair(16, 15, 0, 1633), Smoother<Px16, Px16>::Pair(16, 16, 0, 1891),
    Smoother<Px16, Px24>::Pair(16, 24, 3, 2143), Smoother<Px16, Px32>::Pair(16, 32, 3, 2403),
    Smoother<Px15, Px15>::Pair(15, 15, 0, 2665), Smoother<Px15, Px16>::Pair(15, 16, 3, 2911),
    Smoother<Px15, Px24>::Pair(15, 24, 3, 3163), Smoother<Px15, Px32>::Pair(15, 32, 3, 3423),
};

constexpr const char* kSource = "Int\\All\\Source\\RoomActor";

} // namespace

void BlitSprite16(uint8_t* dst, const uint8_t* src, int32_t srcPitch, int32_t srcWidth,
                  int32_t srcHeight, int32_t srcDepth, int32_t dstPitch, int32_t dstWidth,
                  int32_t dstHeight, int32_t width, int32_t height, int32_t dstDepth, int32_t x,
                  int32_t y, int32_t dstX, int32_t dstY) {
    keyed::BlitPairs(kPairs, kSource, dst, src, srcPitch, srcWidth, srcHeight, srcDepth, dstPitch,
                     dstWidth, dstHeight, width, height, dstDepth, x, y, dstX, dstY);
}

void BlitSprite16Kept(keyed::TSmoothPlan& plan, const uint64_t (&picture)[3], uint8_t* dst,
                      const uint8_t* src, int32_t srcPitch, int32_t srcWidth, int32_t srcHeight,
                      int32_t srcDepth, int32_t dstPitch, int32_t dstWidth, int32_t dstHeight,
                      int32_t width, int32_t height, int32_t dstDepth, int32_t x, int32_t y,
                      int32_t dstX, int32_t dstY) {
    // Bundles the plan with the three picture words, which say whether this frame's pixels match
    // the plan's.
    const keyed::TPlanned kept{plan, {picture[0], picture[1], picture[2]}};
    keyed::BlitPairsPlanned(kPairs, kSource, kept, dst, src, srcPitch, srcWidth, srcHeight,
                            srcDepth, dstPitch, dstWidth, dstHeight, width, height, dstDepth, x, y,
                            dstX, dstY);
}

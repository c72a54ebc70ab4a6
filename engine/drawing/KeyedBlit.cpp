// The keyed blitter's entry: checks, clipping and the format pairs.
#include "drawing/KeyedSmoother.h"
#include "drawing/TCanvasBlit.h"

#include <algorithm>
#include <atomic>

namespace {

using namespace blitcore;
using keyed::TKeyedJob;
using keyed::TKeyedPair;
using keyed::TKeyedSmoother;
using keyed::TPlanBuild;
using keyed::TPlanKey;
using keyed::TPlanned;
using keyed::TSmoothPlan;
using pixfmt::Px15;
using pixfmt::Px16;
using pixfmt::Px24;
using pixfmt::Px32;

// Each entry is one (picture depth, destination depth) pair; WithPair takes the first whose two
// depths both match, so a later duplicate would never run. The third value is the pair's
// b2Threshold: 0 for the 2-byte-to-2-byte pairs, which never walk columns in runs. For the others,
// a reduction walks runs when srcWidth / (srcWidth - width) reaches it, e.g. 80 to 64 pixels gives
// 80 / 16 = 5, which is at least 4 or 3. The last value is the pair's report line.
constexpr TKeyedPair kPairs[] = {
    TKeyedSmoother<Px32, Px32>::Pair(32, 32, 4, 7051),
    TKeyedSmoother<Px32, Px24>::Pair(32, 24, 4, 7303),
    TKeyedSmoother<Px32, Px16>::Pair(32, 16, 4, 7547),
    TKeyedSmoother<Px32, Px15>::Pair(32, 15, 4, 7791),
    TKeyedSmoother<Px24, Px32>::Pair(24, 32, 3, 8058),
    TKeyedSmoother<Px24, Px24>::Pair(24, 24, 3, 8309),
    TKeyedSmoother<Px24, Px16>::Pair(24, 16, 3, 8553),
    TKeyedSmoother<Px24, Px15>::Pair(24, 15, 3, 8797),
    TKeyedSmoother<Px16, Px15>::Pair(16, 15, 0, 9057),
    TKeyedSmoother<Px16, Px16>::Pair(16, 16, 0, 9315),
    TKeyedSmoother<Px16, Px24>::Pair(16, 24, 3, 9567),
    TKeyedSmoother<Px16, Px32>::Pair(16, 32, 3, 9827),
    TKeyedSmoother<Px15, Px15>::Pair(15, 15, 0, 10089),
    TKeyedSmoother<Px15, Px16>::Pair(15, 16, 3, 10335),
    TKeyedSmoother<Px15, Px24>::Pair(15, 24, 3, 10587),
    TKeyedSmoother<Px15, Px32>::Pair(15, 32, 3, 10847),
};

// Process-wide: what the processor can run, probed once; tests and
// benchmarks switch it to compare the two code paths.
std::atomic<bool>& Wide() {
#if ADV_KEYED_WIDE
    // A function-local static, so the processor is probed once, on the first call; after that only
    // SetWideCode changes it.
    static std::atomic<bool> wide{__builtin_cpu_supports("avx2") != 0};
#else
    // Without the wide build the switch stays false and SetWideCode leaves it alone.
    static std::atomic<bool> wide{false};
#endif
    return wide;
}

} // namespace

bool keyed::WideCode() {
    // A relaxed load is enough: the flag only selects which build of the same loops runs and
    // orders no other memory.
    return Wide().load(std::memory_order_relaxed);
}

namespace {

// All three features are required. This is probed on every call, so SetWide512Code checks the
// processor each time it is asked to turn on.
bool Has512() {
#if ADV_KEYED_WIDE
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

// Process-wide: the AVX-512 loops only where the processor has them, probed
// once; tests switch it to check the AVX2 build on such a processor too.
std::atomic<bool>& Wide512() {
    // Apply consults this flag only while WideCode is on, so it has no effect on its own.
    static std::atomic<bool> wide{Has512()};
    return wide;
}

} // namespace

bool keyed::Wide512Code() {
    return Wide512().load(std::memory_order_relaxed);
}

void keyed::SetWide512Code(bool on) {
    // Turning it on where the processor lacks any of the three features stores false.
    Wide512().store(on && Has512(), std::memory_order_relaxed);
}

// Only where the processor can run it.
void keyed::SetWideCode(bool on) {
#if ADV_KEYED_WIDE
    // The same rule as for AVX-512: asking for the wide build on a processor without AVX2 leaves
    // it off.
    Wide().store(on && __builtin_cpu_supports("avx2"), std::memory_order_relaxed);
#else
    (void)on;
#endif
}

void keyed::ResetCodeToProcessor() {
    // Asking for true makes each switch equal to what its probe reports.
    SetWideCode(true);
    SetWide512Code(true);
}

namespace {

// Checks, clipping and pixel access, then the pair of the two depths drawn
// by `draw(pair, job)`; a pair not in the table draws nothing.
template <class Draw>
void WithPair(std::span<const TKeyedPair> pairs, const char* source, uint8_t* dst,
              const uint8_t* src, int32_t srcPitch, int32_t srcWidth, int32_t srcHeight,
              int32_t srcDepth, int32_t dstPitch, int32_t dstWidth, int32_t dstHeight,
              int32_t width, int32_t height, int32_t dstDepth, int32_t x, int32_t y, int32_t dstX,
              int32_t dstY, Draw draw) {
    GdlDeviceContext* main = TCanvasBlit::MainContext();
    TKeyedJob job{};
    // PrepareJob fills the job's clip and background from the main context. A false result means
    // nothing is drawn, not even the borders.
    if (!PrepareJob(job, main, dst, src, srcPitch, srcWidth, srcHeight, dstPitch, dstWidth,
                    dstHeight, width, height, x, y, dstX, dstY))
        return;
    // `access` lives until this function returns, so it spans the call to `draw` below.
    TPixelAccess access(main);
    // The background is read in the destination's layout.
    if (job.bg.depth != dstDepth) return;
    for (const TKeyedPair& pair : pairs) {
        if (pair.srcDepth != srcDepth || pair.dstDepth != dstDepth) continue;
        // The job carries the pair's threshold and report line, because the smoother reads them
        // from the job, not from the pair.
        job.b2Threshold = pair.b2Threshold;
        job.source = source;
        job.line = pair.line;
        draw(pair, job);
        return;
    }
}

} // namespace

void keyed::BlitPairs(std::span<const TKeyedPair> pairs, const char* source, uint8_t* dst,
                      const uint8_t* src, int32_t srcPitch, int32_t srcWidth, int32_t srcHeight,
                      int32_t srcDepth, int32_t dstPitch, int32_t dstWidth, int32_t dstHeight,
                      int32_t width, int32_t height, int32_t dstDepth, int32_t x, int32_t y,
                      int32_t dstX, int32_t dstY) {
    WithPair(pairs, source, dst, src, srcPitch, srcWidth, srcHeight, srcDepth, dstPitch, dstWidth,
             dstHeight, width, height, dstDepth, x, y, dstX, dstY,
             [](const TKeyedPair& pair, const TKeyedJob& job) { pair.run(job); });
}

void keyed::BlitPairsPlanned(std::span<const TKeyedPair> pairs, const char* source,
                             const TPlanned& kept, uint8_t* dst, const uint8_t* src,
                             int32_t srcPitch, int32_t srcWidth, int32_t srcHeight,
                             int32_t srcDepth, int32_t dstPitch, int32_t dstWidth,
                             int32_t dstHeight, int32_t width, int32_t height, int32_t dstDepth,
                             int32_t x, int32_t y, int32_t dstX, int32_t dstY) {
    WithPair(pairs, source, dst, src, srcPitch, srcWidth, srcHeight, srcDepth, dstPitch, dstWidth,
             dstHeight, width, height, dstDepth, x, y, dstX, dstY,
             [&](const TKeyedPair& pair, const TKeyedJob& job) {
                 // The key holds the picture's names, size, depths and the clip, but no background
                 // or destination, since the plan holds only work that does not depend on them. A
                 // different clip is therefore a different key.
                 TPlanKey key;
                 std::copy(kept.picture, kept.picture + 3, key.picture);
                 key.src = src;
                 key.srcPitch = srcPitch;
                 key.srcWidth = srcWidth;
                 key.srcHeight = srcHeight;
                 key.srcDepth = srcDepth;
                 key.width = width;
                 key.height = height;
                 key.dstDepth = dstDepth;
                 key.clip = job.clip;
                 TSmoothPlan& plan = kept.plan;
                 if (plan.Holds(key)) {
                     pair.apply(job, plan);
                     return;
                 }
                 // A key is planned only on its second draw. The first draw is marked with See and
                 // drawn plainly; the second builds the plan and applies it; from the third on,
                 // Holds is true and the plan is applied directly.
                 if (!plan.SeenBefore(key)) {
                     plan.See(key);
                     pair.run(job);
                     return;
                 }
                 switch (pair.build(job, plan)) {
                     case TPlanBuild::built:
                         plan.Built(key);
                         pair.apply(job, plan);
                         return;
                     case TPlanBuild::noRoom:
                         // With no room, the plan is dropped and this draw still gives the plain
                         // pixels.
                         plan.Forget();
                         pair.run(job);
                         return;
                     // A failed build draws nothing, as Resampled does when its buffer cannot be
                     // had.
                     case TPlanBuild::failed: plan.Forget(); return;
                 }
             });
}

void TCanvasBlit::BlitKeyed(uint8_t* dst, const uint8_t* src, int32_t srcPitch, int32_t srcWidth,
                            int32_t srcHeight, int32_t srcDepth, int32_t dstPitch, int32_t dstWidth,
                            int32_t dstHeight, int32_t width, int32_t height, int32_t dstDepth,
                            int32_t x, int32_t y, int32_t dstX, int32_t dstY) {
    keyed::BlitPairs(kPairs, "Source\\TCanvas", dst, src, srcPitch, srcWidth, srcHeight, srcDepth,
                     dstPitch, dstWidth, dstHeight, width, height, dstDepth, x, y, dstX, dstY);
}

// What the packed renderers share beyond the pixel template: source rows
// converted to a destination's format for the doubling and stretching blits,
// the translating image put with its direct-colour fast path, the buffers
// those use, the save-under header and the 8-bit colour-map routines.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "gdl/pixelformat.h"
#include "gdl/result.h"
#include "library_state.h"
#include "render_packed.h"

namespace gdl_packed {

namespace {

// The direct-colour depths; indexed depths and any other value are not among them.
bool directBits(int32_t bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Byte counts 1 to 3 each pick their own cell width; every other count, zero and negatives
// included, is read as a four-byte cell.
uint32_t loadCell(const uint8_t* p, int32_t bytes) {
    switch (bytes) {
        case 1: return Cell<1>::load(p);
        case 2: return Cell<2>::load(p);
        case 3: return Cell<3>::load(p);
        default: return Cell<4>::load(p);
    }
}

void storeCell(uint8_t* p, int32_t bytes, uint32_t v) {
    switch (bytes) {
        case 1: Cell<1>::store(p, v); break;
        case 2: Cell<2>::store(p, v); break;
        case 3: Cell<3>::store(p, v); break;
        default: Cell<4>::store(p, v); break;
    }
}

// One channel taken from one format to another, exactly as unpacking to
// eight bits and packing again would do: the source field moves by one net
// shift and a mask keeps the bits that survive both steps.
struct Channel {
    // As makeRepack builds them, at most one of right and left is nonzero, and mask is already
    // placed at the destination field.
    int32_t right, left;
    uint32_t mask;
    uint32_t map(uint32_t p) const { return ((p >> right) << left) & mask; }
};

// False when a format is not one whose fields the net shift can carry
// (masks not matching their adjustments, shifts out of range).
bool makeRepack(const GdlPixelFormat* s, const GdlPixelFormat* d, Channel out[3]) {
    const int32_t sp[3] = {s->redPosition, s->greenPosition, s->bluePosition};
    const int32_t sa[3] = {s->redAdjust, s->greenAdjust, s->blueAdjust};
    const uint32_t sm[3] = {s->redMask, s->greenMask, s->blueMask};
    const int32_t dp[3] = {d->redPosition, d->greenPosition, d->bluePosition};
    const int32_t da[3] = {d->redAdjust, d->greenAdjust, d->blueAdjust};
    const uint32_t dm[3] = {d->redMask, d->greenMask, d->blueMask};
    for (int i = 0; i < 3; ++i) {
        // An adjustment is the number of bits an 8-bit channel loses, so only 0 to 8 are accepted.
        if (sa[i] < 0 || sa[i] > 8 || da[i] < 0 || da[i] > 8) return false;
        // Each mask must be the right-aligned field of 8 - adjust bits, e.g. adjust 3 with mask
        // 0x1F; any other mask fails.
        if (sm[i] != (0xFFu >> sa[i]) || dm[i] != (0xFFu >> da[i])) return false;
        // The field must fit inside a 32-bit pixel at its position, which also keeps every shift
        // below 32.
        if (sp[i] < 0 || sp[i] + 8 - sa[i] > 32 || dp[i] < 0 || dp[i] + 8 - da[i] > 32)
            return false;
        // Unpacking moves the field right by the source position and left by its adjustment;
        // packing moves it right by the destination adjustment and left by its position. For red
        // at 16 with adjust 0 going to red at 11 with adjust 3: 11 - 16 + 0 - 3 = -8, a right
        // shift of 8.
        const int32_t net = dp[i] - sp[i] + sa[i] - da[i];
        // These are the bits that survive widening by sa and narrowing by da: in the red example
        // ((0xFF << 0) >> 3) & 0x1F = 0x1F, placed at 11 as the mask 0xF800.
        const uint32_t field = ((sm[i] << sa[i]) >> da[i]) & dm[i];
        // A negative net becomes a right shift and a positive one a left shift.
        out[i] = {net < 0 ? -net : 0, net > 0 ? net : 0, field << dp[i]};
    }
    return true;
}

// The widths are fixed at compile time, so every load and store is a fixed-size cell; the pitches
// are in bytes and may differ between source and destination.
template <int S, int D>
void repackRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t n,
                int32_t rows, const Channel ch[3]) {
    const Channel r = ch[0], g = ch[1], b = ch[2];
    for (int32_t y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch)
        for (int32_t i = 0; i < n; ++i) {
            uint32_t p = Cell<S>::load(src + i * S);
            Cell<D>::store(dst + i * D, r.map(p) | g.map(p) | b.map(p));
        }
}

template <int S>
void repackTo(int32_t dstBytes, uint8_t* dst, int32_t dstPitch, const uint8_t* src,
              int32_t srcPitch, int32_t n, int32_t rows, const Channel ch[3]) {
    // Destination counts other than 2 and 3 take the four-byte loop.
    switch (dstBytes) {
        case 2: repackRows<S, 2>(dst, dstPitch, src, srcPitch, n, rows, ch); break;
        case 3: repackRows<S, 3>(dst, dstPitch, src, srcPitch, n, rows, ch); break;
        default: repackRows<S, 4>(dst, dstPitch, src, srcPitch, n, rows, ch); break;
    }
}

// The game's own case, 32-bit xRGB to 5:6:5 or 5:5:5, one pixel.
template <int GreenBits, int RedAt> inline uint32_t xrgbTo16(uint32_t p) {
    // For 5:6:5 on 0x00FF8040, red bits 19..23 move down 8 to 0xF800, green bits 10..15 move down
    // 5 to 0x400, and blue bits 3..7 move down 3 to 0x08, giving 0xFC08; for 5:5:5 the shifts are
    // 9, 6 and 3.
    return ((p >> (19 - RedAt)) & (0x1Fu << RedAt)) |
           ((p >> (11 - GreenBits)) & (((1u << GreenBits) - 1) << 5)) | ((p >> 3) & 0x1Fu);
}

template <int GreenBits, int RedAt>
int32_t xrgbTo16Portable(uint8_t* dst, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        Cell<2>::store(dst + i * 2, xrgbTo16<GreenBits, RedAt>(Cell<4>::load(src + i * 4)));
    return n;
}

// The vector loops' way to the same pixels: red and blue, masked to the five
// bits they keep, meet in one multiply-add of 16-bit halves (blue times 4 or
// 8, red times 2^13), green is masked in place, and one shift right by
// `kShift` puts all three where the 16-bit pixel has them. The shift is done
// as a shift left and an arithmetic shift right by 16, so that the
// saturating pack keeps each pixel as it is.
template <int GreenBits> struct XrgbPack {
    // Green's top source bit is 15, and it must land at bit 10 for 5:6:5 or bit 9 for 5:5:5, so
    // the net shift right is 5 or 6.
    static constexpr int kShift = GreenBits == 6 ? 5 : 6;
    // The low half multiplies blue by 2^(kShift-3), so after the shift by kShift blue ends as blue
    // >> 3. The high half, 0x2000, multiplies red.
    static constexpr int32_t kMultipliers = int32_t(0x20000000u | (1u << (kShift - 3)));
    static constexpr int32_t kRedBlue = 0x00F800F8;
    // Keeps the top six or five bits of the green byte, which sits at bits 8..15, where they are.
    static constexpr int32_t kGreen = GreenBits == 6 ? 0xFC00 : 0xF800;
};

// Eight pixels a step with SSE2. Returns the pixels done (a multiple of 8).
template <int GreenBits> int32_t xrgbTo16Sse2(uint8_t* dst, const uint8_t* src, int32_t n) {
#if defined(__SSE2__)
    using P = XrgbPack<GreenBits>;
    const __m128i redBlue = _mm_set1_epi32(P::kRedBlue), green = _mm_set1_epi32(P::kGreen);
    const __m128i multipliers = _mm_set1_epi32(P::kMultipliers);
    // For 0x00FF8040 in 5:6:5, the multiply-add gives 0x40*4 + 0xF8*8192 = 0x1F0100, green adds
    // 0x8000, the shifts give 0xFFFFFC08, and the signed pack keeps it as 0xFC08, the same as
    // xrgbTo16.
    auto four = [&](const uint8_t* at) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i v = _mm_or_si128(_mm_madd_epi16(_mm_and_si128(p, redBlue), multipliers),
                                       _mm_and_si128(p, green));
        // A plain shift right would leave 0xFC08 as a positive value, which the signed pack would
        // clamp to 0x7FFF. The shift left also drops the bits above the pixel.
        return _mm_srai_epi32(_mm_slli_epi32(v, 16 - P::kShift), 16);
    };
    int32_t i = 0;
    // The loop stops when fewer than 8 pixels remain; that tail is left to the caller.
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i),
                         _mm_packs_epi32(four(src + 4 * i), four(src + 4 * i + 16)));
    return i;
#else
    (void)dst, (void)src, (void)n;
    return 0;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
#define ADV_XRGB_AVX2 1

template <int GreenBits>
__attribute__((target("avx2"), always_inline)) inline __m256i xrgbEight(const uint8_t* at) {
    using P = XrgbPack<GreenBits>;
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i v =
        _mm256_or_si256(_mm256_madd_epi16(_mm256_and_si256(p, _mm256_set1_epi32(P::kRedBlue)),
                                          _mm256_set1_epi32(P::kMultipliers)),
                        _mm256_and_si256(p, _mm256_set1_epi32(P::kGreen)));
    return _mm256_srai_epi32(_mm256_slli_epi32(v, 16 - P::kShift), 16);
}

// Sixteen pixels a step with AVX2 (the pack works within 128-bit halves,
// so its quarters are put back in order). Returns the pixels done.
template <int GreenBits>
__attribute__((target("avx2"))) int32_t xrgbTo16Avx2(uint8_t* dst, const uint8_t* src, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // Within each 128-bit half the pack interleaves its inputs as A0-3, B0-3, A4-7, B4-7, and
        // 0xD8 reorders the 64-bit quarters to A0-7, B0-7.
        const __m256i packed = _mm256_packs_epi32(xrgbEight<GreenBits>(src + 4 * i),
                                                  xrgbEight<GreenBits>(src + 4 * i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}

// Every row and xrgbTo16Run share this result; the function-local static makes the probe run once.
bool hasAvx2() {
    // Process-wide: probed once from the CPU, read-only after.
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif

// The widest loop the processor has, then the narrower ones for the rest.
template <int GreenBits, int RedAt> void xrgbTo16Row(uint8_t* dst, const uint8_t* src, int32_t n) {
    // i counts the pixels done, and each stage starts where the last one stopped. With AVX2 and n
    // = 37, AVX2 does 32, SSE2 does none of the 5 left, and the portable loop does those 5.
    int32_t i = 0;
#if ADV_XRGB_AVX2
    if (hasAvx2()) i = xrgbTo16Avx2<GreenBits>(dst, src, n);
#endif
    // Without SSE2 built in, this returns 0 and the portable loop takes all that remains.
    i += xrgbTo16Sse2<GreenBits>(dst + 2 * i, src + 4 * i, n - i);
    xrgbTo16Portable<GreenBits, RedAt>(dst + 2 * i, src + 4 * i, n - i);
}

template <int GreenBits, int RedAt>
void repackXrgbTo16(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t n,
                    int32_t rows) {
    for (int32_t y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch)
        xrgbTo16Row<GreenBits, RedAt>(dst, src, n);
}

bool isChannel(const Channel& c, int32_t right, uint32_t mask) {
    return c.right == right && c.left == 0 && c.mask == mask;
}

void repack(int32_t srcBytes, int32_t dstBytes, uint8_t* dst, int32_t dstPitch, const uint8_t* src,
            int32_t srcPitch, int32_t n, int32_t rows, const Channel ch[3]) {
    // This path is taken only when the channels are exactly the shifts and masks that xrgbTo16
    // hard-codes, so both paths give the same pixels. The top byte is ignored either way.
    if (srcBytes == 4 && dstBytes == 2 && isChannel(ch[2], 3, 0x1F)) {
        if (isChannel(ch[0], 8, 0xF800) && isChannel(ch[1], 5, 0x07E0))
            return repackXrgbTo16<6, 11>(dst, dstPitch, src, srcPitch, n, rows);
        if (isChannel(ch[0], 9, 0x7C00) && isChannel(ch[1], 6, 0x03E0))
            return repackXrgbTo16<5, 10>(dst, dstPitch, src, srcPitch, n, rows);
    }
    // Source counts other than 2 and 3 take the four-byte loop.
    switch (srcBytes) {
        case 2: repackTo<2>(dstBytes, dst, dstPitch, src, srcPitch, n, rows, ch); break;
        case 3: repackTo<3>(dstBytes, dst, dstPitch, src, srcPitch, n, rows, ch); break;
        default: repackTo<4>(dstBytes, dst, dstPitch, src, srcPitch, n, rows, ch); break;
    }
}

} // namespace

// Runs one chosen loop with no fallback and returns the pixels done. For SSE2 and AVX2 that is n
// rounded down to 8 or 16. It is 0 when the loop is not built or, for AVX2, not supported by the
// processor. The caller converts the rest.
int32_t xrgbTo16Run(uint8_t* dst, const uint8_t* src, int32_t n, bool fiveFiveFive, XrgbLoop loop) {
    switch (loop) {
        case XrgbLoop::kPortable:
            return fiveFiveFive ? xrgbTo16Portable<5, 10>(dst, src, n)
                                : xrgbTo16Portable<6, 11>(dst, src, n);
        case XrgbLoop::kSse2:
            return fiveFiveFive ? xrgbTo16Sse2<5>(dst, src, n) : xrgbTo16Sse2<6>(dst, src, n);
        case XrgbLoop::kAvx2:
#if ADV_XRGB_AVX2
            if (!hasAvx2()) return 0;
            return fiveFiveFive ? xrgbTo16Avx2<5>(dst, src, n) : xrgbTo16Avx2<6>(dst, src, n);
#else
            return 0;
#endif
    }
    return 0;
}

// Used when a device gives no masks; every depth other than 15, 16 and 24 gets ARGB, not only 32.
const GdlPixelFormat* standardFormatOf(int32_t bits) {
    switch (bits) {
        case 15: return &GDL_pixelFormat555;
        case 16: return &GDL_pixelFormat565;
        case 24: return &GDL_pixelFormatRGB;
        default: return &GDL_pixelFormatARGB;
    }
}

const GdlPixelFormat* formatOf(const GdlDeviceContext* dc) {
    const GdlPixelFormat& f = dc->format;
    // A device format with any mask set is used as it is; all-zero masks fall back to the standard
    // format for the depth.
    if (f.redMask | f.greenMask | f.blueMask) return &f;
    return standardFormatOf(int32_t(dc->mode.bitsPerPixel));
}

// Two scratch rows live in the library state, chosen by the low bit of slot. Each one only grows,
// and growing discards its contents.
uint8_t* rowBuffer(int slot, size_t bytes) {
    gdl_internal::BlitState::RowBuffer& b = gdl_internal::state().blits.rows[slot & 1];
    if (bytes <= b.size) return b.data;
    auto* grown = static_cast<uint8_t*>(GDL_malloc(bytes));
    // If allocation fails, the old buffer is kept and the caller gets nullptr.
    if (!grown) return nullptr;
    GDL_free(b.data);
    b.data = grown;
    b.size = bytes;
    return grown;
}

bool sameLayout(const GdlDeviceContext* a, const GdlDeviceContext* b) {
    if (a->mode.bitsPerPixel != b->mode.bitsPerPixel) return false;
    // Indexed depths count as the same layout whatever their palettes; direct depths compare only
    // the three channel positions.
    if (a->mode.bitsPerPixel <= 8) return true;
    const GdlPixelFormat *fa = formatOf(a), *fb = formatOf(b);
    return fa->redPosition == fb->redPosition && fa->greenPosition == fb->greenPosition &&
           fa->bluePosition == fb->bluePosition;
}

RowConverter::RowConverter(const GdlDeviceContext* dest, const GdlDeviceContext* src,
                           const GdlPaletteEntry* palette, int32_t identical)
    : src_(src), srcBits_(int32_t(src->mode.bitsPerPixel)),
      dstBits_(int32_t(dest->mode.bitsPerPixel)), dstBytes_(cellBytes(dstBits_)), direct_(false),
      srcIndexed_(srcBits_ <= 8), srcFormat_(formatOf(src)), dstFormat_(formatOf(dest)), table_() {
    // Rows are used in place when the layouts match and either the source is direct colour or the
    // caller passes a nonzero identical.
    direct_ = sameLayout(dest, src) && (srcBits_ > 8 || identical);
    // Only an 8-bit indexed source needs the table; direct sources are converted per pixel in row.
    if (direct_ || srcBits_ != 8) return;
    const GdlPaletteEntry* pal = palette ? palette : src->palette;
    const GdlPaletteEntry* dpal = dest->palette ? dest->palette : GDL_defaultPalette();
    for (int32_t i = 0; i < 256; ++i) {
        // With no palette from either the caller or the source, indexes pass through unchanged.
        if (!pal) {
            table_[i] = uint32_t(i);
            continue;
        }
        const GdlPaletteEntry& e = pal[i];
        // Each source colour maps to its nearest entry in the destination palette, or the default
        // one, for indexed destinations, and to its packed value for direct ones.
        table_[i] = dstBits_ <= 8
                        ? uint32_t(GDL_nearestPaletteIndex(dpal, 256, e.red, e.green, e.blue))
                        : GDL_packColor(dstFormat_, e.red, e.green, e.blue);
    }
}

// The row returned starts at x1 and holds x2 - x1 pixels. A converted row lives in buffer 1 and is
// overwritten by the next converted row.
const uint8_t* RowConverter::row(int32_t y, int32_t x1, int32_t x2) {
    const int32_t srcBytes = cellBytes(srcBits_);
    const uint8_t* in =
        src_->surface + int64_t(y) * int32_t(src_->mode.bytesPerLine) + int64_t(x1) * srcBytes;
    if (direct_) return in;
    // Indexed sources narrower than 8 bits, and unknown depths, give nullptr.
    if (srcBits_ != 8 && !directBits(srcBits_)) return nullptr;
    const int32_t n = x2 - x1;
    uint8_t* out = rowBuffer(1, size_t(n) * 4 + 4);
    if (!out) return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t p = loadCell(in + i * srcBytes, srcBytes);
        uint32_t v;
        if (srcIndexed_) {
            // Only the low byte indexes the 256-entry table.
            v = table_[p & 0xFF];
        } else {
            uint8_t r, g, b;
            GDL_unpackColor(srcFormat_, p, &r, &g, &b);
            // Direct sources going to indexed destinations are dithered, using i, the offset from
            // x1, as the column and y as the row.
            v = dstBits_ <= 8 ? GDL_halftoneIndex(r, g, b, i, y)
                              : GDL_packColor(dstFormat_, r, g, b);
        }
        storeCell(out + i * dstBytes_, dstBytes_, v);
    }
    return out;
}

void translateImage(GdlDeviceContext* dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    int32_t destX, int32_t destY, int32_t op, const void* surface,
                    int32_t bytesPerLine, int32_t bits, const GdlPaletteEntry* palette,
                    const GdlPixelFormat* format, GdlDeviceContext*) {
    if (!dc || !surface) return;
    GdlDeviceContext* d = GDL_liveDC(dc);
    const int32_t dbits = int32_t(d->mode.bitsPerPixel);
    Channel ch[3];
    // Anything other than a plain copy between direct-colour depths with shift-compatible formats
    // goes to GDL_translateImage. A null format means the standard format for bits.
    if (op != 0 || !directBits(bits) || !directBits(dbits) ||
        !makeRepack(format ? format : standardFormatOf(bits), formatOf(d), ch)) {
        GDL_translateImage(dc, left, top, right, bottom, destX, destY, op, surface, bytesPerLine,
                           bits, palette, format);
        return;
    }
    // Rows and columns off the destination are not converted.
    if (destX < d->bounds.left) {
        // For example, destX -5 with bounds.left 0 starts the source 5 pixels further right and
        // the copy at column 0.
        left += d->bounds.left - destX;
        destX = d->bounds.left;
    }
    if (destY < d->bounds.top) {
        top += d->bounds.top - destY;
        destY = d->bounds.top;
    }
    // The width is capped so the copy ends at bounds.right; the sum is done in 64 bits so that
    // large coordinates cannot overflow.
    right = int32_t(std::min<int64_t>(right, int64_t(left) + d->bounds.right - destX));
    bottom = int32_t(std::min<int64_t>(bottom, int64_t(top) + d->bounds.bottom - destY));
    // If clipping empties the rectangle or leaves a negative source origin, nothing is drawn.
    if (left < 0 || top < 0 || left >= right || top >= bottom) return;
    const int32_t sb = cellBytes(bits), db = cellBytes(dbits);
    const int32_t pitch = int32_t(d->mode.bytesPerLine);
    const auto* src =
        static_cast<const uint8_t*>(surface) + int64_t(top) * bytesPerLine + int64_t(left) * sb;
    uint8_t* dst = d->surface + int64_t(destY) * pitch + int64_t(destX) * db;
    repack(sb, db, dst, pitch, src, bytesPerLine, right - left, bottom - top, ch);
}

// --- Save-under header --------------------------------------------------------------

void writeSaveHeader(uint8_t* b, int32_t rowBytes, int32_t rows, uint32_t offset, int32_t left,
                     int32_t top, int32_t right, int32_t bottom) {
    // Writes a little-endian 16-bit field; each value is cut to its low 16 bits.
    auto put16 = [&](int at, int32_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(uint32_t(v) >> 8);
    };
    // The header holds row bytes at 0, rows at 2, a 32-bit offset at 4, the rectangle from 8 to 14
    // and a zero at 16, 18 bytes in all.
    put16(0, rowBytes);
    put16(2, rows);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = uint8_t(offset >> (8 * i));
    put16(8, left);
    put16(10, top);
    put16(12, right);
    put16(14, bottom);
    put16(16, 0);
}

// Reads back only the first three fields that writeSaveHeader stores.
void readSaveHeader(const uint8_t* b, int32_t* rowBytes, int32_t* rows, uint32_t* offset) {
    *rowBytes = int32_t(b[0] | b[1] << 8);
    *rows = int32_t(b[2] | b[3] << 8);
    *offset = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
}

// --- 8-bit colour-map mode --------------------------------------------------------------

// In colour-map mode the colour is a true colour 0x00RRGGBB, kept unchanged
// in the attributes; each pixel gets its dithered index in the colour cube.
namespace {
uint8_t halftoneOf(uint32_t color, int32_t x, int32_t y) {
    // Splits 0x00RRGGBB into its bytes; the top byte is ignored.
    return GDL_halftoneIndex((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, x, y);
}
} // namespace

void pack8DitheredPixel(int32_t x, int32_t y) {
    GdlDeviceContext& s = S();
    // A single pixel follows the write mode, combining the dithered index with the byte already
    // there.
    uint8_t* p = Packed<1>::at(s, x, y);
    uint32_t v = halftoneOf(s.attr.color, x, y);
    withOp(s.attr.writeMode, [&](auto op) { *p = uint8_t(apply<decltype(op)::value>(*p, v)); });
}

void pack8DitheredSpan(int32_t y, int32_t x1, int32_t x2) {
    // Returns without drawing when Packed<1>::order returns false.
    if (!Packed<1>::order(x1, x2)) return;
    GdlDeviceContext& s = S();
    uint8_t* p = Packed<1>::at(s, x1, y);
    const uint32_t color = s.attr.color;
    // Each byte is stored directly, whatever the write mode; the index changes with x, so it is
    // worked out per pixel.
    for (int32_t x = x1; x < x2; ++x)
        *p++ = halftoneOf(color, x, y);
}

void pack8DitheredTrapezoid(GdlEdgeWalker* w) {
    // Each span goes through pack8DitheredSpan, so trapezoids are dithered and also ignore the
    // write mode.
    Packed<1>::trapezoidWith<pack8DitheredSpan>(w);
}

void pack8DitheredLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    GdlDeviceContext& s = S();
    const uint32_t color = s.attr.color;
    // Each point gets the dither for its own x and y and goes through the write mode, like a
    // single pixel.
    Packed<1>::walkLine(x1, y1, x2, y2, s.attr.writeMode != 0, [&](int32_t x, int32_t y) {
        uint8_t* p = Packed<1>::at(s, x, y);
        uint32_t v = halftoneOf(color, x, y);
        withOp(s.attr.writeMode, [&](auto op) { *p = uint8_t(apply<decltype(op)::value>(*p, v)); });
    });
}

} // namespace gdl_packed

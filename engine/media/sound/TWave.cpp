/*
 * A wave resource that reads PCM or IMA ADPCM samples from a .wav file or an .sda album and
 * streams requested ranges into a transfer buffer. Update resolves the resource path and picks the
 * reader by extension, but not while the wave is loaded or its file is open; the open and format
 * queries, and Stream, run it first. Stream checks the format, skips a request identical to the
 * last successful one, and fills transfer_ with count samples from position, wrapping at the data
 * end. ADPCM goes through a one-block decode cache in blockBytes_, which holds the raw block first
 * and the decoded samples after it.
 */
#include "media/sound/TWave.h"

#include "foundation/TError.h"
#include "foundation/TString.h"
#include "media/sound/ImaAdpcm.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kSource = "Source\\TWave";

} // namespace

TWave::TWave() {
    folder_ = "Waves";
}

TWave::TWave(const char* name) : TResource(name) {
    folder_ = "Waves";
}

TWave::~TWave() {
    Close();
    FreeTransfer();
    // blockBytes_ is freed only here and when it has to grow.
    EngineFree(blockBytes_);
}

uint32_t TWave::Update() {
    // A clean wave returns 0, not the resource's result.
    if (!IsDirty()) return 0;
    // A wave in use keeps its file: a new resource index (the other
    // language's) would otherwise close it under the voice that streams it,
    // which plays out what it holds and falls silent. The path is resolved
    // again once the wave is closed and opened anew.
    if (loadCount_ > 0 || (kind_ != kNone && RiffPart().IsOpened())) return 0;
    // Closed and reset before the path is resolved. An unknown extension leaves kind_ at kNone, so
    // later queries answer 0.
    Close();
    kind_ = kNone;
    const uint32_t result = TResource::Update();
    // A null file name is passed on as an empty path.
    const char* path = fileName_.c_str() ? fileName_.c_str() : "";
    const char* ext = ExtensionOf(path);
    if (!ext) {
        TError::Raise(50, "Missing file extension.", path, kSource, 86);
        return result;
    }
    if (EqualsNoCase(ext, "sda")) {
        kind_ = kAlbum;
        album_.SetPath(path);
    } else if (EqualsNoCase(ext, "wav")) {
        kind_ = kWav;
        wav_.SetPath(path);
    } else {
        TError::Raise(49, "Invalid file extension.", path, kSource, 95);
    }
    // The transfer and decode caches are dropped because they came from the previous file.
    FreeTransfer();
    decodedBlock_ = -1;
    return result;
}

TRiffFile& TWave::RiffPart() {
    // Any kind but kAlbum, kNone included, maps to the wav reader, so callers check kind_ first.
    if (kind_ == kAlbum) return album_;
    return wav_;
}

int TWave::Open() {
    Update();
    if (kind_ == kNone) return 0;
    // The decoded block is forgotten on each open.
    decodedBlock_ = -1;
    return RiffPart().Open();
}

int TWave::Close() {
    if (kind_ == kNone) return 0;
    // lastPosition_ -1 forces the next Stream to read again.
    lastPosition_ = -1;
    return RiffPart().Close();
}

int64_t TWave::GetLength() {
    Update();
    return kind_ == kAlbum ? album_.GetLength() : kind_ == kWav ? wav_.GetLength() : 0;
}
uint32_t TWave::GetRate() {
    Update();
    return kind_ == kAlbum ? album_.GetRate() : kind_ == kWav ? wav_.GetRate() : 0;
}
uint16_t TWave::GetChannels() {
    Update();
    return kind_ == kAlbum ? album_.GetChannels() : kind_ == kWav ? wav_.GetChannels() : 0;
}
uint16_t TWave::GetBits() {
    Update();
    return kind_ == kAlbum ? album_.GetBits() : kind_ == kWav ? wav_.GetBits() : 0;
}

void TWave::FreeTransfer() {
    EngineFree(transfer_);
    transfer_ = nullptr;
    transferBytes_ = 0;
    lastCount_ = 0;
    // With lastPosition_ reset, the next Stream cannot match a freed buffer.
    lastPosition_ = -1;
}

const TWaveInfo* TWave::OpenInfo() {
    if (kind_ == kWav) return &wav_.Info();
    if (kind_ == kAlbum) {
        // GetLength is called only to refresh the header. Its value is discarded.
        album_.GetLength(); // a stale header is read again
        return &album_.Info();
    }
    return nullptr;
}

// A format the decoders can serve: albums are not checked when opened.
bool TWave::Usable(const TWaveInfo& info) const {
    // Needs data, a length and at least one channel. ADPCM needs one or two channels and at least
    // 8 bytes of block per channel. PCM needs 8 or 16 bits.
    if (info.dataOffset <= 0 || info.length <= 0 || info.channels == 0) return false;
    if (info.formatTag == TCustWav::kImaAdpcm)
        return info.channels <= 2 && info.blockAlign >= 8 * info.channels;
    return info.formatTag == TCustWav::kPcm && (info.bits == 8 || info.bits == 16);
}

bool TWave::Reserve(int64_t bytes) {
    // The buffer is reused only at exactly the same size. Any other size, smaller included, frees
    // and allocates again, raising 9 on failure.
    if (transfer_ && transferBytes_ == bytes) return true;
    EngineFree(transfer_);
    transfer_ = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(bytes)));
    transferBytes_ = transfer_ ? bytes : 0;
    if (!transfer_) TError::Raise(9, "alloc transfer buffer", nullptr, kSource, 160);
    return transfer_ != nullptr;
}

void TWave::ReadFailed(int32_t line) {
    TError::Raise(53, "Cannot read the wave data of file.", RiffPart().FileName().c_str(), kSource,
                  line);
}

bool TWave::Stream(int64_t position, int64_t count, int) {
    // nesting_ counts Stream calls in progress and is restored on every return.
    struct Nest {
        explicit Nest(int32_t& n) : n(n) { ++n; }
        ~Nest() { --n; }
        int32_t& n;
    } nest(nesting_);
    // An empty request succeeds without touching the file.
    if (count <= 0) return true;
    Update();
    const TWaveInfo* info = OpenInfo();
    if (!info || !RiffPart().IsOpened() || !Usable(*info) || position < 0) return false;
    // The same position and count as the last success leave transfer_ as it is.
    if (position == lastPosition_ && count == lastCount_ && transfer_) return true;
    lastPosition_ = position;
    lastCount_ = count;
    const bool ok = info->formatTag == TCustWav::kImaAdpcm ? StreamAdpcm(*info, position, count)
                                                           : StreamPcm(*info, position, count);
    // A failure clears the cache key so a retry reads again.
    if (!ok) lastPosition_ = -1;
    return ok;
}

bool TWave::StreamPcm(const TWaveInfo& info, int64_t position, int64_t count) {
    // Bytes per sample: 1 or 2, as Usable allows.
    const int bytes = info.bits / 8;
    if (!Reserve(count * bytes)) return false;
    const int64_t end = info.dataOffset + info.length * bytes;
    // length counts samples, and the start wraps into the data: length 1000, 16-bit, position 2300
    // starts 600 bytes in.
    int64_t at = info.dataOffset + position % info.length * bytes;
    int64_t filled = 0;
    while (filled < count * bytes) {
        // Each read stops at the data end and then restarts at dataOffset. INT32_MAX keeps the
        // count within ReadAt's int32 size.
        const int64_t want = std::min<int64_t>({count * bytes - filled, end - at, INT32_MAX});
        const int32_t n = RiffPart().ReadAt(at, transfer_ + filled, static_cast<int32_t>(want));
        // A read of nothing, or an error, raises 53 and fails. A short positive read just loops
        // for more.
        if (n <= 0) {
            ReadFailed(190);
            return false;
        }
        filled += n;
        at += n;
        if (at >= end) at = info.dataOffset; // the sound repeats
    }
    return true;
}

// Decodes block `block` into the block buffer (kept until another is asked).
bool TWave::DecodeBlock(const TWaveInfo& info, int64_t block, int64_t* frames) {
    const int c = info.channels;
    const int64_t align = info.blockAlign;
    const int64_t start = block * align;
    // The last block may be shorter than blockAlign, so dataBytes bounds it.
    const int64_t bytes = std::min(align, info.dataBytes - start);
    const int64_t perBlock = ImaFramesInBlock(static_cast<size_t>(align), c);
    if (bytes <= 0) {
        ReadFailed(208);
        return false;
    }
    // One allocation holds the raw block (align bytes) followed by perBlock frames of c 16-bit
    // samples.
    const int64_t need = align + perBlock * c * 2;
    if (blockCapacity_ < need) {
        EngineFree(blockBytes_);
        blockBytes_ = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(need)));
        blockCapacity_ = blockBytes_ ? need : 0;
        // Growing the buffer discards the block it had decoded.
        decodedBlock_ = -1;
        if (!blockBytes_) {
            TError::Raise(9, "alloc transfer buffer", nullptr, kSource, 215);
            return false;
        }
    }
    auto* decoded = reinterpret_cast<int16_t*>(blockBytes_ + align);
    // Only a different block is read and decoded. decodedBlock_ is cleared first so a failed read
    // leaves no stale hit.
    if (decodedBlock_ != block) {
        decodedBlock_ = -1;
        if (RiffPart().ReadAt(info.dataOffset + start, blockBytes_, static_cast<int32_t>(bytes)) <
            bytes) {
            ReadFailed(223);
            return false;
        }
        ImaDecodeBlock(blockBytes_, static_cast<size_t>(bytes), c, decoded, perBlock);
        decodedBlock_ = block;
    }
    *frames = ImaFramesInBlock(static_cast<size_t>(bytes), c);
    return true;
}

bool TWave::StreamAdpcm(const TWaveInfo& info, int64_t position, int64_t count) {
    const int c = info.channels;
    // Stereo requests round up to an even count so frames stay whole: 5 becomes 6.
    if (c == 2) count += count & 1;
    if (!Reserve(count * 2)) return false;
    auto* out = reinterpret_cast<int16_t*>(transfer_);
    // perBlock counts samples (frames times channels) in a full block.
    const int64_t perBlock = ImaFramesInBlock(static_cast<size_t>(info.blockAlign), c) * c;
    // at counts samples and wraps at length.
    int64_t at = position % info.length;
    for (int64_t done = 0; done < count;) {
        const int64_t block = at / perBlock, offset = at % perBlock;
        int64_t frames = 0;
        if (!DecodeBlock(info, block, &frames)) return false;
        // The samples from offset to the end of the decoded block, or to the end of the sound if
        // it ends inside the block. Mono with 1017 samples per block, length 1500, at 1200: block
        // 1, offset 183, min(1017, 483) - 183 = 300.
        const int64_t available = std::min(frames * c, info.length - block * perBlock) - offset;
        if (available <= 0) {
            ReadFailed(251);
            return false;
        }
        const int64_t n = std::min(available, count - done);
        // Decoded samples start align bytes into blockBytes_, two bytes each.
        std::memcpy(out + done, blockBytes_ + info.blockAlign + offset * 2,
                    static_cast<size_t>(n) * 2);
        done += n;
        at += n;
        // Reaching the end wraps to sample 0, so a request longer than the sound repeats it.
        if (at >= info.length) at = 0;
    }
    return true;
}

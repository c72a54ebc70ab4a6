// Writing AVI 1.0 files chunk by chunk.
#include "../host/SessionParts.h"
#include "Writer.h"

#include "platform/ByteStream.h"
#include "platform/Kernel.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace platform::avi {
namespace {

// Room kept in front of the chunks for the headers: enough for a few streams
// with palettes; more is made by moving the chunks when the file is done.
constexpr uint64_t kHeaderRoom = 4096;
// Set in both the file info and the main header's flags, since Finish always writes an idx1 index
// after the movi list.
constexpr DWORD kHasIndex = 0x10;
// Id of the filler chunk that PlaceHeaders puts between the headers and the movi list.
constexpr DWORD kJunkId = mmioFOURCC('J', 'U', 'N', 'K');

// The size at which a written file is refused (a test makes it small), for
// the session.
struct WriteLimitSwitch {
    // The default is 1 GiB (1073741824 bytes), and SetAviWriteLimitForTests restores it when given
    // zero.
    uint64_t bytes = uint64_t(1) << 30;
};

// Returns a reference to the session's value, so the test switch can assign it and Append reads it
// through WriteLimit before each chunk.
uint64_t& writeLimit() {
    return platform::SessionState<platform::PartId::AviSwitches, WriteLimitSwitch>().bytes;
}

// Builds a chunk FOURCC from the stream number, written as two uppercase hex digits in the low
// bytes, and the two-letter kind in the high bytes: stream 26 with kind "dc" gives the bytes
// "1Adc". Only the low eight bits of the number are used.
uint32_t ChunkId(int number, uint16_t kind) {
    static const char digits[] = "0123456789ABCDEF";
    return uint32_t(uint8_t(digits[(number >> 4) & 15])) |
           (uint32_t(uint8_t(digits[number & 15])) << 8) | (uint32_t(kind) << 16);
}

// Packs the letters low byte first, so once ChunkId shifts them into the upper half they appear in
// the file in the order given.
constexpr uint16_t Kind(char a, char b) {
    return static_cast<uint16_t>(uint8_t(a) | (uint8_t(b) << 8));
}

bool IsVideo(const AVISTREAMINFOA& info) {
    return info.fccType == kTypeVideo;
}

} // namespace

uint64_t WriteLimit() {
    return writeLimit();
}

// Restarts the length at zero because dwLength here counts only samples written through this
// stream. The last byte of szName is forced to zero so that strlen in Headers stays inside the
// array.
WriteStream::WriteStream(WriteFile* file, int number, const AVISTREAMINFOA& given)
    : FileStream(file), writer_(file), number_(number) {
    info = given;
    info.dwLength = 0;
    info.dwCaps = AVIFILECAPS_CANREAD | AVIFILECAPS_CANWRITE;
    info.szName[sizeof info.szName - 1] = 0;
}

HRESULT WriteStream::SetFormat(LONG pos, const void* data, LONG size) {
    if (!data || size <= 0) return AVIERR_BADPARAM;
    const uint8_t* bytes8 = static_cast<const uint8_t*>(data);
    // Copied first so that a repeated format can be compared byte for byte with the stored one.
    std::vector<uint8_t> given(bytes8, bytes8 + size);
    // Before data exists a new format simply replaces the old one; after that, only an identical
    // one is accepted.
    if (!format.empty() && (pos > 0 || info.dwLength)) {
        // Only the same format again once data is written.
        return given == format ? AVIERR_OK : AVIERR_UNSUPPORTED;
    }
    // A video format needs at least 40 bytes, and the width at offset 4 and height at offset 8
    // must both pass SizeAllowed.
    if (IsVideo(info) && (given.size() < 40 || !SizeAllowed(static_cast<int32_t>(Le32(given, 4)),
                                                            static_cast<int32_t>(Le32(given, 8)))))
        return AVIERR_BADFORMAT;
    // An audio format needs at least 14 bytes; any other stream type takes any non-empty format.
    if (info.fccType == kTypeAudio && given.size() < 14) return AVIERR_BADFORMAT;
    format = std::move(given);
    return AVIERR_OK;
}

uint16_t WriteStream::ChunkKind() const {
    if (info.fccType == kTypeAudio) return Kind('w', 'b');
    if (IsVideo(info)) {
        // Reading offset 16 stays inside the format because SetFormat keeps at least 40 bytes for
        // video and Write refuses to run before a format is set.
        const uint32_t compression = Le32(format, 16);
        return compression == BI_RGB || compression == BI_BITFIELDS ? Kind('d', 'b')
                                                                    : Kind('d', 'c');
    }
    return Kind('d', 'c');
}

HRESULT WriteStream::Write(LONG start, LONG samples, const void* buffer, LONG size, DWORD flags,
                           LONG* samplesWritten, LONG* bytesWritten) {
    // Both outputs are zeroed first, so every failure path reports that nothing was written.
    if (samplesWritten) *samplesWritten = 0;
    if (bytesWritten) *bytesWritten = 0;
    if (format.empty()) return AVIERR_BADFORMAT;
    if (samples < 0 || size < 0 || (size && !buffer)) return AVIERR_BADPARAM;
    // Video frames skipped over are stored as empty chunks (dropped frames).
    if (IsVideo(info) && start > 0 && static_cast<DWORD>(start) > info.dwStart + info.dwLength) {
        // Example: with dwStart 0, dwLength 5 and start 8 the gap is 3, so three empty chunks are
        // appended and the length reaches 8 before this frame.
        const DWORD gap = static_cast<DWORD>(start) - info.dwStart - info.dwLength;
        for (DWORD i = 0; i < gap; ++i) {
            // Each filler has no data, size 0 and index flags 0; a failure stops here, with the
            // length counting only the fillers already written.
            const HRESULT hr = writer_->Append(number_, ChunkKind(), nullptr, 0, 0);
            if (hr != AVIERR_OK) return hr;
            ++info.dwLength;
        }
    }
    const HRESULT hr =
        writer_->Append(number_, ChunkKind(), buffer, static_cast<uint32_t>(size), flags);
    if (hr != AVIERR_OK) return hr;
    // dwLength counts samples, not chunks, so one audio chunk can advance it by many.
    info.dwLength += static_cast<DWORD>(samples);
    // largest becomes the stream's suggested buffer size in the headers, and bytes feeds the
    // average rate in the main header.
    largest = std::max<DWORD>(largest, static_cast<DWORD>(size));
    bytes += static_cast<uint64_t>(size);
    if (samplesWritten) *samplesWritten = samples;
    if (bytesWritten) *bytesWritten = size;
    return AVIERR_OK;
}

WriteFile::~WriteFile() {
    // Released through a Windows-shaped call: nothing may escape.
    try {
        // Writes the headers, index and sizes for whatever was appended, so releasing the file is
        // enough to complete it.
        Finish();
    } catch (...) {
        OutputDebugStringA("AVI: could not complete a file\n");
    }
    // The streams keep a pointer back to this file, so they are released before it goes.
    streams_.clear();
    if (file_) std::fclose(file_);
}

bool WriteFile::WriteAt(uint64_t at, const void* data, size_t size) {
    if (!file_ || fseeko(file_, static_cast<off_t>(at), SEEK_SET) != 0) return false;
    // A zero size writes nothing after the seek, which lets the empty dropped-frame chunks pass a
    // null pointer.
    return !size || std::fwrite(data, 1, size, file_) == size;
}

bool WriteFile::Begin() {
    // The movi list starts kHeaderRoom bytes in, at 4096, with only its 12-byte head written, so
    // end_ is 4108, where the first chunk goes.
    moviList_ = kHeaderRoom;
    std::vector<uint8_t> list;
    ByteWriter w(list);
    w.Text("LIST");
    w.U32(4);
    w.Text("movi");
    end_ = moviList_ + 12;
    // A valid (empty) file from the start.
    if (!WriteAt(moviList_, list.data(), list.size()) || !Finish()) return false;
    // Cleared because CreateStream and SetFormat don't clear it; this way the Finish run by the
    // destructor still rewrites the headers with the streams added later.
    finished_ = false;
    return true;
}

void WriteFile::Info(AVIFILEINFOA& out) {
    out = AVIFILEINFOA{};
    out.dwCaps = AVIFILECAPS_CANREAD | AVIFILECAPS_CANWRITE;
    out.dwStreams = static_cast<DWORD>(streams_.size());
    out.dwFlags = kHasIndex;
    // Only the first video stream with a nonzero rate supplies rate, length and size; the
    // suggested buffer is the largest chunk across all streams.
    for (const auto& s : streams_) {
        out.dwSuggestedBufferSize = std::max(out.dwSuggestedBufferSize, s->largest);
        if (IsVideo(s->info) && !out.dwRate) {
            out.dwScale = s->info.dwScale;
            out.dwRate = s->info.dwRate;
            out.dwLength = s->info.dwLength;
            out.dwWidth = Le32(s->format, 4);
            const int32_t h = static_cast<int32_t>(Le32(s->format, 8));
            // A negative bitmap height marks a top-down image, and the file info reports its
            // magnitude.
            out.dwHeight = static_cast<DWORD>(h < 0 ? -h : h);
        }
    }
    std::strcpy(out.szFileType, "AVI");
}

// A type of 0 matches every stream, and index counts only the matching streams: audio with index 1
// returns the second audio stream, AddRef'd for the caller.
HRESULT WriteFile::GetStream(PAVISTREAM* stream, DWORD type, LONG index) {
    for (auto& s : streams_)
        if ((!type || s->info.fccType == type) && index-- == 0) {
            s->AddRef();
            *stream = s.get();
            return AVIERR_OK;
        }
    return AVIERR_NODATA;
}

HRESULT WriteFile::CreateStream(PAVISTREAM* stream, const AVISTREAMINFOA& info) {
    // Each stream's position becomes its number, written as the two digits of its chunk ids, and
    // at most 100 streams are accepted.
    if (streams_.size() >= 100) return AVIERR_UNSUPPORTED;
    streams_.push_back(
        std::make_unique<WriteStream>(this, static_cast<int>(streams_.size()), info));
    streams_.back()->AddRef();
    *stream = streams_.back().get();
    return AVIERR_OK;
}

HRESULT WriteFile::Append(int number, uint16_t kind, const void* data, uint32_t size, DWORD flags) {
    // Data is padded to an even length: a 101-byte chunk takes 8 + 102 bytes.
    const uint64_t padded = size + (size & 1);
    // Past the limit nothing is written, so the file stays complete and valid.
    const uint64_t indexBytes = (index_.size() + 1) * 16 + 8;
    // Counts this chunk plus the idx1 that Finish will write, at 16 bytes per entry plus 8 of
    // header: with 10 entries already indexed it reserves 11 * 16 + 8 = 184 bytes.
    if (end_ + 8 + padded + indexBytes > WriteLimit()) return AVIERR_FILEWRITE;
    std::vector<uint8_t> head;
    ByteWriter w(head);
    w.U32(ChunkId(number, kind));
    w.U32(size);
    static const uint8_t zero = 0;
    // A failure returns before the index or end_ change, so the next chunk overwrites the partial
    // one.
    if (!WriteAt(end_, head.data(), head.size()) || !WriteAt(end_ + 8, data, size) ||
        ((size & 1) && !WriteAt(end_ + 8 + size, &zero, 1)))
        return AVIERR_FILEWRITE;
    // The offset is measured from the "movi" id at moviList_ + 8, so the first chunk at 4108 gets
    // 4, and it stays right when PlaceHeaders moves the list. AVIIF_LIST is stripped from the
    // caller's flags.
    index_.push_back({ChunkId(number, kind), flags & ~AVIIF_LIST,
                      static_cast<uint32_t>(end_ - (moviList_ + 8)), size});
    end_ += 8 + padded;
    finished_ = false;
    return AVIERR_OK;
}

// The RIFF size is left at 0 here, and Finish writes the real value at offset 4.
std::vector<uint8_t> WriteFile::Headers() const {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.Text("RIFF");
    w.U32(0); // patched by Finish
    // Writes the form type "AVI " followed by the "LIST" id of hdrl.
    w.Text("AVI LIST");
    const size_t hdrlSize = w.Position();
    w.U32(0);
    w.Text("hdrl");
    AVIFILEINFOA main;
    // Info only fills the struct it is given, so the cast lets this const method reuse it.
    const_cast<WriteFile*>(this)->Info(main);
    w.Text("avih");
    // 56 bytes: ten 32-bit fields and 16 reserved bytes.
    w.U32(56);
    // Microseconds per frame: scale 1 and rate 25 give 40000, and the value is 0 without a video
    // stream.
    w.U32(main.dwRate ? static_cast<uint32_t>(uint64_t(1000000) * main.dwScale / main.dwRate) : 0);
    // Sums each stream's average bytes per second: 1,000,000 bytes over 250 samples at rate 25 and
    // scale 1 give 100000. Streams with no length or a zero scale add nothing.
    uint64_t bytesPerSec = 0;
    for (const auto& s : streams_)
        if (s->info.dwLength && s->info.dwScale)
            bytesPerSec +=
                s->bytes * s->info.dwRate / (uint64_t(s->info.dwLength) * s->info.dwScale);
    w.U32(static_cast<uint32_t>(std::min<uint64_t>(bytesPerSec, 0xFFFFFFFF)));
    w.U32(0);
    w.U32(kHasIndex);
    w.U32(main.dwLength);
    w.U32(0);
    w.U32(main.dwStreams);
    w.U32(main.dwSuggestedBufferSize);
    w.U32(main.dwWidth);
    w.U32(main.dwHeight);
    w.Zeros(16);
    for (const auto& s : streams_) {
        const AVISTREAMINFOA& i = s->info;
        w.Text("LIST");
        const size_t strlSize = w.Position();
        w.U32(0);
        w.Text("strlstrh");
        // 56 bytes: 48 of fields plus the frame rectangle as four 16-bit values.
        w.U32(56);
        w.U32(i.fccType);
        w.U32(i.fccHandler);
        w.U32(i.dwFlags);
        w.U16(i.wPriority);
        w.U16(i.wLanguage);
        w.U32(i.dwInitialFrames);
        w.U32(i.dwScale);
        w.U32(i.dwRate);
        w.U32(i.dwStart);
        w.U32(i.dwLength);
        // The suggested buffer size is the largest chunk actually written, not the caller's value.
        w.U32(s->largest);
        w.U32(i.dwQuality);
        w.U32(i.dwSampleSize);
        w.S16(static_cast<int16_t>(i.rcFrame.left));
        w.S16(static_cast<int16_t>(i.rcFrame.top));
        w.S16(static_cast<int16_t>(i.rcFrame.right));
        w.S16(static_cast<int16_t>(i.rcFrame.bottom));
        w.Text("strf");
        w.U32(static_cast<uint32_t>(s->format.size()));
        w.Bytes(s->format.data(), s->format.size());
        // The size field keeps the exact length, and an odd format gets one pad byte after it.
        if (s->format.size() & 1) w.U8(0);
        if (i.szName[0]) {
            // The name is stored with its terminator and padded to an even length the same way.
            const size_t n = std::strlen(i.szName) + 1;
            w.Text("strn");
            w.U32(static_cast<uint32_t>(n));
            w.Bytes(i.szName, n);
            if (n & 1) w.U8(0);
        }
        // Each list size counts everything after its own size field: the list type plus its
        // chunks.
        w.PatchU32(strlSize, static_cast<uint32_t>(w.Position() - strlSize - 4));
    }
    w.PatchU32(hdrlSize, static_cast<uint32_t>(w.Position() - hdrlSize - 4));
    return out;
}

// The headers go in front of the movi list, the gap filled by a JUNK chunk;
// headers that outgrow the room move the chunks back first.
bool WriteFile::PlaceHeaders(const std::vector<uint8_t>& headers) {
    const uint64_t need = headers.size();
    // An exact fit needs no filler; otherwise the JUNK header takes 8 bytes, so a gap of 1 to 7
    // bytes is also too small.
    if (need != moviList_ && need + 8 > moviList_) {
        // Rounded up to a multiple of 1024: 4200 bytes of headers with the list at 4096 need 112
        // more, so everything moves by 1024 and JUNK then holds 5120 - 4200 - 8 = 912 bytes.
        const uint64_t shift = ((need + 8 - moviList_) + 1023) / 1024 * 1024;
        std::vector<uint8_t> block(1 << 16);
        // Copies 64 KiB blocks starting from the end, so the later, overlapping destination never
        // overwrites bytes not yet read.
        for (uint64_t left = end_ - moviList_; left > 0;) {
            const uint64_t n = std::min<uint64_t>(left, block.size());
            left -= n;
            const uint64_t from = moviList_ + left;
            if (fseeko(file_, static_cast<off_t>(from), SEEK_SET) != 0 ||
                std::fread(block.data(), 1, n, file_) != n ||
                !WriteAt(from + shift, block.data(), n))
                return false;
        }
        // Index offsets are relative to the list, so only these two positions need to change.
        moviList_ += shift;
        end_ += shift;
    }
    std::vector<uint8_t> head = headers;
    if (need != moviList_) {
        ByteWriter w(head);
        w.U32(kJunkId);
        w.U32(static_cast<uint32_t>(moviList_ - need - 8));
        w.Zeros(static_cast<size_t>(moviList_ - need - 8));
    }
    return WriteAt(0, head.data(), head.size());
}

void WriteFile::ReportIncomplete() const {
    OutputDebugStringA(("AVI: could not complete " + path_ + "\n").c_str());
}

bool WriteFile::Finish() {
    if (finished_) return true;
    finished_ = true;
    // The headers are placed before the tail is built, because placing them can move the list and
    // end_, and the index goes at the new end_.
    std::vector<uint8_t> headers = Headers();
    if (!PlaceHeaders(headers)) {
        ReportIncomplete();
        return false;
    }
    std::vector<uint8_t> tail;
    ByteWriter w(tail);
    w.Text("idx1");
    w.U32(static_cast<uint32_t>(index_.size() * 16));
    for (const Entry& e : index_) {
        w.U32(e.ckid);
        w.U32(e.flags);
        w.U32(e.offset);
        w.U32(e.size);
    }
    std::vector<uint8_t> sizes;
    ByteWriter s(sizes);
    // The movi size counts the "movi" id and every chunk after the list's 8-byte head.
    s.U32(static_cast<uint32_t>(end_ - moviList_ - 8));
    std::vector<uint8_t> riff;
    ByteWriter r(riff);
    // The whole file up to the end of idx1, less its first 8 bytes.
    r.U32(static_cast<uint32_t>(end_ + tail.size() - 8));
    const bool ok = WriteAt(end_, tail.data(), tail.size()) &&
                    WriteAt(moviList_ + 4, sizes.data(), 4) && WriteAt(4, riff.data(), 4) &&
                    std::fflush(file_) == 0 &&
                    ftruncate(fileno(file_), static_cast<off_t>(end_ + tail.size())) == 0;
    if (!ok) ReportIncomplete();
    return ok;
}

HRESULT OpenWriter(const std::string& hostPath, PAVIFILE* out) {
    // "wb+" creates or empties the file and also allows the reads that PlaceHeaders needs to move
    // chunks.
    FILE* f = std::fopen(hostPath.c_str(), "wb+");
    if (!f) return AVIERR_FILEOPEN;
    auto file = std::make_unique<WriteFile>(f, hostPath);
    // On failure the unique_ptr destroys the WriteFile, and that closes the file.
    if (!file->Begin()) return AVIERR_FILEWRITE;
    *out = file.release();
    return AVIERR_OK;
}

} // namespace platform::avi

namespace platform {

void SetAviWriteLimitForTests(uint64_t bytes) {
    // Zero restores the 1 GiB default.
    avi::writeLimit() = bytes ? bytes : uint64_t(1) << 30;
}

} // namespace platform

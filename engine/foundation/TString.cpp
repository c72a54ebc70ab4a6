/*
 * A growable, NUL-terminated character buffer allocated through EngineAlloc and EngineFree.
 * Constructors get a 256-byte buffer, or a chosen capacity, from Allocate. Assignment and
 * appending enlarge it through Grow when the text does not fit. After a failed allocation buffer_
 * can be null, and every member then does nothing rather than write. Allocation failures go to
 * TError::Raise under kSource, and the free functions build comparison and concatenation on the
 * members.
 */
#include "foundation/TString.h"

#include "foundation/TError.h"

#include <cstring>
#include <memory>

namespace {

const char kSource[] = "Source\\TString";

// Raises error 9 with no message or file name, tagged with kSource and the caller's line value.
void ReportNoMemory(int line) {
    TError::Raise(9, nullptr, nullptr, kSource, line);
}

} // namespace

// capacity_ is set before the allocation, so after a failure it stays nonzero while buffer_ is
// null; the other members test buffer_ for that reason.
void TString::Allocate(int32_t capacity, int line) {
    capacity_ = capacity;
    buffer_ = static_cast<char*>(EngineAlloc(static_cast<size_t>(capacity)));
    if (buffer_)
        buffer_[0] = '\0';
    else
        ReportNoMemory(line); // capacity kept: the string just has no buffer
}

TString::TString() {
    Allocate(256, 46);
}

TString::TString(const char* text) {
    Allocate(256, 57);
    if (buffer_) *this = text;
}

TString::TString(const TString& other) : TObject() {
    Allocate(256, 68);
    if (buffer_) *this = other.buffer_;
}

// Capacities below 2 skip Allocate altogether.
TString::TString(int capacity) {
    if (capacity >= 2) Allocate(capacity, 79);
}

TString::~TString() {
    EngineFree(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
}

int32_t TString::Length() const {
    return buffer_ ? static_cast<int32_t>(std::strlen(buffer_)) : 0;
}

// The index is checked against capacity_, not Length(), so positions past the terminator but
// inside the buffer are allowed. Any other index, or a missing buffer, yields the one-char
// scratch_ member, so callers always get a writable char that is not part of the text.
char* TString::CharAt(int32_t index) {
    if (buffer_ && index >= 0 && index < capacity_) return buffer_ + index;
    return &scratch_;
}

// Copies at most capacity-1 characters, so a smaller capacity truncates: "hello" grown to 3 keeps
// "he". On failure the old buffer and capacity stay as they were.
bool TString::Grow(int32_t capacity) {
    char* fresh = static_cast<char*>(EngineAlloc(static_cast<size_t>(capacity)));
    if (!fresh) {
        ReportNoMemory(147);
        return false;
    }
    if (buffer_) {
        size_t keep = std::strlen(buffer_);
        if (keep > static_cast<size_t>(capacity - 1)) keep = static_cast<size_t>(capacity - 1);
        std::memcpy(fresh, buffer_, keep);
        fresh[keep] = '\0';
    } else {
        fresh[0] = '\0';
    }
    EngineFree(buffer_);
    buffer_ = fresh;
    capacity_ = capacity;
    return true;
}

void TString::Resize(int32_t capacity) {
    // Zero, negative or unchanged capacities are ignored; any other one goes to Grow, which may
    // also shrink.
    if (capacity <= 0 || capacity == capacity_) return;
    Grow(capacity);
}

TString& TString::operator=(const char* text) {
    if (!text) {
        if (buffer_) buffer_[0] = '\0';
        return *this;
    }
    if (text == buffer_) return *this;
    size_t length = std::strlen(text);
    // A source inside our own buffer always fits it, so only outside texts
    // make it grow; memmove copes with the overlap.
    if (static_cast<size_t>(capacity_) < length + 1) Grow(static_cast<int32_t>(length + 1));
    if (!buffer_) return *this;
    // If Grow failed, the old buffer remains and the text is cut to what it holds.
    size_t room = static_cast<size_t>(capacity_ - 1);
    if (length > room) length = room;
    std::memmove(buffer_, text, length);
    buffer_[length] = '\0';
    return *this;
}

TString& TString::operator=(const TString& other) {
    if (this == &other) return *this;
    if (!other.buffer_) {
        if (buffer_) buffer_[0] = '\0';
        return *this;
    }
    return *this = other.buffer_;
}

TString& TString::operator+=(const char* text) {
    if (!text) return *this;
    size_t added = std::strlen(text);
    // used counts the terminator, so the new text goes in at used - 1. Example: "ab" plus "cd" in
    // capacity 4 gives used 3 and need 5, so Grow(5) runs, room is 2, and the copy lands at index
    // 2.
    size_t used = static_cast<size_t>(Length()) + 1;
    // Appending a string to itself: keep a copy of the source across the resize.
    std::unique_ptr<TString> self;
    // Any pointer into the buffer, even past the terminator, counts as self and is copied first.
    if (buffer_ && text >= buffer_ && text < buffer_ + capacity_) {
        self.reset(new TString(text));
        if (!self || !self->buffer_) return *this;
        text = self->buffer_;
    }
    size_t need = used + added;
    if (static_cast<size_t>(capacity_) < need) Grow(static_cast<int32_t>(need));
    if (buffer_) {
        size_t room = static_cast<size_t>(capacity_) - used;
        if (added > room) added = room;
        std::memcpy(buffer_ + used - 1, text, added);
        buffer_[used - 1 + added] = '\0';
        buffer_[capacity_ - 1] = '\0';
    }
    return *this;
}

TString& TString::operator+=(const TString& other) {
    return *this += other.buffer_;
}

TString& TString::operator+=(char c) {
    int32_t need = Length() + 2;
    // Ten spare bytes spare the next appends a reallocation: length 20 in capacity 21 needs 22 and
    // grows to 32. If Grow fails, need stays above capacity_ and the char is dropped.
    if (need > capacity_) Grow(need + 10);
    if (buffer_ && need <= capacity_) {
        buffer_[need - 2] = c;
        buffer_[need - 1] = '\0';
    }
    return *this;
}

// Replaces only the first match, returning 1, and returns 0 when nothing is found or nothing
// changes. With capacity 256, replacing "cat" by "tiger" gives a 258-byte buffer.
int TString::Replace(const char* find, const char* replacement) {
    if (capacity_ <= 0 || !buffer_ || !find || !replacement) return 0;
    const char* at = std::strstr(buffer_, find);
    if (!at) return 0;
    size_t findLength = std::strlen(find);
    size_t replLength = std::strlen(replacement);
    size_t before = static_cast<size_t>(at - buffer_);
    size_t after = std::strlen(at + findLength);
    // The new size keeps the old headroom; it always fits the new text, since
    // the old text fit the old capacity.
    size_t size = static_cast<size_t>(capacity_) - findLength + replLength;
    char* fresh = static_cast<char*>(EngineAlloc(size));
    if (!fresh) {
        ReportNoMemory(120);
        return 0;
    }
    std::memcpy(fresh, buffer_, before);
    std::memcpy(fresh + before, replacement, replLength);
    std::memcpy(fresh + before + replLength, at + findLength, after);
    fresh[before + replLength + after] = '\0';
    EngineFree(buffer_);
    buffer_ = fresh;
    capacity_ = static_cast<int32_t>(size);
    return 1;
}

bool TString::operator==(const char* text) const {
    // Two null sides compare equal; a single null side compares unequal.
    if (!buffer_ || !text) return !buffer_ && !text;
    return std::strcmp(buffer_, text) == 0;
}

bool operator!=(const char* text, const TString& string) {
    return !(string == text);
}

TString operator+(const TString& a, const char* b) {
    TString result(a);
    result += b;
    return result;
}

TString operator+(const char* a, const TString& b) {
    TString result(a);
    result += b;
    return result;
}

bool EqualsNoCase(const char* a, const char* b) {
    auto lower = [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        // Folds only ASCII capitals; bytes above 127 compare as they are.
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
    };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // After the loop at least one side is at its terminator, so strings of different length
    // compare unequal.
    return *a == *b;
}

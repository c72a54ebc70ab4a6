// Fuzzes what message boxes do to the input that reaches the program's
// window while they are up: keys (with their characters), clicks, moves and
// wheel turns at random, boxes shown among them (nested ones too, of every
// row of buttons, owned or not), and the program reading its messages in
// between. A box is modal, so the program must never see a press made while
// one was up, nor a character typed or a wheel turned then, nor a release
// without its press, nor a double click paired across a box, nor a button
// or a modifier said held that it never saw go down; and the key state must
// follow the keys as they physically are.
#include "FuzzInput.h"

#include "platform/Session.h"
#include "platform/User.h"

#include <array>
#include <deque>
#include <set>

namespace {

struct Key {
    platform::KeyCode code;
    uint32_t id;          // scan code, with 0x100 for the extended keys, as lParam says
    int vk;               // the one this key alone holds down (0: shared or changing)
    char inside, outside; // the character typed with it during a box, and else
};

using K = platform::KeyCode;
constexpr Key kKeys[] = {
    {K::A, 0x1E, 'A', 'b', 'a'},
    {K::E, 0x12, 'E', 'f', 'e'},
    {K::Return, 0x1C, VK_RETURN, 0, 0},
    {K::Escape, 0x01, VK_ESCAPE, 0, 0},
    {K::LeftShift, 0x2A, VK_LSHIFT, 0, 0},
    {K::RightShift, 0x36, VK_RSHIFT, 0, 0},
    {K::LeftCtrl, 0x1D, VK_LCONTROL, 0, 0},
    {K::LeftAlt, 0x38, VK_LMENU, 0, 0},
    {K::F4, 0x3E, VK_F4, 0, 0},
    {K::Kp4, 0x4B, 0, 0, 0},
};
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
constexpr int kKeypad = kKeyCount - 1;

constexpr platform::MouseButton kButtons[] = {
    platform::MouseButton::Left, platform::MouseButton::Right, platform::MouseButton::Middle};
constexpr int kButtonVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
constexpr WPARAM kButtonFlag[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
constexpr UINT kBoxTypes[] = {MB_OK, MB_OKCANCEL, MB_YESNO | MB_ICONQUESTION,
                              MB_ABORTRETRYIGNORE | MB_ICONSTOP};

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CLOSE) return 0; // Alt+F4 may come; the window stays for the run
    return DefWindowProcA(h, m, w, l);
}

[[noreturn]] void Fail() {
    __builtin_trap();
}

class Run {
public:
    Run(const uint8_t* data, size_t size) : in_{data, size} {}

    void Play() {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BoxInputFuzz";
        if (!RegisterClassA(&wc)) return;
        w_ = CreateWindowExA(0, "BoxInputFuzz", "fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                             150, nullptr, nullptr, nullptr, nullptr);
        if (!w_) return;
        SetFocus(w_);
        Read();
        platform::WhileMessageBoxShown([this] { Steps(); });
        Steps();
        platform::WhileMessageBoxShown(nullptr);
        // Everything goes up; then nothing is held, and nothing is left.
        for (int k = 0; k < kKeyCount; ++k)
            if (keyDown_[k]) KeyUp(k);
        for (int b = 0; b < 3; ++b)
            if (buttonDown_[b]) Button(b);
        Read();
        for (int k = 0; k < kKeyCount; ++k)
            if (kKeys[k].vk && (GetKeyState(kKeys[k].vk) & 0x8000)) Fail();
        for (int vk : kButtonVk)
            if (GetKeyState(vk) & 0x8000) Fail();
        if (!seenKeys_.empty() || !seenButtons_.empty() || !pairable_.empty()) Fail();
        // And every press made with no box up arrived.
        if (seenPresses_ != outsidePresses_) Fail();
        DestroyWindow(w_);
    }

private:
    // Steps until the input ends, or until the box showing them ends.
    void Steps() {
        while (in_.more()) {
            const uint8_t op = in_.u8();
            switch (op % 9) {
                case 0: KeyDown(in_.u8() % kKeyCount); break;
                case 1: {
                    const int k = in_.u8() % kKeyCount;
                    if (keyDown_[k]) KeyUp(k);
                    break;
                }
                case 2: Button(in_.u8() % 3); break;
                case 3: platform::InjectMouseMove(w_, in_.u8() % 100, in_.u8() % 100); break;
                case 4: platform::InjectMouseWheel(w_, depth_ ? 2 : 1); break;
                case 5:
                    if (depth_) break; // nothing reads messages while a box is up
                    Read();
                    break;
                case 6: {
                    if (depth_ >= 3) break;
                    const uint8_t how = in_.u8();
                    ++depth_;
                    ++boxes_;
                    MessageBoxA((how & 4) ? w_ : nullptr, "fuzz", "fuzz", kBoxTypes[how & 3]);
                    --depth_;
                    ++boxes_;
                    break;
                }
                case 7:
                    if (depth_) return; // the box closes
                    break;
                default: {
                    const uint8_t what = in_.u8();
                    // Num Lock changes only while the keypad key is up: a
                    // key held across it changes its virtual key, box or no
                    // box.
                    if (what & 1) {
                        if (!keyDown_[kKeypad]) platform::InjectLockState((what & 2) != 0, false);
                    } else {
                        platform::ClockAdvance(what * 4u);
                    }
                    break;
                }
            }
            CheckAsync();
        }
    }

    void KeyDown(int k) {
        const bool repeat = keyDown_[k];
        platform::InjectKey(kKeys[k].code, true, repeat);
        const char c = depth_ ? kKeys[k].inside : kKeys[k].outside;
        if (c) {
            const char text[2] = {c, 0};
            platform::InjectText(text);
        }
        if (!repeat && !depth_) ++outsidePresses_[k];
        keyDown_[k] = true;
    }

    void KeyUp(int k) {
        platform::InjectKey(kKeys[k].code, false);
        keyDown_[k] = false;
    }

    void Button(int b) {
        const bool down = !buttonDown_[b];
        platform::InjectMouseButton(w_, kButtons[b], down, 40, 30);
        buttonDown_[b] = down;
        if (down && b == 0 && !depth_) {
            // The platform pairs it with the left press before it, if any:
            // never across a box.
            pairable_.push_back(lastLeftOutside_ && lastLeftBoxes_ == boxes_);
        }
        if (down && b == 0) {
            lastLeftOutside_ = !depth_;
            lastLeftBoxes_ = boxes_;
        }
    }

    // The key state follows the keys as they are, box or no box.
    void CheckAsync() {
        for (int k = 0; k < kKeyCount; ++k)
            if (kKeys[k].vk && ((GetAsyncKeyState(kKeys[k].vk) & 0x8000) != 0) != keyDown_[k])
                Fail();
        for (int b = 0; b < 3; ++b)
            if (((GetAsyncKeyState(kButtonVk[b]) & 0x8000) != 0) != buttonDown_[b]) Fail();
    }

    int KeyOf(uint32_t id) const {
        for (int k = 0; k < kKeyCount; ++k)
            if (kKeys[k].id == id) return k;
        return -1;
    }

    // The program reads its messages, as its loop would.
    void Read() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            Check(m);
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    void Check(const MSG& m) {
        const uint32_t id = static_cast<uint32_t>((static_cast<DWORD>(m.lParam) >> 16) & 0x1FF);
        switch (m.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                const int k = KeyOf(id);
                if (k < 0) Fail();
                if (m.lParam & (1 << 30)) {
                    if (!seenKeys_.count(id)) Fail(); // a repeat of a press never seen
                } else {
                    if (!seenKeys_.insert(id).second) Fail();
                    if (++seenPresses_[k] > outsidePresses_[k]) Fail(); // pressed at a box
                }
                return;
            }
            case WM_KEYUP:
            case WM_SYSKEYUP:
                if (!seenKeys_.erase(id)) Fail(); // a release without its press
                return;
            case WM_CHAR:
            case WM_SYSCHAR:
                for (const Key& key : kKeys)
                    if (key.inside && m.wParam == static_cast<WPARAM>(key.inside)) Fail();
                return;
            case WM_MOUSEWHEEL:
                if (static_cast<int16_t>(HIWORD(m.wParam)) != 120) Fail(); // turned at a box
                Flags(LOWORD(m.wParam));
                return;
            default: break;
        }
        static const UINT kDowns[][2] = {{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
                                         {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK},
                                         {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK}};
        static const UINT kUps[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        for (int b = 0; b < 3; ++b) {
            if (m.message == kDowns[b][0] || m.message == kDowns[b][1]) {
                if (!seenButtons_.insert(b).second) Fail();
                if (b == 0) {
                    if (pairable_.empty()) Fail(); // a click made at a box
                    if (m.message == WM_LBUTTONDBLCLK && !pairable_.front()) Fail();
                    pairable_.pop_front();
                }
            }
            if (m.message == kUps[b] && !seenButtons_.erase(b)) Fail();
        }
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) Flags(m.wParam);
    }

    // What a mouse message says held, the program saw go down.
    void Flags(WPARAM flags) {
        for (int b = 0; b < 3; ++b)
            if ((flags & kButtonFlag[b]) && !seenButtons_.count(b)) Fail();
        if ((flags & MK_SHIFT) && !seenKeys_.count(0x2A) && !seenKeys_.count(0x36)) Fail();
        if ((flags & MK_CONTROL) && !seenKeys_.count(0x1D)) Fail();
    }

    fuzzsupport::Input in_;
    HWND w_ = nullptr;
    int depth_ = 0;
    int boxes_ = 0; // boxes begun and ended so far
    std::array<bool, kKeyCount> keyDown_{};
    std::array<bool, 3> buttonDown_{};
    std::array<int, kKeyCount> outsidePresses_{}, seenPresses_{};
    std::set<uint32_t> seenKeys_;
    std::set<int> seenButtons_;
    std::deque<bool> pairable_;
    bool lastLeftOutside_ = false;
    int lastLeftBoxes_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    // Windows, key state and boxes of this input alone.
    platform::SessionOptions options;
    options.host = platform::HostKind::Memory;
    options.virtualClockFrom = 1000;
    const platform::Session session(options);
    Run(data, size).Play();
    return 0;
}

/*
 * Parses replay scripts into timed steps, hashes frames and sound, formats and compares
 * checkpoints against golden text, and drives a program by playing due steps from a periodic
 * timer. ParseReplay checks each line through ParseLine and the key and verb tables, and keeps
 * times from falling. ReplayDriver must be started on the virtual clock; each timer firing runs
 * Tick, which plays the due steps, takes checkpoints and looks for error boxes and reports. Fail
 * records only the first reason and stops the target once. Finish closes a run after the program's
 * loop ends and flags steps it never reached.
 */
#include "Replay.h"

#include "platform/Clock.h"
#include "platform/MMSystem.h"
#include "platform/Sound.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <utility>

namespace testsupport {

namespace {

using platform::KeyCode;

constexpr std::pair<const char*, KeyCode> kSpecialKeys[] = {
    {"Escape", KeyCode::Escape},
    {"Return", KeyCode::Return},
    {"Space", KeyCode::Space},
    {"Tab", KeyCode::Tab},
    {"Backspace", KeyCode::Backspace},
    {"Delete", KeyCode::Delete},
    {"Left", KeyCode::Left},
    {"Right", KeyCode::Right},
    {"Up", KeyCode::Up},
    {"Down", KeyCode::Down},
    {"Home", KeyCode::Home},
    {"End", KeyCode::End},
    {"Period", KeyCode::Period},
    {"Minus", KeyCode::Minus},
    {"LeftShift", KeyCode::LeftShift},
    {"LeftAlt", KeyCode::LeftAlt},
};

// Letters, digits and F1 to F12 by their own names, then the keys above.
const std::vector<std::pair<std::string, KeyCode>>& Keys() {
    // Built once, on first use, by this lambda; lookups scan it in order and take the first match.
    static const std::vector<std::pair<std::string, KeyCode>> keys = [] {
        std::vector<std::pair<std::string, KeyCode>> all;
        for (int i = 0; i < 26; ++i)
            all.emplace_back(std::string(1, char('A' + i)), KeyCode(int(KeyCode::A) + i));
        // i = 0 gives "1" with Digit1, and i = 9 gives "0" with Digit1 + 9.
        for (int i = 0; i < 10; ++i) // the digits' codes run 1 to 9, then 0
            all.emplace_back(std::to_string((i + 1) % 10), KeyCode(int(KeyCode::Digit1) + i));
        for (int i = 0; i < 12; ++i)
            all.emplace_back("F" + std::to_string(i + 1), KeyCode(int(KeyCode::F1) + i));
        for (const auto& [name, code] : kSpecialKeys)
            all.emplace_back(name, code);
        return all;
    }();
    return keys;
}

constexpr std::pair<const char*, ReplayStep::Kind> kVerbs[] = {
    {"move", ReplayStep::Kind::Move},         {"click", ReplayStep::Kind::Click},
    {"rclick", ReplayStep::Kind::RightClick}, {"key", ReplayStep::Kind::Key},
    {"check", ReplayStep::Kind::Check},       {"dev", ReplayStep::Kind::Dev},
    {"close", ReplayStep::Kind::Close},       {"put", ReplayStep::Kind::Put},
    {"hide", ReplayStep::Kind::Hide},         {"ended", ReplayStep::Kind::Ended},
};

// Kind names a put step accepts; PutKinds() returns them in this order.
const char* const kPutKinds[] = {"version39", "cut"};

// A name of one folder entry: no separator, no drive, not "." or "..".
bool PlainName(const std::string& name) {
    // Rejects "", "." and "..", and any name with '/', '\\' or ':', so "a/b" and "C:x" fail.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

// A path inside the game's folder: plain names joined by '/', none of them
// "." or "..".
bool PathInGame(const std::string& path) {
    size_t start = 0;
    // Splits at each '/' and checks every part; "a//b", "/a" and "a/" fail on their empty part,
    // and "a/../b" on "..".
    for (;;) {
        const size_t slash = path.find('/', start);
        // When no slash is left, slash - start exceeds the rest, and substr takes the rest whole.
        if (!PlainName(path.substr(start, slash - start))) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// True only when from_chars reads the whole word: "12" passes; "", "12ms" and out-of-range values
// fail, and so does "-5" for an unsigned target.
template <class T> bool Whole(const std::string& word, T& out) {
    const char* end = word.data() + word.size();
    const auto [stop, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && stop == end && !word.empty();
}

bool ParseLine(const std::vector<std::string>& words, ReplayStep& step, std::string& reason) {
    // Each failure sets reason and yields false through the comma operator; the caller reads only
    // reason.
    if (words.size() < 2) return reason = "a time and a step are needed", false;
    if (!Whole(words[0], step.at)) return reason = "bad time '" + words[0] + "'", false;
    bool known = false;
    // Verbs are distinct, so at most one entry matches.
    for (const auto& [verb, kind] : kVerbs)
        if (words[1] == verb) {
            step.kind = kind;
            known = true;
        }
    if (!known) return reason = "unknown step '" + words[1] + "'", false;
    switch (step.kind) {
        case ReplayStep::Kind::Key:
            if (words.size() != 3) return reason = "key takes a name", false;
            for (const auto& [name, code] : Keys())
                if (words[2] == name) {
                    step.key = code;
                    return true;
                }
            return reason = "unknown key '" + words[2] + "'", false;
        case ReplayStep::Kind::Check:
            if (words.size() != 3) return reason = "check takes a name", false;
            step.name = words[2];
            return true;
        case ReplayStep::Kind::Close:
        case ReplayStep::Kind::Ended:
            if (words.size() != 2) return reason = words[1] + " takes nothing", false;
            return true;
        case ReplayStep::Kind::Put:
            if (words.size() != 4) return reason = "put takes a file name and a kind", false;
            if (!PlainName(words[2])) return reason = "put takes a plain file name", false;
            if (std::find(std::begin(kPutKinds), std::end(kPutKinds), words[3]) ==
                std::end(kPutKinds))
                return reason = "unknown kind of file '" + words[3] + "'", false;
            step.name = words[2];
            step.what = words[3];
            return true;
        case ReplayStep::Kind::Hide:
            if (words.size() != 3) return reason = "hide takes a path", false;
            if (!PathInGame(words[2]))
                return reason = "hide takes a path inside the game's folder", false;
            step.name = words[2];
            return true;
        case ReplayStep::Kind::Dev:
            if (words.size() != 4 || !Whole(words[3], step.value))
                return reason = "dev takes a name and a number", false;
            // Dev steps hold only at time 0.
            if (step.at != 0) return reason = "dev comes at time 0", false;
            step.name = words[2];
            return true;
        default:
            // screen is set before the size check, so four words give false and five words need
            // "screen" as the last.
            step.screen = words.size() == 5 && words[4] == "screen";
            if ((words.size() != 4 && !step.screen) || !Whole(words[2], step.x) ||
                !Whole(words[3], step.y))
                return reason = words[1] + " takes X and Y, and maybe 'screen'", false;
            return true;
    }
}

} // namespace

// Either pointer may be null, so the text can be checked without keeping its steps. Steps pushed
// before a bad line stay in steps.
bool ParseReplay(const std::string& text, std::vector<ReplayStep>* steps, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    uint32_t last = 0;
    bool ended = false;
    // number counts every line, blank and comment lines too, so errors name the text's own line.
    for (int number = 1; std::getline(lines, line); ++number) {
        // Everything from '#' on is a comment; a line left blank is skipped.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        if (words.empty()) continue;
        ReplayStep step;
        step.line = number;
        std::string reason;
        // Equal times are allowed: "10 click 5 5" then "10 key A" passes, but 10 after 20 fails.
        if (ParseLine(words, step, reason) && step.at < last) reason = "time runs backwards";
        // Any step after an ended step fails.
        if (reason.empty() && ended) reason = "nothing comes after 'ended'";
        if (!reason.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        last = step.at;
        ended = step.kind == ReplayStep::Kind::Ended;
        if (steps) steps->push_back(step);
    }
    return true;
}

std::vector<std::string> KeyNames() {
    std::vector<std::string> names;
    for (const auto& [name, code] : Keys())
        names.push_back(name);
    return names;
}

std::vector<std::string> PutKinds() {
    return {std::begin(kPutKinds), std::end(kPutKinds)};
}

// Each byte is XORed into the hash, which is then multiplied by the prime, so byte order changes
// the result.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t hash = seed;
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint64_t HashFrame(const platform::Frame& frame) {
    // Width and height are hashed first and seed the pixels' hash, so the same pixels in another
    // shape hash differently.
    const int32_t size[2] = {frame.width, frame.height};
    const uint64_t head = HashBytes(size, sizeof size);
    return HashBytes(frame.pixels.data(), frame.pixels.size() * sizeof(uint32_t), head);
}

std::string FormatCheckpoint(const ReplayCheckpoint& checkpoint) {
    // " frame=" plus 16 digits, " sound=" plus 16 digits and the terminator need 47 bytes, within
    // 64. A frame hash 0x1a prints as 000000000000001a.
    char hashes[64];
    std::snprintf(hashes, sizeof hashes, " frame=%016" PRIx64 " sound=%016" PRIx64,
                  checkpoint.frame, checkpoint.sound);
    std::string line = checkpoint.name + hashes;
    if (!checkpoint.state.empty()) line += " " + checkpoint.state;
    return line;
}

std::vector<std::string> CompareCheckpoints(const std::vector<ReplayCheckpoint>& run,
                                            const std::string& golden) {
    std::vector<std::string> expected;
    std::istringstream lines(golden);
    for (std::string line; std::getline(lines, line);) {
        // Drops a trailing carriage return, so golden files with CRLF endings compare equal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') expected.push_back(line);
    }
    std::vector<std::string> differences;
    // Compares by position up to the longer list; a side that ran out shows "(none)". With three
    // checkpoints and two golden lines, only the third is reported, with golden '(none)'.
    for (size_t i = 0; i < run.size() || i < expected.size(); ++i) {
        const std::string got = i < run.size() ? FormatCheckpoint(run[i]) : "(none)";
        const std::string want = i < expected.size() ? expected[i] : "(none)";
        if (got == want) continue;
        const std::string where =
            i < run.size() ? " (line " + std::to_string(run[i].line) + ")" : std::string();
        differences.push_back("checkpoint " + std::to_string(i + 1) + where + ": got '" + got +
                              "', golden '" + want + "'");
    }
    return differences;
}

// --- The driver ------------------------------------------------------------------------

ReplayDriver::ReplayDriver(std::vector<ReplayStep> steps, ReplayTarget target)
    : steps_(std::move(steps)), target_(std::move(target)) {
    // last_ is the latest step time, the base of the grace deadline in Tick.
    for (const ReplayStep& step : steps_)
        last_ = std::max(last_, step.at);
}

ReplayDriver::~ReplayDriver() {
    Stop();
}

// Returns false on a real clock, or when a timer is already running.
bool ReplayDriver::Start() {
    // Real time would fire the steps on the timer thread, beside the loop.
    if (!platform::ClockIsVirtual() || timer_) return false;
    start_ = platform::ClockNow();
    // Boxes shown before the start are skipped by LookForErrors.
    boxesSeen_ = platform::MessageBoxLog().size();
    // Sets soundSeen_ as the position the first checkpoint's sound starts from.
    platform::GetSoundRecordingSince(SIZE_MAX, &soundSeen_);
    // The timer gets this object's address, so the driver must not move or die while the timer
    // runs; the destructor stops it, and copying is deleted.
    timer_ = timeSetEvent(kPeriodMs, 0, &ReplayDriver::OnTimer, reinterpret_cast<DWORD_PTR>(this),
                          TIME_PERIODIC);
    return timer_ != 0;
}

void ReplayDriver::Stop() {
    if (timer_) timeKillEvent(timer_);
    timer_ = 0;
}

uint32_t ReplayDriver::Elapsed() const {
    // Unsigned subtraction, so the result stays right even if the clock wraps past 2^32.
    return platform::ClockNow() - start_;
}

void CALLBACK ReplayDriver::OnTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    reinterpret_cast<ReplayDriver*>(user)->Tick();
}

void ReplayDriver::Tick() {
    if (stopped_) return;
    const uint32_t now = Elapsed();
    // Plays every due step in one firing: at now = 25 with steps at 10, 20 and 30, two play and
    // next_ becomes 2. stopped_ is checked again because Play may fail.
    while (!stopped_ && next_ < steps_.size() && steps_[next_].at <= now)
        Play(steps_[next_++]);
    if (stopped_ || LookForErrors()) return;
    // With last_ = 5000 and the default grace of 60000, the run fails once now passes 65000.
    if (now > last_ + graceMs_)
        Fail("the program still ran " + std::to_string(graceMs_ / 1000) +
             " s after the last step, at " + std::to_string(last_) + " ms");
}

void ReplayDriver::Play(const ReplayStep& step) {
    // World coordinates move by the target's origin: x = 100 with originX = 112 goes to 212.
    const int32_t x = step.screen ? step.x : step.x + target_.originX;
    const int32_t y = step.screen ? step.y : step.y + target_.originY;
    using Button = platform::MouseButton;
    switch (step.kind) {
        case ReplayStep::Kind::Move: platform::InjectMouseMove(target_.window, x, y); break;
        case ReplayStep::Kind::Click:
        case ReplayStep::Kind::RightClick: {
            const Button button =
                step.kind == ReplayStep::Kind::Click ? Button::Left : Button::Right;
            // The pointer moves to the spot before pressing, then the button goes down and up
            // there.
            platform::InjectMouseMove(target_.window, x, y);
            platform::InjectMouseButton(target_.window, button, true, x, y);
            platform::InjectMouseButton(target_.window, button, false, x, y);
            break;
        }
        case ReplayStep::Kind::Key:
            platform::InjectKey(step.key, true);
            platform::InjectKey(step.key, false);
            break;
        case ReplayStep::Kind::Check: TakeCheckpoint(step); break;
        case ReplayStep::Kind::Close: platform::InjectCloseButton(target_.window); break;
        case ReplayStep::Kind::Dev: break; // read by whoever starts the program
        case ReplayStep::Kind::Ended:
            // Reaching an ended step means the program is still running at that time.
            Fail("the program still ran at line " + std::to_string(step.line));
            break;
        case ReplayStep::Kind::Put: {
            // The default reason holds when there is no callback, or when the callback fails
            // without setting one.
            std::string why = "nobody places files";
            if (!target_.put || !target_.put(step, &why))
                Fail("line " + std::to_string(step.line) + ": " + why);
            break;
        }
        case ReplayStep::Kind::Hide: {
            std::string why = "nobody takes files away";
            if (!target_.hide || !target_.hide(step, &why))
                Fail("line " + std::to_string(step.line) + ": " + why);
            break;
        }
    }
}

void ReplayDriver::TakeCheckpoint(const ReplayStep& step) {
    ReplayCheckpoint checkpoint;
    checkpoint.name = step.name;
    checkpoint.line = step.line;
    checkpoint.at = step.at;
    // The frame is hashed before being moved into picture, so keeping it does not change the hash.
    platform::Frame frame = platform::PresentedFrame(target_.window);
    checkpoint.frame = HashFrame(frame);
    // The sound since the previous checkpoint: a difference shows where it began.
    const std::vector<uint8_t> sound = platform::GetSoundRecordingSince(soundSeen_, &soundSeen_);
    checkpoint.sound = HashBytes(sound.data(), sound.size());
    if (target_.state) checkpoint.state = target_.state();
    if (keepFrames_) checkpoint.picture = std::move(frame);
    checkpoints_.push_back(std::move(checkpoint));
}

bool ReplayDriver::LookForErrors() {
    const std::vector<platform::BoxRecord> boxes = platform::MessageBoxLog();
    // boxesSeen_ moves past every box checked, so no box is reported twice.
    for (; boxesSeen_ < boxes.size(); ++boxesSeen_)
        if (boxes[boxesSeen_].caption == "Script Error!") {
            const std::string& text = boxes[boxesSeen_].text;
            // Keeps the text up to its first blank line, or all of it when there is none.
            Fail("a \"Script Error!\" box: " + text.substr(0, text.find("\n\n")));
            return true;
        }
    // A target without errorReport never reports.
    const std::string report = target_.errorReport ? target_.errorReport() : std::string();
    if (report.empty()) return false;
    Fail("an error report: " + report);
    return true;
}

void ReplayDriver::Fail(const std::string& why) {
    // Only the first reason is kept, with its virtual time; later calls are ignored.
    if (failure_.empty()) failure_ = why + " (at " + std::to_string(Elapsed()) + " ms)";
    if (stopped_) return;
    stopped_ = true;
    // target_.stop runs only once, on the first failure while running.
    if (target_.stop) target_.stop();
}

void ReplayDriver::Finish() {
    Stop();
    // Set before LookForErrors, so a late failure records its reason but does not call
    // target_.stop.
    stopped_ = true; // the loop has ended: nothing left to stop
    LookForErrors();
    // A program that ended before its `ended` step did what the script asks.
    if (failure_.empty() && next_ < steps_.size() && steps_[next_].kind != ReplayStep::Kind::Ended)
        Fail("the program ended before line " + std::to_string(steps_[next_].line));
}

} // namespace testsupport

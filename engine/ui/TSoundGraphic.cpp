/*
 * Plays an animation's frames on a timer, with its sound when it has one. The setters store a
 * value and invalidate, and Update, when the graphic is dirty, turns the stored range, size and
 * rate into resolved bounds, a timer interval and a tick count. Play opens the animation, rewinds,
 * prepares and feeds the sound, and enables the timer, whose ticks Attach routes to Step. Step
 * counts ticks down to the next frame, feeds sound in between, holds a frame while the pictures
 * run ahead of the sound, and loops or ends at the range's last frame. Stop, Detach and the
 * destructor release the sound and close the animation only while state_ says it is playing.
 */
#include "ui/TSoundGraphic.h"

#include "media/animation/TMetaAni.h"
#include "media/sound/TSndDev.h"

#include <algorithm>

TSoundGraphic::TSoundGraphic() : fillColor_(TColor::Default(14)) {
    SetTransparent(0);
    SetColor(TColor::Default(49));
    // Off until Play: a tick before then would step a closed animation.
    timer_.SetEnabled(false);
}

TSoundGraphic::~TSoundGraphic() {
    if (state_) {
        ReleaseSound();
        if (animation_) animation_->Close();
    }
    timer_.Detach();
}

void TSoundGraphic::SetAnimation(TMetaAni* animation) {
    // While playing the animation cannot change, so the one Play opened is the one closed later.
    if (state_ || animation_ == animation) return;
    animation_ = animation;
    Invalidate(true);
}

void TSoundGraphic::SetFlags(uint32_t flags) {
    if (playFlags_ == flags) return;
    playFlags_ = flags;
    Invalidate(true);
}

void TSoundGraphic::SetFillColor(TColor color) {
    // Only red, green and blue are compared, so a color equal in those three is not stored.
    if (fillColor_.Red() == color.Red() && fillColor_.Green() == color.Green() &&
        fillColor_.Blue() == color.Blue())
        return;
    fillColor_ = color;
    Invalidate(true);
}

void TSoundGraphic::SetRange(int32_t first, int32_t last) {
    first_ = first;
    last_ = last;
    Invalidate(true);
}

// --- Layout ----------------------------------------------------------------------------

float TSoundGraphic::EffectiveRate() {
    const float own = animation_ ? float(animation_->GetRate(clip_)) : 0.0f;
    // A set frame rate wins over the clip's own. Example: own rate 10, set rate 20, audio rate
    // 22050: the sound plays at 44100.
    if (frameRate_ > 0.0f) {
        // The sound changes its speed as the pictures do.
        if (soundOn_ && own > 0.0f)
            audio_.SetFrequency(uint32_t(float(animation_->GetAudioRate()) * (frameRate_ / own)));
        return frameRate_;
    }
    return animation_ ? own : 10.0f;
}

void TSoundGraphic::SetTiming(float rate) {
    float interval = 100.0f;
    int32_t ticks = 1;
    // Example: rate 25 gives one tick of 40 ms; rate 4 gives int(2.5) = 2 ticks of 125 ms; rate 0
    // gives one tick of 100 ms.
    if (rate >= 10.0f) {
        interval = 1000.0f / rate;
    } else if (rate > 0.0f) {
        // The timer never runs slower than about 10 Hz: several ticks a frame.
        ticks = int32_t(10.0f / rate);
        interval = (1000.0f / rate) / float(ticks);
    }
    timer_.SetInterval(interval);
    // The countdown restarts too, so a rate change begins a whole frame.
    ticksPerFrame_ = countdown_ = ticks;
}

uint32_t TSoundGraphic::Update() {
    if (flags_ & kDirty) {
        TGraphic::Update();
        if (GetAutoSize()) {
            AdjustWidth(animation_ ? animation_->GetWidth(clip_) : 0);
            AdjustHeight(animation_ ? animation_->GetHeight(clip_) : 0);
        }
        resolvedFirst_ = std::max(first_, 0);
        // A negative last means the clip's frame count. Example: first 5, last 10, current 12:
        // current becomes 9, the last frame of the range.
        resolvedLast_ = last_ >= 0 ? last_ : animation_ ? animation_->GetFrameCount(clip_) : 0;
        if (resolvedFirst_ > current_) current_ = resolvedFirst_;
        if (resolvedLast_ >= 1 && resolvedLast_ <= current_)
            current_ = std::max(resolvedLast_ - 1, 0);
        SetTiming(EffectiveRate());
        // Hollow unless it is playing an animation.
        SetHollow(state_ && animation_ ? 0 : 1);
    }
    // Set on every call, dirty or not.
    GetCanvas().SetBuffered((playFlags_ & sgDirect) ? TCanvas::kDirect : TCanvas::kBuffered);
    return flags_;
}

void TSoundGraphic::Draw() {
    if (!animation_) return;
    if (animation_->ReadFrame(current_, clip_)) {
        const GdlBitmap* picture = animation_->GetPixelFormat();
        TCanvas& canvas = GetCanvas();
        if (picture) {
            canvas.SetAutoAdjust(uint32_t(GetAutoColorAdjust()));
            canvas.SetMapMode(uint32_t(GetColorMapMode()));
            canvas.SetKeep(IsTransparent() ? 1 : 0);
            canvas.SetColor3(GetColor());
            TRectArea r{0, 0, std::max(0, picture->width), std::max(0, picture->height)};
            FitRect(r);
            const int32_t w = r.right - r.left, h = r.bottom - r.top;
            // A fitted picture smaller than the graphic leaves an edge, filled with the fill color
            // first.
            if (w < GetWidth() || h < GetHeight()) {
                canvas.SetBackColor(fillColor_);
                canvas.Clear();
            }
            if (GetFitFlags() & fitScale)
                canvas.StretchImage(r.left, r.top, w, h, picture);
            else
                canvas.PutImage(r.left, r.top, picture);
        }
    }
    animation_->FreeFrame(); // also after a failed read
}

// --- Tree ------------------------------------------------------------------------------

int TSoundGraphic::Attach(TComp* parent) {
    const int result = TGraphic::Attach(parent);
    // After the base attach, the timer is made a child and its ticks go to Step; it stays off
    // until Play.
    timer_.SetEnabled(false);
    timer_.SetParent(this);
    timer_.Add<TSoundGraphic, &TSoundGraphic::OnTimerTick>(evTick, this);
    return result;
}

void TSoundGraphic::Detach() {
    timer_.SetEnabled(false);
    if (state_) {
        ReleaseSound();
        if (animation_) animation_->Close();
    }
    timer_.Detach();
    TGraphic::Detach();
    // A later attach starts stopped, at frame 0, with no ticks pending.
    framesStepped_ = countdown_ = current_ = state_ = 0;
}

int TSoundGraphic::OnTimerTick(TObject*, TEvent*) {
    Step();
    return 1;
}

// --- Playing ---------------------------------------------------------------------------

void TSoundGraphic::Notify(int32_t data) {
    if (!notify_) return;
    TEvent event;
    event.SetType(evAnimation);
    event.data[0] = data;
    Dispatch(this, &event);
}

void TSoundGraphic::ReleaseSound() {
    if (!soundOn_) return;
    audio_.Release();
    audio_.Free();
    soundOn_ = 0;
}

// Back to frame 0, which the layout moves to the range's first frame.
void TSoundGraphic::Rewind() {
    if (current_ == 0) return;
    current_ = 0;
    Invalidate(true);
    Update();
    // The sound moves to the bytes of the frame Update settled on.
    audio_.SetPosition(ToSamples(bytesPerFrame_ * current_));
}

void TSoundGraphic::Play() {
    if (state_) return;
    // Only an open that returns 1 starts playing; the start notice and the timer follow either
    // way.
    if (animation_ && animation_->Open(1) == 1) {
        state_ = 1;
        Rewind();
        // The buffer is filled before Start, so the sound does not begin on an empty buffer.
        if (animation_->HasAudio() && PrepareSound()) {
            soundOn_ = 1;
            FeedSound();
            audio_.Start();
        }
        framesStepped_ = 0;
        countdown_ = ticksPerFrame_;
    }
    Notify(snStarted);
    timer_.SetEnabled(true);
    Invalidate(true);
}

void TSoundGraphic::Stop() {
    if (!state_) return;
    Rewind();
    timer_.SetEnabled(false);
    state_ = framesStepped_ = countdown_ = 0;
    ReleaseSound();
    if (animation_) animation_->Close();
    Notify(snStopped);
    Invalidate(true);
}

void TSoundGraphic::Step() {
    Update();
    if (frameLimit_ >= 0 && framesStepped_ >= frameLimit_) return;
    // Example: two ticks a frame: the first leaves the countdown at 1 and only feeds sound, the
    // second reaches 0 and steps.
    if (--countdown_ >= 1) {
        if (soundOn_) FeedSound();
        return;
    }
    countdown_ = ticksPerFrame_;
    int32_t next = current_;
    int32_t data = snFrame;
    if (resolvedLast_ - resolvedFirst_ < 1) {
        // Nothing to step through: stay at the range start and end once.
        next = resolvedLast_ >= 1 ? resolvedFirst_ : 0;
        if (soundOn_) audio_.Release();
        timer_.SetEnabled(false);
        data = snEnd;
    } else {
        ++framesStepped_;
        Update();
        next = current_ + 1;
        // A sound nobody can hear never moves on (the mixer runs on the
        // output's clock): the pictures then keep their own time.
        if (soundSync_ && soundOn_ && audio_.IsPlaying() && bytesPerFrame_ > 0 &&
            SoundCanBeHeard()) {
            const int64_t played = ToBytes(audio_.GetPosition());
            // Example: 4410 bytes a frame and 13230 played give 3 frames heard; a fifth frame
            // stepped is more than 4, so the frame holds and the count goes back.
            if (framesStepped_ > played / bytesPerFrame_ + 1) {
                // The pictures are ahead of the sound: hold the frame.
                --framesStepped_;
                Update();
                next = current_;
            }
        }
        const bool limited = frameLimit_ >= 0 && framesStepped_ >= frameLimit_;
        if (next >= resolvedLast_ && (playFlags_ & sgLoop)) {
            // Example: first 2, last 10: next 10 wraps to 2.
            next += resolvedFirst_ - resolvedLast_;
        } else if (next >= resolvedLast_ || limited) {
            // Ends on the last frame of the range, not past it.
            if (next >= resolvedLast_) next = std::max(resolvedLast_ - 1, 0);
            if (soundOn_) audio_.Release();
            timer_.SetEnabled(false);
            data = snEnd;
        } else if (soundOn_) {
            FeedSound();
        }
    }
    current_ = next;
    Invalidate(true);
    Notify(data);
}

// --- Sound -----------------------------------------------------------------------------

bool TSoundGraphic::PrepareSound() {
    Update();
    if (!animation_ || !animation_->HasAudio()) return false;
    const int32_t channels = animation_->GetAudioChannels(), bits = animation_->GetAudioBits();
    // Bytes of one sample across all channels: stereo 16-bit gives 4, mono 12-bit gives 2.
    sampleBytes_ = std::max<int64_t>(1, int64_t(channels) * ((bits + 7) / 8));
    audio_.SetBufferSize(ToSamples(kBufferBytes));
    audio_.SetChannels(uint16_t(channels));
    audio_.SetBits(uint16_t(bits));
    audio_.SetSampleRate(uint32_t(animation_->GetAudioRate()));
    audio_.SetStopPosition(0);
    const bool created = audio_.Create();
    const int32_t frames = animation_->GetFrameCount(0);
    // Taken from clip 0's frame count. Example: 441000 bytes over 100 frames gives 4410, cut to
    // 4408 for 4-byte samples.
    bytesPerFrame_ =
        frames ? int64_t(uint64_t(animation_->GetAudioLength()) / uint32_t(frames)) : 0;
    bytesPerFrame_ -= bytesPerFrame_ % sampleBytes_; // whole sample frames
    return created;
}

void TSoundGraphic::FeedSound() {
    Update();
    int64_t free = ToBytes(audio_.GetFreeSpace());
    int64_t p = ToBytes(audio_.GetWritten());
    const int64_t span = int64_t(resolvedLast_ - resolvedFirst_) * bytesPerFrame_;
    // With the pictures looping, the sound wraps with them.
    if ((playFlags_ & sgLoop) && span != 0)
        p = (p - bytesPerFrame_ * resolvedFirst_) % span + bytesPerFrame_ * resolvedFirst_;
    // Bytes up to the end of the range: with p at 14736 that is 44080 - 14736 = 29344, so a write
    // never runs past the last frame.
    const int64_t left = bytesPerFrame_ * resolvedLast_ - p;
    if (free > left) {
        if (left <= 0) return;
        free = left;
    }
    // Whole samples only, as the device takes them.
    free -= free % sampleBytes_;
    if (free <= 0 || !animation_->ReadAudio(int32_t(p), int32_t(free), 0)) return;
    audio_.Write(animation_->GetAudioData(), ToSamples(free));
}

// The mix of the sounding tunes' synthesizers, with the fade that ends a stopped one.
#include "sound/tune_mixer.h"

#include <algorithm>
#include <thread>

namespace kodarashi {

void TuneMixer::Use(const FluidApi& fl) {
    std::lock_guard lock(mutex_);
    fl_ = &fl;
}

std::unique_lock<std::mutex> TuneMixer::LockFromWorker() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    while (!lock.owns_lock()) {
        std::this_thread::yield();
        lock.try_lock();
    }
    return lock;
}

std::vector<TuneMixer::Mixed>::iterator TuneMixer::Find(fluid_synth_t* synth) {
    return std::find_if(mixing_.begin(), mixing_.end(), [&](const Mixed& m) { return m.synth == synth; });
}

void TuneMixer::Add(fluid_synth_t* synth) {
    const std::unique_lock lock = LockFromWorker();
    mixing_.push_back(Mixed{synth});
}

void TuneMixer::Remove(fluid_synth_t* synth) {
    const std::unique_lock lock = LockFromWorker();
    std::erase_if(mixing_, [&](const Mixed& m) { return m.synth == synth; });
}

void TuneMixer::Fade(fluid_synth_t* synth) {
    const std::unique_lock lock = LockFromWorker();
    const auto mixed = Find(synth);
    if (mixed == mixing_.end()) return;
    if (mixed->fadeFramesLeft < 0) mixed->fadeFramesLeft = kFadeFrames;
    const auto frames = static_cast<std::size_t>(mixed->fadeFramesLeft);
    // The mixed part goes first, so the rest and the new fade both start at the next frame.
    aheadLeft_.erase(aheadLeft_.begin(), aheadLeft_.begin() + static_cast<std::ptrdiff_t>(aheadAt_));
    aheadRight_.erase(aheadRight_.begin(), aheadRight_.begin() + static_cast<std::ptrdiff_t>(aheadAt_));
    aheadAt_ = 0;
    if (aheadLeft_.size() < frames) {
        aheadLeft_.resize(frames, 0.0f);
        aheadRight_.resize(frames, 0.0f);
    }
    MixFading(*mixed, mixed->fadeFramesLeft, aheadLeft_.data(), aheadRight_.data());
    mixing_.erase(mixed);
}

bool TuneMixer::FadesPlaying() {
    const std::unique_lock lock = LockFromWorker();
    return aheadAt_ < aheadLeft_.size();
}

void TuneMixer::DropFades() {
    const std::unique_lock lock = LockFromWorker();
    aheadLeft_.clear();
    aheadRight_.clear();
    aheadAt_ = 0;
}

bool TuneMixer::FadeAll() {
    const std::unique_lock lock = LockFromWorker();
    // A stopped tune's fade still to be mixed is sound in the mix too: the close waits for it.
    if (mixing_.empty() && aheadAt_ == aheadLeft_.size()) return false;
    for (Mixed& m : mixing_) {
        if (m.fadeFramesLeft < 0) m.fadeFramesLeft = kFadeFrames;
    }
    return true;
}

bool TuneMixer::AllFaded() {
    const std::unique_lock lock = LockFromWorker();
    return aheadAt_ == aheadLeft_.size() &&
           std::all_of(mixing_.begin(), mixing_.end(), [](const Mixed& m) { return m.fadeFramesLeft == 0; });
}

void TuneMixer::Clear() {
    std::lock_guard lock(mutex_);
    mixing_.clear();
    aheadLeft_.clear();
    aheadRight_.clear();
    aheadAt_ = 0;
}

void TuneMixer::Mix(int len, float* left, float* right) {
    std::lock_guard lock(mutex_);
    MixLocked(len, left, right);
}

void TuneMixer::Render(std::span<float> left, std::span<float> right) {
    const std::size_t frames = std::min(left.size(), right.size());
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    if (driven_.load()) return;
    // One lock for the whole render: the worker retires a tune whose player has ended, and
    // between two slices it would cut off the tail of its last notes in one render and not
    // in another.
    std::lock_guard lock(mutex_);
    // fluid_synth_process takes an int count; render in slices.
    constexpr std::size_t kSlice = 1 << 16;
    for (std::size_t done = 0; done < frames; done += kSlice) {
        const int n = static_cast<int>(std::min(kSlice, frames - done));
        MixLocked(n, left.data() + done, right.data() + done);
    }
}

void TuneMixer::MixLocked(int len, float* left, float* right) {
    const std::size_t ahead = std::min(static_cast<std::size_t>(len), aheadLeft_.size() - aheadAt_);
    for (std::size_t i = 0; i < ahead; ++i) {
        left[i] += aheadLeft_[aheadAt_ + i];
        right[i] += aheadRight_[aheadAt_ + i];
    }
    aheadAt_ += ahead;
    // Emptied, but kept: the next fade fills the same memory.
    if (aheadAt_ == aheadLeft_.size()) {
        aheadLeft_.clear();
        aheadRight_.clear();
        aheadAt_ = 0;
    }
    float* dry[2] = {left, right};
    float* effects[4] = {left, right, left, right};
    for (Mixed& mixed : mixing_) {
        if (mixed.fadeFramesLeft < 0) {
            fl_->fluid_synth_process(mixed.synth, len, 4, effects, 2, dry);
        } else {
            MixFading(mixed, len, left, right);
        }
    }
}

void TuneMixer::MixFading(Mixed& mixed, int len, float* left, float* right) {
    for (int done = 0; done < len && mixed.fadeFramesLeft > 0;) {
        const int n = std::min({len - done, static_cast<int>(fadeLeft_.size()), mixed.fadeFramesLeft});
        std::fill_n(fadeLeft_.begin(), n, 0.0f);
        std::fill_n(fadeRight_.begin(), n, 0.0f);
        float* dry[2] = {fadeLeft_.data(), fadeRight_.data()};
        float* effects[4] = {fadeLeft_.data(), fadeRight_.data(), fadeLeft_.data(), fadeRight_.data()};
        fl_->fluid_synth_process(mixed.synth, n, 4, effects, 2, dry);
        for (int i = 0; i < n; ++i) {
            const float gain = static_cast<float>(mixed.fadeFramesLeft - i) / static_cast<float>(kFadeFrames);
            left[done + i] += gain * fadeLeft_[static_cast<std::size_t>(i)];
            right[done + i] += gain * fadeRight_[static_cast<std::size_t>(i)];
        }
        mixed.fadeFramesLeft -= n;
        done += n;
    }
}

}  // namespace kodarashi

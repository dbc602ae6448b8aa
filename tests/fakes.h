// Test doubles for the rules' seams: a media layer and a front end that record, a scripted random
// source.
#pragma once

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/front_end.h"
#include "game/game.h"
#include "game/mci.h"
#include "world/random.h"

namespace kodarashi {

// A failed check shows a facing as its number.
inline void PrintTo(Facing facing, std::ostream* out) { *out << static_cast<int>(facing); }

}  // namespace kodarashi

namespace kodarashi::fakes {

class RecordingMci final : public Mci {
public:
    std::uint32_t SendString(std::string_view command) override {
        commands.emplace_back(command);
        return result;
    }
    std::vector<std::string> commands;
    std::uint32_t result = kMciNoSoundOutput;
};

// Hands out the scripted numbers in order, then an even spread over [0, 1); counts reseeds.
class ScriptedRandom final : public Random {
public:
    double Timer() override { return clock += 0.001; }
    void Randomize(double) override { ++reseeds; }
    double Rnd() override {
        ++draws;
        if (values.empty()) {
            fallback += 0.6180339887498949;
            if (fallback >= 1.0) fallback -= 1.0;
            return fallback;
        }
        const double v = values.front();
        values.pop_front();
        return v;
    }
    std::deque<double> values;
    double fallback = 0.0;
    double clock = 43200.0;
    int reseeds = 0;
    int draws = 0;
};

// Writes down each call the rules make to show something, one line a call ("caption LblTime 99",
// "log+ text", "caret end", "paint -3 0 ImgGrass"...), and passes it on to `next` when there is one.
class RecordingFrontEnd final : public FrontEnd {
public:
    explicit RecordingFrontEnd(FrontEnd* next = nullptr) : next_(next) {}

    void SetCaption(Caption label, std::string_view caption) override {
        Note("caption " + std::string(CaptionName(label)) + " " + std::string(caption));
        if (next_) next_->SetCaption(label, caption);
    }
    void SetLogText(std::string_view text) override {
        Note("log= " + std::string(text));
        if (next_) next_->SetLogText(text);
    }
    void AddToLogText(std::string_view text) override {
        Note("log+ " + std::string(text));
        if (next_) next_->AddToLogText(text);
    }
    void PutLogCaret(bool atEnd) override {
        Note(atEnd ? "caret end" : "caret start");
        if (next_) next_->PutLogCaret(atEnd);
    }
    void PaintSquare(int dx, int dy, Picture picture) override {
        Note("paint " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::string(PictureName(picture)));
        if (next_) next_->PaintSquare(dx, dy, picture);
    }
    void EnableTimer(GameTimer timer, bool enabled) override {
        Note(std::string(TimerName(timer)) + (enabled ? " on" : " off"));
        if (next_) next_->EnableTimer(timer, enabled);
    }
    void TakeFocus() override {
        Note("focus");
        if (next_) next_->TakeFocus();
    }
    void ShowWindow() override {
        Note("show");
        if (next_) next_->ShowWindow();
    }

    // How many calls began with `start`.
    std::size_t Count(std::string_view start) const {
        std::size_t n = 0;
        for (const std::string& call : calls) n += call.starts_with(start) ? 1 : 0;
        return n;
    }

    std::vector<std::string> calls;

private:
    void Note(std::string call) { calls.push_back(std::move(call)); }
    FrontEnd* next_;
};

// A game as the window's load would leave it, with its fakes.
struct GameFixture {
    GameFixture() { game.Front = &front; }
    GameFixture(const GameFixture&) = delete;
    GameFixture& operator=(const GameFixture&) = delete;

    RecordingMci mci;
    ScriptedRandom random;
    Game game{mci, random, "/opt/kodarashi"};
    RecordingFrontEnd front;
};

inline constexpr std::string_view kNewLine = "\r\n";

}  // namespace kodarashi::fakes

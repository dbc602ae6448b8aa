// Renders each tune offline through the game's own mixing code into a WAV file, to listen to
// or measure without a sound card.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sound/fluid_mci.h"
#include "sound/synth_settings.h"

namespace {

// Each tune is played through a fresh FluidMci with its audio output off, so nothing still
// sounding carries over to the next. main pulls the mix in chunks of 512 frames into two growing
// buffers, which WriteWav stores as 16-bit stereo at the synthesizer's own rate. A tune that fails
// sets the exit status to 1, but the rest are still rendered and reported.
constexpr int kRate = static_cast<int>(kodarashi::kSynthSettings.sampleRate);
constexpr std::size_t kChunk = 512;

// Writes the low byte first whatever the host's byte order: 0x1234 in 2 bytes goes out as 34 12.
void PutLe(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The left channel's length drives the loop, so right must be at least as long.
bool WriteWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right) {
    std::ofstream out(path, std::ios::binary);
    const auto frames = static_cast<std::uint32_t>(left.size());
    out.write("RIFF", 4);
    // 36 counts the header bytes after this field, and a frame takes 4 bytes: two channels of 16
    // bits.
    PutLe(out, 36 + frames * 4, 4);
    out.write("WAVEfmt ", 8);
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, 2, 2);
    PutLe(out, kRate, 4);
    PutLe(out, kRate * 4, 4);
    PutLe(out, 4, 2);
    PutLe(out, 16, 2);
    out.write("data", 4);
    PutLe(out, frames * 4, 4);
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (const float s : {left[i], right[i]}) {
            // Clamping comes before scaling, so a loud sample flattens instead of wrapping round:
            // 1.5 becomes 32767.
            const long v = std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32767.0f);
            PutLe(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(v)) & 0xFFFF, 2);
        }
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_tunes OUTPUT_DIR TUNE.mid...\n");
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        kodarashi::FluidMciOptions options;
        options.audioOutput = false;
        kodarashi::FluidMci mci(options);
        const std::string tune = argv[i];
        const std::uint32_t code = mci.SendString("play " + tune);
        mci.WaitIdle();
        std::vector<float> left, right, l(kChunk), r(kChunk);
        // Until two seconds of silence follow the music, at most five minutes.
        std::size_t quietChunks = 0;
        while (left.size() < static_cast<std::size_t>(kRate) * 300 && quietChunks * kChunk < 2u * kRate) {
            mci.RenderOffline(l, r);
            double energy = 0;
            for (std::size_t k = 0; k < kChunk; ++k) energy += l[k] * l[k] + r[k] * r[k];
            quietChunks = energy < 1e-9 ? quietChunks + 1 : 0;
            left.insert(left.end(), l.begin(), l.end());
            right.insert(right.end(), r.begin(), r.end());
        }
        // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
        const std::string name = tune.substr(tune.find_last_of('/') + 1);
        const std::string path = std::string(argv[1]) + "/" + name.substr(0, name.find_last_of('.')) + ".wav";
        double sum = 0;
        for (std::size_t k = 0; k < left.size(); ++k) sum += left[k] * left[k] + right[k] * right[k];
        // Both channels were summed, hence twice the frame count.
        const double rms = left.empty() ? 0 : std::sqrt(sum / (2.0 * static_cast<double>(left.size())));
        // A nonzero code skips the write, though the line below is still printed.
        if (code != 0 || !WriteWav(path, left, right)) status = 1;
        std::printf("%s: code %u, %.1f s, RMS %.4f -> %s\n", name.c_str(), code,
                    static_cast<double>(left.size()) / kRate, rms, path.c_str());
    }
    return status;
}

// libFuzzer target: fuzzed soundfont files through the soundfont reader and its cut.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/soundfont_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = kodarashi::fuzz::RunSoundfontInput({data, size});
    if (!broken.empty()) {
        // A broken promise is a finding like a crash: libFuzzer keeps the input.
        std::fprintf(stderr, "soundfont_fuzz: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}

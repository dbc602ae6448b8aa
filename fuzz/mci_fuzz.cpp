// libFuzzer target: fuzzed command texts and tune files through the media-command layer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/mci_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = kodarashi::fuzz::RunMciInput({data, size});
    if (!broken.empty()) {
        // A broken promise is a finding like a crash: libFuzzer keeps the input.
        std::fprintf(stderr, "mci_fuzz: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}

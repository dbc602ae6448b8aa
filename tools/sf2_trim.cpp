// Trims a SoundFont 2 file to what some MIDI files play, for the web edition's download.
//
// Usage: sf2_trim IN.sf2 OUT.sf2 TUNE.mid...
// The same cut the desktop's media layer makes for each tune as it loads it (SoundfontIndex::Subset),
// here for the notes of all the tunes at once: the presets they select, the zones their notes reach
// and the samples those name, copied as they are, so a synthesizer renders the tunes as it would
// with the whole font.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sound/midi_file_check.h"
#include "sound/soundfont_subset.h"

using namespace kodarashi;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: sf2_trim IN.sf2 OUT.sf2 TUNE.mid...\n", stderr);
        return 2;
    }
    TuneNotes wanted;
    for (int i = 3; i < argc; ++i) {
        const TuneFile tune = ReadTuneFile(argv[i]);
        if (tune.status != TuneFileStatus::kOk) {
            std::fprintf(stderr, "sf2_trim: %s is not a MIDI file that can be played\n", argv[i]);
            return 1;
        }
        for (const auto& [preset, notes] : TunePresets(tune.bytes)) wanted[preset].insert(notes.begin(), notes.end());
    }
    const std::optional<SoundfontIndex> index = SoundfontIndex::Read(argv[1]);
    if (!index) {
        std::fprintf(stderr, "sf2_trim: %s is not a soundfont that can be read\n", argv[1]);
        return 1;
    }
    const std::optional<SoundfontSubset> subset = index->Subset(wanted);
    std::vector<char> bytes(subset ? subset->size() : 0);
    if (!subset || !subset->Read(0, bytes.size(), bytes.data())) {
        std::fprintf(stderr, "sf2_trim: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "sf2_trim: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

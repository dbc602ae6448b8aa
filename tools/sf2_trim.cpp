// Trims a SoundFont 2 file to the presets some MIDI files play: their instruments, zones and samples.
//
// Usage: sf2_trim IN.sf2 OUT.sf2 TUNE.mid...
// A preset is kept when a tune plays a note with it: the bank and program its channel holds at that
// note (channel 10 is the drum channel, bank 128, as FluidSynth takes it). Of its zones, and of its
// instruments' zones, those are kept whose key and velocity ranges take a note the tunes play with
// it, and the global zones; then the samples those name. What is kept is copied byte for byte, in
// the original order, so a synthesizer renders the tunes as it would with the whole font; the
// sample data is rewritten with the 46 zero points the format wants after each sample.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Preset = std::pair<unsigned, unsigned>;  // bank, program
using Note = std::pair<unsigned, unsigned>;    // key, velocity
using Notes = std::set<Note>;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::uint32_t Le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Append32(Bytes& out, std::uint32_t v) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    Put32(out.data() + at, v);
}
void AppendId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

// --- MIDI: which presets sound ---

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

std::map<Preset, Notes> NotesPlayed(const Bytes& midi, const std::string& path) {
    auto bad = [&] { return std::runtime_error(path + ": not a MIDI file this tool can read"); };
    if (midi.size() < 14 || std::memcmp(midi.data(), "MThd", 4) != 0) throw bad();
    std::map<Preset, Notes> played;
    std::size_t pos = 8 + Be32(midi.data() + 4);
    // Channels keep their bank and program across tracks of a format 1 file only per track in
    // practice, but the players apply events in time order; these tunes set both before any note.
    unsigned bank[16] = {}, program[16] = {};
    while (pos + 8 <= midi.size()) {
        const std::uint32_t length = Be32(midi.data() + pos + 4);
        const bool track = std::memcmp(midi.data() + pos, "MTrk", 4) == 0;
        std::size_t p = pos + 8;
        const std::size_t end = p + length;
        if (end > midi.size()) throw bad();
        pos = end;
        if (!track) continue;
        unsigned status = 0;
        auto vlq = [&] {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                if (p >= end) throw bad();
                const unsigned char b = midi[p++];
                v = (v << 7) | (b & 0x7f);
                if ((b & 0x80) == 0) return v;
            }
            throw bad();
        };
        while (p < end) {
            vlq();  // delta time
            if (p >= end) throw bad();
            unsigned b = midi[p];
            if (b & 0x80) {
                ++p;
                if (b < 0xf0) status = b;
            } else {
                if (status == 0) throw bad();
                b = status;  // running status: b is the first data byte, still unread
            }
            if (b == 0xff) {
                if (p >= end) throw bad();
                ++p;  // meta type
                p += vlq();
                continue;
            }
            if (b == 0xf0 || b == 0xf7) {
                p += vlq();
                continue;
            }
            const unsigned kind = b & 0xf0, channel = b & 0x0f;
            const int dataBytes = (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
            if (p + static_cast<std::size_t>(dataBytes) > end) throw bad();
            const unsigned d1 = midi[p], d2 = dataBytes == 2 ? midi[p + 1] : 0;
            p += static_cast<std::size_t>(dataBytes);
            if (kind == 0xb0 && d1 == 0) bank[channel] = d2;
            if (kind == 0xc0) program[channel] = d1;
            if (kind == 0x90 && d2 > 0) played[{channel == 9 ? 128u : bank[channel], program[channel]}].insert({d1, d2});
        }
    }
    return played;
}

// --- SoundFont ---

struct Chunk {
    std::size_t offset = 0;  // of the data
    std::uint32_t size = 0;
};

// The sub-chunks of a LIST chunk's data, by id.
std::map<std::string, Chunk> SubChunks(const Bytes& sf, std::size_t offset, std::size_t size) {
    std::map<std::string, Chunk> chunks;
    std::size_t p = offset;
    while (p + 8 <= offset + size) {
        const std::string id(reinterpret_cast<const char*>(sf.data() + p), 4);
        const std::uint32_t length = Le32(sf.data() + p + 4);
        if (p + 8 + length > offset + size) throw std::runtime_error("SoundFont chunk " + id + " runs past its list");
        if (id == "LIST") {
            const std::string type(reinterpret_cast<const char*>(sf.data() + p + 8), 4);
            chunks["LIST:" + type] = {p + 12, length - 4};
        } else {
            chunks[id] = {p + 8, length};
        }
        p += 8 + length + (length & 1);
    }
    return chunks;
}

struct Table {
    const unsigned char* data;
    std::size_t recordSize;
    std::size_t count;  // with the terminal record
    const unsigned char* operator[](std::size_t i) const { return data + i * recordSize; }
};

Table TableOf(const Bytes& sf, const std::map<std::string, Chunk>& pdta, const char* id, std::size_t recordSize) {
    const auto it = pdta.find(id);
    if (it == pdta.end() || it->second.size % recordSize != 0 || it->second.size < recordSize)
        throw std::runtime_error(std::string("SoundFont lacks a sound ") + id + " table");
    return {sf.data() + it->second.offset, recordSize, it->second.size / recordSize};
}

constexpr std::uint16_t kGenKeyRange = 43;
constexpr std::uint16_t kGenVelRange = 44;
constexpr std::uint16_t kGenInstrument = 41;
constexpr std::uint16_t kGenSampleId = 53;
constexpr std::size_t kSampleGuard = 46;

// One level of the hierarchy (presets or instruments): headers, each owning a run of bags
// (zones), each owning runs of generators and modulators. `link` is the generator that names
// the level below (an instrument, a sample); a zone without it is the header's global zone.
struct Hierarchy {
    Table headers;
    std::size_t bagField;
    Table bags, mods, gens;
    std::uint16_t link;

    std::size_t FirstBag(std::size_t h) const { return Le16(headers[h] + bagField); }
    std::size_t EndBag(std::size_t h) const { return Le16(headers[h + 1] + bagField); }
    std::size_t FirstGen(std::size_t b) const { return Le16(bags[b]); }
    std::size_t EndGen(std::size_t b) const { return Le16(bags[b + 1]); }

    // The zone's link target, or none for a global zone.
    std::optional<std::size_t> Target(std::size_t b) const {
        for (std::size_t g = FirstGen(b); g < EndGen(b); ++g)
            if (Le16(gens[g]) == link) return Le16(gens[g] + 2);
        return std::nullopt;
    }
    // The notes of `notes` that the zone answers to, by its key and velocity ranges.
    Notes Answers(std::size_t b, const Notes& notes) const {
        unsigned keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
        for (std::size_t g = FirstGen(b); g < EndGen(b); ++g) {
            const std::uint16_t oper = Le16(gens[g]);
            if (oper == kGenKeyRange) keyLo = gens[g][2], keyHi = gens[g][3];
            if (oper == kGenVelRange) velLo = gens[g][2], velHi = gens[g][3];
        }
        Notes answered;
        for (const Note& n : notes)
            if (n.first >= keyLo && n.first <= keyHi && n.second >= velLo && n.second <= velHi) answered.insert(n);
        return answered;
    }
};

// Which zones of the kept headers sound for their notes, and which notes reach each target below.
struct Reach {
    std::set<std::size_t> bags;
    std::map<std::size_t, Notes> below;
};

Reach ZonesSounding(const Hierarchy& level, const std::map<std::size_t, Notes>& headerNotes) {
    Reach reach;
    for (const auto& [h, notes] : headerNotes) {
        for (std::size_t b = level.FirstBag(h); b < level.EndBag(h); ++b) {
            const auto target = level.Target(b);
            if (!target) {
                reach.bags.insert(b);  // global zone: its settings apply to every zone kept
                continue;
            }
            const Notes answered = level.Answers(b, notes);
            if (answered.empty()) continue;
            reach.bags.insert(b);
            reach.below[*target].insert(answered.begin(), answered.end());
        }
    }
    return reach;
}

struct Level {
    Bytes headers, bags, mods, gens;
};

// The kept headers in their order with their sounding zones, every index renumbered; the link
// generators' values are mapped through `below`.
Level CopyLevel(const Hierarchy& level, const std::vector<std::size_t>& kept, const std::set<std::size_t>& bags,
                const std::map<std::size_t, std::size_t>& below) {
    Level out;
    std::uint16_t bagCount = 0, genCount = 0, modCount = 0;
    auto header = [&](std::size_t h) {
        Bytes record(level.headers[h], level.headers[h] + level.headers.recordSize);
        Put16(record.data() + level.bagField, bagCount);
        out.headers.insert(out.headers.end(), record.begin(), record.end());
    };
    auto bag = [&] {
        unsigned char record[4];
        Put16(record, genCount);
        Put16(record + 2, modCount);
        out.bags.insert(out.bags.end(), record, record + 4);
    };
    for (const std::size_t h : kept) {
        header(h);
        for (std::size_t b = level.FirstBag(h); b < level.EndBag(h); ++b) {
            if (!bags.count(b)) continue;
            bag();
            ++bagCount;
            for (std::size_t g = level.FirstGen(b); g < level.EndGen(b); ++g) {
                Bytes gen(level.gens[g], level.gens[g] + 4);
                if (Le16(gen.data()) == level.link)
                    Put16(gen.data() + 2, static_cast<std::uint16_t>(below.at(Le16(gen.data() + 2))));
                out.gens.insert(out.gens.end(), gen.begin(), gen.end());
                ++genCount;
            }
            for (std::size_t m = Le16(level.bags[b] + 2); m < Le16(level.bags[b + 1] + 2); ++m) {
                out.mods.insert(out.mods.end(), level.mods[m], level.mods[m] + level.mods.recordSize);
                ++modCount;
            }
        }
    }
    // Terminal records: the header's and the bag's point past the last ones, the rest are zero.
    header(level.headers.count - 1);
    bag();
    out.mods.insert(out.mods.end(), level.mods.recordSize, 0);
    out.gens.insert(out.gens.end(), 4, 0);
    return out;
}

void AppendChunk(Bytes& out, const char* id, const Bytes& data) {
    AppendId(out, id);
    Append32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

Bytes List(const char* type, const Bytes& body) {
    Bytes data;
    AppendId(data, type);
    data.insert(data.end(), body.begin(), body.end());
    Bytes out;
    AppendChunk(out, "LIST", data);
    return out;
}

Bytes Trim(const Bytes& sf, const std::map<Preset, Notes>& wanted) {
    if (sf.size() < 12 || std::memcmp(sf.data(), "RIFF", 4) != 0 || std::memcmp(sf.data() + 8, "sfbk", 4) != 0)
        throw std::runtime_error("not a SoundFont 2 file");
    const auto top = SubChunks(sf, 12, std::min<std::size_t>(Le32(sf.data() + 4) - 4, sf.size() - 12));
    if (!top.count("LIST:INFO") || !top.count("LIST:sdta") || !top.count("LIST:pdta"))
        throw std::runtime_error("SoundFont lacks its INFO, sdta or pdta list");
    const auto sdta = SubChunks(sf, top.at("LIST:sdta").offset, top.at("LIST:sdta").size);
    const auto pdta = SubChunks(sf, top.at("LIST:pdta").offset, top.at("LIST:pdta").size);
    if (!sdta.count("smpl")) throw std::runtime_error("SoundFont has no samples");
    if (sdta.count("sm24")) throw std::runtime_error("24-bit SoundFonts are not handled");

    const Table phdr = TableOf(sf, pdta, "phdr", 38), pbag = TableOf(sf, pdta, "pbag", 4),
                pmod = TableOf(sf, pdta, "pmod", 10), pgen = TableOf(sf, pdta, "pgen", 4),
                inst = TableOf(sf, pdta, "inst", 22), ibag = TableOf(sf, pdta, "ibag", 4),
                imod = TableOf(sf, pdta, "imod", 10), igen = TableOf(sf, pdta, "igen", 4),
                shdr = TableOf(sf, pdta, "shdr", 46);

    const Hierarchy presetLevel{phdr, 24, pbag, pmod, pgen, kGenInstrument};
    const Hierarchy instLevel{inst, 20, ibag, imod, igen, kGenSampleId};

    std::map<std::size_t, Notes> presetNotes;
    std::set<Preset> found;
    for (std::size_t i = 0; i + 1 < phdr.count; ++i) {
        const Preset preset{Le16(phdr[i] + 22), Le16(phdr[i] + 20)};
        const auto it = wanted.find(preset);
        if (it != wanted.end() && found.insert(preset).second) presetNotes[i] = it->second;
    }
    for (const auto& [p, notes] : wanted)
        if (!found.count(p))
            throw std::runtime_error("the SoundFont has no preset bank " + std::to_string(p.first) + " program " +
                                     std::to_string(p.second));

    const Reach presetReach = ZonesSounding(presetLevel, presetNotes);
    const Reach instReach = ZonesSounding(instLevel, presetReach.below);
    std::vector<std::size_t> presets, instruments;
    for (const auto& [h, notes] : presetNotes) presets.push_back(h);
    std::map<std::size_t, std::size_t> instIndex;
    for (const auto& [i, notes] : presetReach.below) {
        instIndex[i] = instruments.size();
        instruments.push_back(i);
    }

    std::set<std::size_t> sampleSet;
    for (const auto& [s, notes] : instReach.below) sampleSet.insert(s);
    // Stereo halves name each other; keep both so the links stay true.
    for (bool grew = true; grew;) {
        grew = false;
        for (const std::size_t s : std::set<std::size_t>(sampleSet)) {
            const std::uint16_t type = Le16(shdr[s] + 44);
            if ((type & 0x8000) == 0 && (type & 0x0e) != 0) grew |= sampleSet.insert(Le16(shdr[s] + 42)).second;
        }
    }
    const std::vector<std::size_t> samples(sampleSet.begin(), sampleSet.end());
    std::map<std::size_t, std::size_t> sampleIndex;
    for (std::size_t i = 0; i < samples.size(); ++i) sampleIndex[samples[i]] = i;

    const Level presetCopy = CopyLevel(presetLevel, presets, presetReach.bags, instIndex);
    const Level instCopy = CopyLevel(instLevel, instruments, instReach.bags, sampleIndex);

    // Sample data and headers.
    const Chunk smpl = sdta.at("smpl");
    const std::size_t points = smpl.size / 2;
    Bytes data, headers;
    for (const std::size_t s : samples) {
        Bytes header(shdr[s], shdr[s] + 46);
        const std::uint32_t start = Le32(header.data() + 20), end = Le32(header.data() + 24);
        if (start > end || end > points) throw std::runtime_error("a sample lies outside the sample data");
        const auto newStart = static_cast<std::uint32_t>(data.size() / 2);
        data.insert(data.end(), sf.begin() + static_cast<std::ptrdiff_t>(smpl.offset + 2 * start),
                    sf.begin() + static_cast<std::ptrdiff_t>(smpl.offset + 2 * end));
        data.insert(data.end(), 2 * kSampleGuard, 0);
        for (const int field : {20, 24, 28, 32}) {
            const std::uint32_t old = Le32(header.data() + field);
            Put32(header.data() + field, old - start + newStart);
        }
        const std::uint16_t type = Le16(header.data() + 44);
        if ((type & 0x8000) == 0 && (type & 0x0e) != 0)
            Put16(header.data() + 42, static_cast<std::uint16_t>(sampleIndex.at(Le16(header.data() + 42))));
        headers.insert(headers.end(), header.begin(), header.end());
    }
    headers.insert(headers.end(), shdr[shdr.count - 1], shdr[shdr.count - 1] + 46);

    Bytes sampleList;
    AppendChunk(sampleList, "smpl", data);
    Bytes hydra;
    AppendChunk(hydra, "phdr", presetCopy.headers);
    AppendChunk(hydra, "pbag", presetCopy.bags);
    AppendChunk(hydra, "pmod", presetCopy.mods);
    AppendChunk(hydra, "pgen", presetCopy.gens);
    AppendChunk(hydra, "inst", instCopy.headers);
    AppendChunk(hydra, "ibag", instCopy.bags);
    AppendChunk(hydra, "imod", instCopy.mods);
    AppendChunk(hydra, "igen", instCopy.gens);
    AppendChunk(hydra, "shdr", headers);

    const Chunk info = top.at("LIST:INFO");
    Bytes body;
    AppendId(body, "sfbk");
    const Bytes infoList = List("INFO", Bytes(sf.begin() + static_cast<std::ptrdiff_t>(info.offset),
                                              sf.begin() + static_cast<std::ptrdiff_t>(info.offset + info.size)));
    for (const Bytes& part : {infoList, List("sdta", sampleList), List("pdta", hydra)})
        body.insert(body.end(), part.begin(), part.end());
    Bytes out;
    AppendId(out, "RIFF");
    Append32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: sf2_trim IN.sf2 OUT.sf2 TUNE.mid...\n", stderr);
        return 2;
    }
    try {
        std::map<Preset, Notes> wanted;
        for (int i = 3; i < argc; ++i)
            for (const auto& [preset, notes] : NotesPlayed(ReadFile(argv[i]), argv[i]))
                wanted[preset].insert(notes.begin(), notes.end());
        const Bytes trimmed = Trim(ReadFile(argv[1]), wanted);
        // The result must name every preset again: trimming it once more keeps it whole.
        if (Trim(trimmed, wanted) != trimmed) throw std::runtime_error("trimming is not stable");
        WriteFile(argv[2], trimmed);
        std::string names;
        for (const auto& [preset, notes] : wanted) names += " " + std::to_string(preset.first) + ":" + std::to_string(preset.second);
        std::printf("sf2_trim: %zu presets (bank:program%s), %zu bytes\n", wanted.size(), names.c_str(), trimmed.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sf2_trim: %s\n", e.what());
        return 1;
    }
    return 0;
}

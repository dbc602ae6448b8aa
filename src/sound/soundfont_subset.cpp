// Finds the instruments a tune selects and writes a soundfont holding only those.
#include "sound/soundfont_subset.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kodarashi {
namespace {

// --- the tune ---

constexpr int kPercussionChannel = 9;
constexpr int kPercussionBank = 128;

struct Reader {
    std::span<const unsigned char> data;
    std::size_t pos = 0;

    bool More() const { return pos < data.size(); }
    unsigned char Byte() { return More() ? data[pos++] : 0; }
    std::uint32_t VarLen() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4 && More(); ++i) {
            const unsigned char b = Byte();
            value = (value << 7) | (b & 0x7f);
            if ((b & 0x80) == 0) break;
        }
        return value;
    }
};

// When the player sends an event: by tick, then track by track, then in the track's order.
using When = std::tuple<std::uint64_t, std::size_t, std::size_t>;
constexpr When kNever{UINT64_MAX, 0, 0};

struct ChannelUse {
    When firstNote = kNever;
    When firstProgram = kNever;
    std::set<SoundfontPreset> selected;
    std::set<SoundfontNote> notes;
};

void ScanTrack(std::span<const unsigned char> track, std::size_t trackIndex, std::array<ChannelUse, 16>& channels) {
    Reader in{track};
    std::array<int, 16> bank{};
    std::uint64_t tick = 0;
    std::size_t order = 0;
    unsigned char status = 0;
    while (in.More()) {
        tick += in.VarLen();
        unsigned char first = in.Byte();
        if (first == 0xff) {  // meta event
            in.Byte();
            in.pos += in.VarLen();
            continue;
        }
        if (first == 0xf0 || first == 0xf7) {  // system exclusive
            in.pos += in.VarLen();
            continue;
        }
        if (first & 0x80) {
            status = first;
            first = in.Byte();
        } else if (status == 0) {
            return;  // data without a status: the player stops here too
        }
        const int channel = status & 0x0f;
        ChannelUse& use = channels[static_cast<std::size_t>(channel)];
        const When when{tick, trackIndex, order++};
        switch (status & 0xf0) {
            case 0xc0: {
                const int program = first & 0x7f;
                use.firstProgram = std::min(use.firstProgram, when);
                if (channel == kPercussionChannel) {
                    use.selected.insert({kPercussionBank, program});
                } else {
                    use.selected.insert({bank[static_cast<std::size_t>(channel)], program});
                }
                break;
            }
            case 0xd0: break;
            case 0x90: {
                const unsigned char velocity = in.Byte();
                if (velocity != 0) {
                    use.firstNote = std::min(use.firstNote, when);
                    use.notes.insert({first & 0x7f, velocity & 0x7f});
                }
                break;
            }
            case 0xb0: {
                const unsigned char value = in.Byte();
                if (first == 0) bank[static_cast<std::size_t>(channel)] = value & 0x7f;
                break;
            }
            default: in.Byte(); break;  // note off, key pressure, pitch bend
        }
    }
}

// --- the soundfont ---

// Every index into a table (a zone's first generator, a link to an instrument or a sample) is 16
// bits wide: no table of a usable soundfont holds more records than that, its terminal one with.
constexpr std::uint64_t kMaxRecords = 65536 + 1;
// The synthesizer refuses an INFO entry past 64 kB, and the list is held whole: a list larger
// than this is no soundfont it would load.
constexpr std::uint64_t kMaxInfoBytes = 1 << 20;
// The zero data points the format asks after every sample.
constexpr std::uint32_t kSampleGuard = 46;

// The records of the header tables, each field by its byte offset.
struct PresetRecord {
    static constexpr std::size_t kSize = 38, kProgram = 20, kBank = 22, kFirstZone = 24;
};
struct InstrumentRecord {
    static constexpr std::size_t kSize = 22, kFirstZone = 20;
};
// A zone (a "bag"): where its generators and its modulators begin.
struct ZoneRecord {
    static constexpr std::size_t kSize = 4, kFirstGenerator = 0, kFirstModulator = 2;
};
struct GeneratorRecord {
    static constexpr std::size_t kSize = 4, kOperator = 0, kAmount = 2, kRangeLow = 2, kRangeHigh = 3;
};
struct ModulatorRecord {
    static constexpr std::size_t kSize = 10;
};
struct SampleRecord {
    static constexpr std::size_t kSize = 46, kStart = 20, kEnd = 24, kLoopStart = 28, kLoopEnd = 32, kLink = 42,
                                 kType = 44;
};

constexpr std::uint16_t kGenInstrument = 41;
constexpr std::uint16_t kGenKeyRange = 43;
constexpr std::uint16_t kGenVelRange = 44;
constexpr std::uint16_t kGenSampleId = 53;

std::uint16_t Le16(const std::vector<char>& v, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(v[at]) | (static_cast<unsigned char>(v[at + 1]) << 8));
}
std::uint32_t Le32(const std::vector<char>& v, std::size_t at) {
    return std::uint32_t{Le16(v, at)} | (std::uint32_t{Le16(v, at + 2)} << 16);
}
void Put16(std::vector<char>& v, std::size_t at, std::uint32_t value) {
    v[at] = static_cast<char>(value & 0xff);
    v[at + 1] = static_cast<char>((value >> 8) & 0xff);
}
void Put32(std::vector<char>& v, std::size_t at, std::uint32_t value) {
    Put16(v, at, value & 0xffff);
    Put16(v, at + 2, value >> 16);
}

std::size_t Count(const std::vector<char>& table, std::size_t record) { return table.size() / record; }

void Append(std::vector<char>& to, const std::vector<char>& from, std::size_t record, std::size_t index) {
    to.insert(to.end(), from.begin() + static_cast<long>(index * record),
              from.begin() + static_cast<long>((index + 1) * record));
}

void AppendChunk(std::vector<char>& to, const char* id, const std::vector<char>& body) {
    to.insert(to.end(), id, id + 4);
    std::vector<char> size(4);
    Put32(size, 0, static_cast<std::uint32_t>(body.size()));
    to.insert(to.end(), size.begin(), size.end());
    to.insert(to.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) to.push_back(0);
}

std::vector<char> List(const char* kind, const std::vector<std::pair<const char*, const std::vector<char>*>>& chunks) {
    std::vector<char> body(kind, kind + 4);
    for (const auto& [id, chunk] : chunks) AppendChunk(body, id, *chunk);
    return body;
}

// Each record's [first, next first) range into the table it indexes, checked to rise and fit.
bool RangesHold(const std::vector<char>& table, std::size_t record, std::size_t field, std::size_t limit) {
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < Count(table, record); ++i) {
        const std::uint32_t at = Le16(table, i * record + field);
        if (at < last || at > limit) return false;
        last = at;
    }
    return true;
}

// Plain reads at offsets: the soundfont is read in a few large pieces, which need no stream
// buffer, and the C++ stream library's code and locale tables then stay out of memory.
bool ReadAt(int fd, std::uint64_t at, std::size_t size, char* to) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd, to + done, size - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// One of the two layers of zones: presets over instruments, or instruments over samples.
struct Layer {
    const std::vector<char>& headers;
    std::size_t headerSize;
    std::size_t firstZoneField;
    const std::vector<char>& zones;
    const std::vector<char>& generators;
    const std::vector<char>& modulators;
    std::uint16_t link;  // the generator that names an item of the layer below

    std::size_t Headers() const { return Count(headers, headerSize) - 1; }  // the terminal one left out
    std::size_t FirstZone(std::size_t header) const { return Le16(headers, header * headerSize + firstZoneField); }
    std::size_t FirstGenerator(std::size_t zone) const {
        return Le16(zones, zone * ZoneRecord::kSize + ZoneRecord::kFirstGenerator);
    }
    std::size_t FirstModulator(std::size_t zone) const {
        return Le16(zones, zone * ZoneRecord::kSize + ZoneRecord::kFirstModulator);
    }
};

Layer PresetLayer(const SoundfontTables& t) {
    return {t.phdr, PresetRecord::kSize, PresetRecord::kFirstZone, t.pbag, t.pgen, t.pmod, kGenInstrument};
}

Layer InstrumentLayer(const SoundfontTables& t) {
    return {t.inst, InstrumentRecord::kSize, InstrumentRecord::kFirstZone, t.ibag, t.igen, t.imod, kGenSampleId};
}

// A zone as the synthesizer reads it: a key range counts only as the zone's first generator, a
// velocity range only after nothing but key ranges, and the first link ends the zone; what
// follows it, a second link too, is dropped.
struct Zone {
    std::optional<std::size_t> target;  // none: a global zone
    std::size_t generatorsEnd = 0;      // one past the last generator that counts
    int keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;

    bool Answers(const SoundfontNote& note) const {
        return note.key >= keyLow && note.key <= keyHigh && note.velocity >= velocityLow &&
               note.velocity <= velocityHigh;
    }
};

Zone ReadZone(const Layer& layer, std::size_t zoneIndex) {
    Zone zone;
    enum { kNothingYet, kKeyRange, kOther } seen = kNothingYet;
    const std::size_t end = layer.FirstGenerator(zoneIndex + 1);
    std::size_t g = layer.FirstGenerator(zoneIndex);
    for (; g < end; ++g) {
        const std::size_t at = g * GeneratorRecord::kSize;
        const std::uint16_t oper = Le16(layer.generators, at + GeneratorRecord::kOperator);
        const auto low = static_cast<unsigned char>(layer.generators[at + GeneratorRecord::kRangeLow]);
        const auto high = static_cast<unsigned char>(layer.generators[at + GeneratorRecord::kRangeHigh]);
        if (oper == layer.link) {
            zone.target = Le16(layer.generators, at + GeneratorRecord::kAmount);
            ++g;
            break;
        }
        if (oper == kGenKeyRange) {
            if (seen == kNothingYet) zone.keyLow = low, zone.keyHigh = high, seen = kKeyRange;
        } else if (oper == kGenVelRange) {
            if (seen != kOther) zone.velocityLow = low, zone.velocityHigh = high, seen = kOther;
        } else {
            seen = kOther;
        }
    }
    zone.generatorsEnd = g;
    return zone;
}

// Every zone of the layer's headers links to an item that exists below it.
bool LinksHold(const Layer& layer, std::size_t itemsBelow) {
    for (std::size_t h = 0; h < layer.Headers(); ++h) {
        for (std::size_t z = layer.FirstZone(h); z < layer.FirstZone(h + 1); ++z) {
            const Zone zone = ReadZone(layer, z);
            if (zone.target && *zone.target >= itemsBelow) return false;
        }
    }
    return true;
}

using NotesOf = std::map<std::size_t, std::set<SoundfontNote>>;

// The zones of the headers `notes` names that sound for some of their notes, and the notes that
// reach each item below (an instrument, a sample); a zone that names none is a global zone,
// whose settings apply to every zone kept.
struct Reach {
    std::set<std::size_t> zones;
    NotesOf below;
};

Reach ZonesSounding(const Layer& layer, const NotesOf& notes) {
    Reach reach;
    for (const auto& [h, played] : notes) {
        for (std::size_t z = layer.FirstZone(h); z < layer.FirstZone(h + 1); ++z) {
            const Zone zone = ReadZone(layer, z);
            if (!zone.target) {
                reach.zones.insert(z);
                continue;
            }
            std::set<SoundfontNote> answered;
            for (const SoundfontNote& note : played) {
                if (zone.Answers(note)) answered.insert(note);
            }
            if (answered.empty()) continue;
            reach.zones.insert(z);
            reach.below[*zone.target].insert(answered.begin(), answered.end());
        }
    }
    return reach;
}

// A layer's tables as they go into the cut.
struct LayerCopy {
    std::vector<char> headers, zones, generators, modulators;
};

void CopyZone(const Layer& layer, std::size_t z, const std::map<std::size_t, std::size_t>& renumber, LayerCopy& out) {
    const Zone zone = ReadZone(layer, z);
    const std::size_t at = out.zones.size();
    Append(out.zones, layer.zones, ZoneRecord::kSize, z);
    Put16(out.zones, at + ZoneRecord::kFirstGenerator,
          static_cast<std::uint32_t>(Count(out.generators, GeneratorRecord::kSize)));
    Put16(out.zones, at + ZoneRecord::kFirstModulator,
          static_cast<std::uint32_t>(Count(out.modulators, ModulatorRecord::kSize)));
    for (std::size_t g = layer.FirstGenerator(z); g < zone.generatorsEnd; ++g) {
        Append(out.generators, layer.generators, GeneratorRecord::kSize, g);
    }
    if (zone.target) {  // the link, the last generator copied
        const auto item = renumber.find(*zone.target);
        Put16(out.generators, out.generators.size() - GeneratorRecord::kSize + GeneratorRecord::kAmount,
              static_cast<std::uint32_t>(item != renumber.end() ? item->second : 0));
    }
    for (std::size_t m = layer.FirstModulator(z); m < layer.FirstModulator(z + 1); ++m) {
        Append(out.modulators, layer.modulators, ModulatorRecord::kSize, m);
    }
}

// The kept headers in the file's order with their kept zones, the links renumbered, and the
// terminal records.
LayerCopy CopyLayer(const Layer& layer, const NotesOf& keptHeaders, const std::set<std::size_t>& keptZones,
                    const std::map<std::size_t, std::size_t>& renumber) {
    LayerCopy out;
    auto appendHeader = [&](std::size_t h) {
        const std::size_t at = out.headers.size();
        Append(out.headers, layer.headers, layer.headerSize, h);
        Put16(out.headers, at + layer.firstZoneField, static_cast<std::uint32_t>(Count(out.zones, ZoneRecord::kSize)));
    };
    for (const auto& [h, notes] : keptHeaders) {
        appendHeader(h);
        for (std::size_t z = layer.FirstZone(h); z < layer.FirstZone(h + 1); ++z) {
            if (keptZones.count(z) != 0) CopyZone(layer, z, renumber, out);
        }
    }
    appendHeader(layer.Headers());
    const std::size_t at = out.zones.size();
    Append(out.zones, layer.zones, ZoneRecord::kSize, Count(layer.zones, ZoneRecord::kSize) - 1);
    Put16(out.zones, at + ZoneRecord::kFirstGenerator,
          static_cast<std::uint32_t>(Count(out.generators, GeneratorRecord::kSize)));
    Put16(out.zones, at + ZoneRecord::kFirstModulator,
          static_cast<std::uint32_t>(Count(out.modulators, ModulatorRecord::kSize)));
    Append(out.generators, layer.generators, GeneratorRecord::kSize,
           Count(layer.generators, GeneratorRecord::kSize) - 1);
    Append(out.modulators, layer.modulators, ModulatorRecord::kSize,
           Count(layer.modulators, ModulatorRecord::kSize) - 1);
    return out;
}

// The samples the zones reach, with the other half of each stereo pair.
std::set<std::size_t> SamplesKept(const std::vector<char>& shdr, const NotesOf& reached) {
    const std::size_t samples = Count(shdr, SampleRecord::kSize) - 1;
    std::set<std::size_t> kept;
    for (const auto& [s, notes] : reached) kept.insert(s);
    for (std::vector<std::size_t> pending(kept.begin(), kept.end()); !pending.empty();) {
        const std::size_t s = pending.back();
        pending.pop_back();
        const std::size_t link = Le16(shdr, s * SampleRecord::kSize + SampleRecord::kLink);
        const std::uint16_t type = Le16(shdr, s * SampleRecord::kSize + SampleRecord::kType);
        if ((type & 0x0e) != 0 && link < samples && kept.insert(link).second) pending.push_back(link);
    }
    return kept;
}

// Each kept sample's data, followed by what follows it in the file, laid end to end.
struct SampleRun {
    std::uint32_t start, span, present;  // in data points
};
struct SampleCopy {
    std::vector<char> headers;
    std::vector<SampleRun> runs;
    std::uint64_t words = 0;
};

SampleCopy CopySamples(const std::vector<char>& shdr, const std::set<std::size_t>& kept,
                       const std::map<std::size_t, std::size_t>& renumber, std::uint32_t sampleWords) {
    SampleCopy out;
    for (std::size_t s : kept) {
        const std::size_t at = out.headers.size();
        const std::size_t from = s * SampleRecord::kSize;
        Append(out.headers, shdr, SampleRecord::kSize, s);
        const std::uint32_t start = Le32(shdr, from + SampleRecord::kStart);
        const std::uint32_t span = Le32(shdr, from + SampleRecord::kEnd) - start + kSampleGuard;
        out.runs.push_back({start, span, std::min(span, sampleWords - start)});
        // Every position moves by the same amount, loop points outside the sample included.
        const std::uint32_t shift = static_cast<std::uint32_t>(out.words) - start;
        for (std::size_t field :
             {SampleRecord::kStart, SampleRecord::kEnd, SampleRecord::kLoopStart, SampleRecord::kLoopEnd}) {
            Put32(out.headers, at + field, Le32(shdr, from + field) + shift);
        }
        const auto link = renumber.find(Le16(shdr, from + SampleRecord::kLink));
        Put16(out.headers, at + SampleRecord::kLink,
              static_cast<std::uint32_t>(link != renumber.end() ? link->second : 0));
        out.words += span;
    }
    Append(out.headers, shdr, SampleRecord::kSize, Count(shdr, SampleRecord::kSize) - 1);
    return out;
}

std::map<std::size_t, std::size_t> Renumbered(const std::set<std::size_t>& kept) {
    std::map<std::size_t, std::size_t> renumber;
    for (std::size_t item : kept) renumber.emplace(item, renumber.size());
    return renumber;
}

std::set<std::size_t> Keys(const NotesOf& notes) {
    std::set<std::size_t> keys;
    for (const auto& [key, value] : notes) keys.insert(key);
    return keys;
}

// A chunk's header as AppendChunk writes it, up to its data.
std::vector<char> ChunkHeader(const char* id, std::uint64_t size, const char* kind = nullptr) {
    std::vector<char> bytes(kind != nullptr ? 12 : 8);
    std::memcpy(bytes.data(), id, 4);
    Put32(bytes, 4, static_cast<std::uint32_t>(size));
    if (kind != nullptr) std::memcpy(bytes.data() + 8, kind, 4);
    return bytes;
}

// The tables have whole records, their indices rise and stay inside what they index, every link
// names an item that exists, and every sample lies inside the sample data.
bool TablesHold(const SoundfontTables& t, std::uint32_t sampleWords) {
    const std::array<std::pair<const std::vector<char>*, std::size_t>, 9> shapes{{
        {&t.phdr, PresetRecord::kSize},
        {&t.pbag, ZoneRecord::kSize},
        {&t.pmod, ModulatorRecord::kSize},
        {&t.pgen, GeneratorRecord::kSize},
        {&t.inst, InstrumentRecord::kSize},
        {&t.ibag, ZoneRecord::kSize},
        {&t.imod, ModulatorRecord::kSize},
        {&t.igen, GeneratorRecord::kSize},
        {&t.shdr, SampleRecord::kSize},
    }};
    for (const auto& [table, record] : shapes) {
        if (table->size() < record || table->size() % record != 0) return false;
    }
    auto last = [](const std::vector<char>& table, std::size_t record) { return Count(table, record) - 1; };
    if (!RangesHold(t.phdr, PresetRecord::kSize, PresetRecord::kFirstZone, last(t.pbag, ZoneRecord::kSize)) ||
        !RangesHold(t.pbag, ZoneRecord::kSize, ZoneRecord::kFirstGenerator, last(t.pgen, GeneratorRecord::kSize)) ||
        !RangesHold(t.pbag, ZoneRecord::kSize, ZoneRecord::kFirstModulator, last(t.pmod, ModulatorRecord::kSize)) ||
        !RangesHold(t.inst, InstrumentRecord::kSize, InstrumentRecord::kFirstZone, last(t.ibag, ZoneRecord::kSize)) ||
        !RangesHold(t.ibag, ZoneRecord::kSize, ZoneRecord::kFirstGenerator, last(t.igen, GeneratorRecord::kSize)) ||
        !RangesHold(t.ibag, ZoneRecord::kSize, ZoneRecord::kFirstModulator, last(t.imod, ModulatorRecord::kSize))) {
        return false;
    }
    const Layer presets = PresetLayer(t);
    const Layer instruments = InstrumentLayer(t);
    if (!LinksHold(presets, instruments.Headers()) || !LinksHold(instruments, last(t.shdr, SampleRecord::kSize))) {
        return false;
    }
    for (std::size_t s = 0; s < last(t.shdr, SampleRecord::kSize); ++s) {
        const std::uint32_t start = Le32(t.shdr, s * SampleRecord::kSize + SampleRecord::kStart);
        const std::uint32_t stop = Le32(t.shdr, s * SampleRecord::kSize + SampleRecord::kEnd);
        if (start > stop || stop > sampleWords) return false;
    }
    return true;
}

}  // namespace

TuneNotes TunePresets(std::span<const unsigned char> midi) {
    std::array<ChannelUse, 16> channels;
    std::size_t tracks = 0;
    std::size_t pos = 14;  // after MThd
    while (pos + 8 <= midi.size()) {
        const std::uint32_t length = Be32(midi.data() + pos + 4);
        const bool track = std::memcmp(midi.data() + pos, "MTrk", 4) == 0;
        pos += 8;
        if (length > midi.size() - pos) break;
        if (track) ScanTrack(midi.subspan(pos, length), tracks++, channels);
        pos += length;
    }
    TuneNotes presets;
    for (int channel = 0; channel < 16; ++channel) {
        const ChannelUse& use = channels[static_cast<std::size_t>(channel)];
        if (use.firstNote == kNever) continue;
        const bool percussion = channel == kPercussionChannel;
        auto add = [&](const SoundfontPreset& preset) { presets[preset].insert(use.notes.begin(), use.notes.end()); };
        for (const SoundfontPreset& preset : use.selected) {
            add(preset);
            // Where the synthesizer looks when the bank lacks the program.
            add(percussion ? SoundfontPreset{kPercussionBank, 0} : SoundfontPreset{0, preset.program});
        }
        if (use.firstNote < use.firstProgram) add({percussion ? kPercussionBank : 0, 0});
    }
    return presets;
}

void SoundfontSubset::Hold(const std::vector<char>& bytes) {
    if (bytes.empty()) return;
    if (pieces_.empty() || pieces_.back().inFile) {
        pieces_.push_back(Piece{size_, 0, held_.size(), 0, false});
    }
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    pieces_.back().size += bytes.size();
    size_ += bytes.size();
}

void SoundfontSubset::FromFile(std::uint64_t from, std::uint64_t size, std::uint64_t present) {
    if (size == 0) return;
    pieces_.push_back(Piece{size_, size, from, std::min(present, size), true});
    size_ += size;
}

bool SoundfontSubset::Read(std::uint64_t at, std::size_t count, char* to) const {
    if (at > size_ || count > size_ - at) return false;
    // The first piece that ends after `at`.
    auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                  [](std::uint64_t pos, const Piece& p) { return pos < p.at + p.size; });
    while (count > 0 && piece != pieces_.end()) {
        const std::uint64_t offset = at - piece->at;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, piece->size - offset));
        if (!piece->inFile) {
            std::memcpy(to, held_.data() + piece->from + offset, n);
        } else {
            const std::size_t fromFile =
                offset < piece->present ? static_cast<std::size_t>(std::min<std::uint64_t>(n, piece->present - offset))
                                        : 0;
            if (!ReadAt(file_.get(), piece->from + offset, fromFile, to)) return false;
            std::memset(to + fromFile, 0, n - fromFile);
        }
        to += n;
        at += n;
        count -= n;
        ++piece;
    }
    return count == 0;
}

std::optional<SoundfontIndex> SoundfontIndex::Read(const std::string& path) {
    SoundfontIndex index;
    index.file_ = OpenRegularFile(path, index.fileSize_);
    if (!index.file_.valid()) return std::nullopt;
    struct stat st {};
    if (::fstat(index.file_.get(), &st) != 0) return std::nullopt;
    index.identity_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), index.fileSize_,
                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    std::vector<char> head(12);
    if (!ReadAt(index.file_.get(), 0, head.size(), head.data())) return std::nullopt;
    if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "sfbk", 4) != 0) return std::nullopt;
    const std::uint64_t end = std::min<std::uint64_t>(index.fileSize_, 8 + std::uint64_t{Le32(head, 4)});
    if (!index.ReadChunks(end) || !TablesHold(index.tables_, index.sampleWords)) return std::nullopt;
    return index;
}

// Walks the lists up to `end`, every size checked against what holds it before it is used:
// holds the INFO list and the header tables, and notes where the sample data lies.
bool SoundfontIndex::ReadChunks(std::uint64_t end) {
    const int fd = file_.get();
    const std::map<std::string, std::pair<std::vector<char>*, std::size_t>> tables{
        {"phdr", {&tables_.phdr, PresetRecord::kSize}},     {"pbag", {&tables_.pbag, ZoneRecord::kSize}},
        {"pmod", {&tables_.pmod, ModulatorRecord::kSize}},  {"pgen", {&tables_.pgen, GeneratorRecord::kSize}},
        {"inst", {&tables_.inst, InstrumentRecord::kSize}}, {"ibag", {&tables_.ibag, ZoneRecord::kSize}},
        {"imod", {&tables_.imod, ModulatorRecord::kSize}},  {"igen", {&tables_.igen, GeneratorRecord::kSize}},
        {"shdr", {&tables_.shdr, SampleRecord::kSize}}};
    bool haveSamples = false;
    std::vector<char> head(12);
    for (std::uint64_t at = 12; at + 8 <= end;) {
        if (!ReadAt(fd, at, 8, head.data())) return false;
        const std::uint64_t size = Le32(head, 4);
        const std::uint64_t bodyEnd = at + 8 + size;
        if (bodyEnd > end) return false;
        if (std::memcmp(head.data(), "LIST", 4) == 0) {
            // A list's body begins with its kind: a smaller one holds nothing the format knows.
            if (size < 4 || !ReadAt(fd, at + 8, 4, head.data() + 8)) return false;
            const std::string kind(head.data() + 8, 4);
            for (std::uint64_t sub = at + 12; sub + 8 <= bodyEnd;) {
                if (!ReadAt(fd, sub, 8, head.data())) return false;
                const std::uint64_t subSize = Le32(head, 4);
                if (sub + 8 + subSize > bodyEnd) return false;
                const std::string id(head.data(), 4);
                if (kind == "sdta" && id == "smpl") {
                    samplesAt = sub + 8;
                    sampleWords = static_cast<std::uint32_t>(subSize / 2);
                    haveSamples = true;
                } else if (kind == "sdta" && id == "sm24") {
                    extraBitsAt = sub + 8;
                    hasExtraBits = true;
                } else if (const auto table = tables.find(id); kind == "pdta" && table != tables.end()) {
                    const auto [bytes, record] = table->second;
                    if (subSize > kMaxRecords * record) return false;
                    bytes->resize(static_cast<std::size_t>(subSize));
                    if (!ReadAt(fd, sub + 8, bytes->size(), bytes->data())) return false;
                }
                sub += 8 + subSize + (subSize & 1);
            }
            if (kind == "INFO") {
                if (size - 4 > kMaxInfoBytes) return false;
                info_.resize(static_cast<std::size_t>(size - 4));
                if (!ReadAt(fd, at + 12, info_.size(), info_.data())) return false;
            }
        }
        at = bodyEnd + (size & 1);
    }
    if (!haveSamples) return false;
    // sm24 must hold a byte for every data point, or it is ignored, as the synthesizer does.
    if (hasExtraBits && fileSize_ < extraBitsAt + sampleWords) hasExtraBits = false;
    return true;
}

std::optional<FileDescriptor> SoundfontIndex::SecondDescriptor() const {
    FileDescriptor fd(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
    if (!fd.valid()) return std::nullopt;
    return fd;
}

std::optional<SoundfontSubset> SoundfontIndex::Whole() const {
    std::optional<FileDescriptor> fd = SecondDescriptor();
    if (!fd) return std::nullopt;
    SoundfontSubset whole(std::move(*fd));
    whole.FromFile(0, fileSize_, fileSize_);
    return whole;
}

std::optional<SoundfontSubset> SoundfontIndex::Subset(const TuneNotes& wanted) const {
    const Layer presets = PresetLayer(tables_);
    const Layer instruments = InstrumentLayer(tables_);

    // Presets and their notes; a soundfont naming one preset twice plays the first.
    NotesOf presetNotes;
    std::set<SoundfontPreset> found;
    for (std::size_t p = 0; p < presets.Headers(); ++p) {
        const std::size_t at = p * PresetRecord::kSize;
        const SoundfontPreset id{Le16(tables_.phdr, at + PresetRecord::kBank),
                                 Le16(tables_.phdr, at + PresetRecord::kProgram)};
        const auto notes = wanted.find(id);
        if (notes != wanted.end() && found.insert(id).second) presetNotes.emplace(p, notes->second);
    }
    const Reach presetReach = ZonesSounding(presets, presetNotes);
    const Reach instrumentReach = ZonesSounding(instruments, presetReach.below);
    const std::set<std::size_t> keptSamples = SamplesKept(tables_.shdr, instrumentReach.below);

    const LayerCopy presetCopy =
        CopyLayer(presets, presetNotes, presetReach.zones, Renumbered(Keys(presetReach.below)));
    const LayerCopy instrumentCopy =
        CopyLayer(instruments, presetReach.below, instrumentReach.zones, Renumbered(keptSamples));
    const SampleCopy samples = CopySamples(tables_.shdr, keptSamples, Renumbered(keptSamples), sampleWords);

    const std::vector<char> pdta = List("pdta", {{"phdr", &presetCopy.headers},
                                                 {"pbag", &presetCopy.zones},
                                                 {"pmod", &presetCopy.modulators},
                                                 {"pgen", &presetCopy.generators},
                                                 {"inst", &instrumentCopy.headers},
                                                 {"ibag", &instrumentCopy.zones},
                                                 {"imod", &instrumentCopy.modulators},
                                                 {"igen", &instrumentCopy.generators},
                                                 {"shdr", &samples.headers}});
    std::vector<char> info{'I', 'N', 'F', 'O'};
    info.insert(info.end(), info_.begin(), info_.end());
    std::vector<char> infoList;
    AppendChunk(infoList, "LIST", info);
    const std::uint64_t wordBytes = samples.words * 2, extraBytes = hasExtraBits ? samples.words : 0;
    const std::uint64_t sdtaSize = 4 + 8 + wordBytes + (hasExtraBits ? 8 + extraBytes + (extraBytes & 1) : 0);
    const std::uint64_t riffSize = 4 + infoList.size() + 8 + sdtaSize + 8 + pdta.size();
    // Samples that share their data would be copied once for each: the file itself is then smaller.
    if (riffSize + 8 > fileSize_ || riffSize > UINT32_MAX) return Whole();

    std::optional<FileDescriptor> fd = SecondDescriptor();
    if (!fd) return std::nullopt;
    SoundfontSubset subset(std::move(*fd));
    subset.Hold(ChunkHeader("RIFF", riffSize, "sfbk"));
    subset.Hold(infoList);
    subset.Hold(ChunkHeader("LIST", sdtaSize, "sdta"));
    subset.Hold(ChunkHeader("smpl", wordBytes));
    for (const SampleRun& run : samples.runs) {
        subset.FromFile(samplesAt + std::uint64_t{run.start} * 2, std::uint64_t{run.span} * 2,
                        std::uint64_t{run.present} * 2);
    }
    if (hasExtraBits) {
        subset.Hold(ChunkHeader("sm24", extraBytes));
        for (const SampleRun& run : samples.runs) subset.FromFile(extraBitsAt + run.start, run.span, run.present);
        if (extraBytes & 1) subset.Hold({0});
    }
    subset.Hold(ChunkHeader("LIST", pdta.size()));
    subset.Hold(pdta);
    return subset;
}

}  // namespace kodarashi

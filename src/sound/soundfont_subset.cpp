// Finds the instruments a tune selects and writes a soundfont holding only those.
#include "sound/soundfont_subset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>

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
                if (velocity != 0) use.firstNote = std::min(use.firstNote, when);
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

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// --- the soundfont ---

constexpr std::size_t kPhdr = 38, kBag = 4, kMod = 10, kGen = 4, kInst = 22, kShdr = 46;
constexpr std::uint16_t kGenInstrument = 41;
constexpr std::uint16_t kGenSampleId = 53;
// The zero data points the format asks after every sample.
constexpr std::uint32_t kSampleGuard = 46;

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

std::size_t Count(const std::vector<char>& list, std::size_t record) { return list.size() / record; }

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

// Each record's [first, next first) range into the list it indexes, checked to rise and fit.
bool RangesHold(const std::vector<char>& list, std::size_t record, std::size_t field, std::size_t limit) {
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < Count(list, record); ++i) {
        const std::uint32_t at = Le16(list, i * record + field);
        if (at < last || at > limit) return false;
        last = at;
    }
    return true;
}

bool ReadAt(std::ifstream& file, std::uint64_t at, std::size_t size, char* to) {
    file.seekg(static_cast<std::streamoff>(at));
    file.read(to, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(file.gcount()) == size;
}

}  // namespace

std::set<SoundfontPreset> TunePresets(std::span<const unsigned char> midi) {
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
    std::set<SoundfontPreset> presets;
    for (int channel = 0; channel < 16; ++channel) {
        const ChannelUse& use = channels[static_cast<std::size_t>(channel)];
        if (use.firstNote == kNever) continue;
        const bool percussion = channel == kPercussionChannel;
        for (const SoundfontPreset& preset : use.selected) {
            presets.insert(preset);
            // Where the synthesizer looks when the bank lacks the program.
            presets.insert(percussion ? SoundfontPreset{kPercussionBank, 0} : SoundfontPreset{0, preset.program});
        }
        if (use.firstNote < use.firstProgram) presets.insert({percussion ? kPercussionBank : 0, 0});
    }
    return presets;
}

std::optional<SoundfontIndex> SoundfontIndex::Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<char> head(12);
    if (!ReadAt(file, 0, 12, head.data())) return std::nullopt;
    if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "sfbk", 4) != 0) return std::nullopt;
    file.seekg(0, std::ios::end);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(file.tellg());
    const std::uint64_t end = std::min<std::uint64_t>(fileSize, 8 + std::uint64_t{Le32(head, 4)});

    SoundfontIndex index;
    index.path_ = path;
    const std::map<std::string, std::vector<char>*> lists{
        {"phdr", &index.phdr_}, {"pbag", &index.pbag_}, {"pmod", &index.pmod_},
        {"pgen", &index.pgen_}, {"inst", &index.inst_}, {"ibag", &index.ibag_},
        {"imod", &index.imod_}, {"igen", &index.igen_}, {"shdr", &index.shdr_}};
    bool haveSamples = false;
    std::vector<char> chunk(12);
    for (std::uint64_t at = 12; at + 12 <= end;) {
        if (!ReadAt(file, at, 12, chunk.data())) return std::nullopt;
        const std::uint64_t size = Le32(chunk, 4);
        const std::uint64_t next = at + 8 + size + (size & 1);
        if (at + 8 + size > end) return std::nullopt;
        if (std::memcmp(chunk.data(), "LIST", 4) == 0) {
            const std::string kind(chunk.data() + 8, 4);
            for (std::uint64_t sub = at + 12; sub + 8 <= at + 8 + size;) {
                std::vector<char> subHead(8);
                if (!ReadAt(file, sub, 8, subHead.data())) return std::nullopt;
                const std::uint64_t subSize = Le32(subHead, 4);
                if (sub + 8 + subSize > at + 8 + size) return std::nullopt;
                const std::string id(subHead.data(), 4);
                if (kind == "sdta" && id == "smpl") {
                    index.samplesAt = sub + 8;
                    index.sampleWords = static_cast<std::uint32_t>(subSize / 2);
                    haveSamples = true;
                } else if (kind == "sdta" && id == "sm24") {
                    index.extraBitsAt = sub + 8;
                    index.hasExtraBits = true;
                } else if (kind == "pdta" && lists.count(id) != 0) {
                    std::vector<char>& list = *lists.at(id);
                    list.resize(static_cast<std::size_t>(subSize));
                    if (!ReadAt(file, sub + 8, list.size(), list.data())) return std::nullopt;
                }
                sub += 8 + subSize + (subSize & 1);
            }
            if (kind == "INFO") {
                index.info_.resize(static_cast<std::size_t>(size - 4));
                if (!ReadAt(file, at + 12, index.info_.size(), index.info_.data())) return std::nullopt;
            }
        }
        at = next;
    }
    if (!haveSamples) return std::nullopt;
    // sm24 must hold a byte for every data point, or it is ignored, as the synthesizer does.
    if (index.hasExtraBits && fileSize < index.extraBitsAt + index.sampleWords) index.hasExtraBits = false;

    const std::array<std::pair<const std::vector<char>*, std::size_t>, 9> shapes{{{&index.phdr_, kPhdr},
                                                                                  {&index.pbag_, kBag},
                                                                                  {&index.pmod_, kMod},
                                                                                  {&index.pgen_, kGen},
                                                                                  {&index.inst_, kInst},
                                                                                  {&index.ibag_, kBag},
                                                                                  {&index.imod_, kMod},
                                                                                  {&index.igen_, kGen},
                                                                                  {&index.shdr_, kShdr}}};
    for (const auto& [list, record] : shapes) {
        if (list->size() < record || list->size() % record != 0) return std::nullopt;
    }
    const std::size_t presetBags = Count(index.pbag_, kBag), instBags = Count(index.ibag_, kBag);
    if (!RangesHold(index.phdr_, kPhdr, 24, presetBags - 1) ||
        !RangesHold(index.pbag_, kBag, 0, Count(index.pgen_, kGen) - 1) ||
        !RangesHold(index.pbag_, kBag, 2, Count(index.pmod_, kMod) - 1) ||
        !RangesHold(index.inst_, kInst, 20, instBags - 1) ||
        !RangesHold(index.ibag_, kBag, 0, Count(index.igen_, kGen) - 1) ||
        !RangesHold(index.ibag_, kBag, 2, Count(index.imod_, kMod) - 1)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i + 1 < Count(index.pgen_, kGen); ++i) {
        if (Le16(index.pgen_, i * kGen) == kGenInstrument &&
            Le16(index.pgen_, i * kGen + 2) + 1u >= Count(index.inst_, kInst)) {
            return std::nullopt;
        }
    }
    for (std::size_t i = 0; i + 1 < Count(index.igen_, kGen); ++i) {
        if (Le16(index.igen_, i * kGen) == kGenSampleId &&
            Le16(index.igen_, i * kGen + 2) + 1u >= Count(index.shdr_, kShdr)) {
            return std::nullopt;
        }
    }
    for (std::size_t i = 0; i + 1 < Count(index.shdr_, kShdr); ++i) {
        const std::uint32_t start = Le32(index.shdr_, i * kShdr + 20), stop = Le32(index.shdr_, i * kShdr + 24);
        if (start > stop || stop > index.sampleWords) return std::nullopt;
    }
    return index;
}

std::optional<std::vector<char>> SoundfontIndex::Subset(const std::set<SoundfontPreset>& wanted) const {
    const std::size_t presets = Count(phdr_, kPhdr) - 1, instruments = Count(inst_, kInst) - 1,
                      samples = Count(shdr_, kShdr) - 1;
    std::vector<char> phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;

    // Presets, and the instruments their zones name.
    std::set<std::size_t> keptInstruments;
    std::vector<std::size_t> keptPresets;
    for (std::size_t p = 0; p < presets; ++p) {
        const SoundfontPreset id{Le16(phdr_, p * kPhdr + 22), Le16(phdr_, p * kPhdr + 20)};
        if (wanted.count(id) == 0) continue;
        keptPresets.push_back(p);
        for (std::size_t b = Le16(phdr_, p * kPhdr + 24); b < Le16(phdr_, (p + 1) * kPhdr + 24); ++b) {
            for (std::size_t g = Le16(pbag_, b * kBag); g < Le16(pbag_, (b + 1) * kBag); ++g) {
                if (Le16(pgen_, g * kGen) == kGenInstrument) keptInstruments.insert(Le16(pgen_, g * kGen + 2));
            }
        }
    }
    // Instruments, and the samples their zones name, with the other half of each stereo pair.
    std::set<std::size_t> keptSamples;
    for (std::size_t i : keptInstruments) {
        for (std::size_t b = Le16(inst_, i * kInst + 20); b < Le16(inst_, (i + 1) * kInst + 20); ++b) {
            for (std::size_t g = Le16(ibag_, b * kBag); g < Le16(ibag_, (b + 1) * kBag); ++g) {
                if (Le16(igen_, g * kGen) == kGenSampleId) keptSamples.insert(Le16(igen_, g * kGen + 2));
            }
        }
    }
    for (std::vector<std::size_t> pending(keptSamples.begin(), keptSamples.end()); !pending.empty();) {
        const std::size_t s = pending.back();
        pending.pop_back();
        const std::size_t link = Le16(shdr_, s * kShdr + 42);
        const std::uint16_t type = Le16(shdr_, s * kShdr + 44);
        if ((type & 0x0e) != 0 && link < samples && keptSamples.insert(link).second) pending.push_back(link);
    }

    std::map<std::size_t, std::size_t> newInstrument, newSample;
    for (std::size_t i : keptInstruments) newInstrument.emplace(i, newInstrument.size());
    for (std::size_t s : keptSamples) newSample.emplace(s, newSample.size());

    // A list of zones with their generators and modulators, renumbered.
    auto copyZones = [](const std::vector<char>& bags, const std::vector<char>& gens, const std::vector<char>& mods,
                        std::size_t firstBag, std::size_t endBag, std::uint16_t link,
                        const std::map<std::size_t, std::size_t>& renumber, std::vector<char>& outBags,
                        std::vector<char>& outGens, std::vector<char>& outMods) {
        for (std::size_t b = firstBag; b < endBag; ++b) {
            const std::size_t bag = outBags.size();
            Append(outBags, bags, kBag, b);
            Put16(outBags, bag, static_cast<std::uint32_t>(Count(outGens, kGen)));
            Put16(outBags, bag + 2, static_cast<std::uint32_t>(Count(outMods, kMod)));
            for (std::size_t g = Le16(bags, b * kBag); g < Le16(bags, (b + 1) * kBag); ++g) {
                const std::size_t gen = outGens.size();
                Append(outGens, gens, kGen, g);
                if (Le16(gens, g * kGen) == link) {
                    Put16(outGens, gen + 2, static_cast<std::uint32_t>(renumber.at(Le16(gens, g * kGen + 2))));
                }
            }
            for (std::size_t m = Le16(bags, b * kBag + 2); m < Le16(bags, (b + 1) * kBag + 2); ++m) {
                Append(outMods, mods, kMod, m);
            }
        }
    };
    auto closeLists = [](std::vector<char>& bags, const std::vector<char>& gens, const std::vector<char>& mods,
                         const std::vector<char>& oldBags, const std::vector<char>& oldGens,
                         const std::vector<char>& oldMods, std::vector<char>& outGens, std::vector<char>& outMods) {
        const std::size_t bag = bags.size();
        Append(bags, oldBags, kBag, Count(oldBags, kBag) - 1);
        Put16(bags, bag, static_cast<std::uint32_t>(Count(gens, kGen)));
        Put16(bags, bag + 2, static_cast<std::uint32_t>(Count(mods, kMod)));
        Append(outGens, oldGens, kGen, Count(oldGens, kGen) - 1);
        Append(outMods, oldMods, kMod, Count(oldMods, kMod) - 1);
    };

    for (std::size_t p : keptPresets) {
        const std::size_t at = phdr.size();
        Append(phdr, phdr_, kPhdr, p);
        Put16(phdr, at + 24, static_cast<std::uint32_t>(Count(pbag, kBag)));
        copyZones(pbag_, pgen_, pmod_, Le16(phdr_, p * kPhdr + 24), Le16(phdr_, (p + 1) * kPhdr + 24), kGenInstrument,
                  newInstrument, pbag, pgen, pmod);
    }
    Append(phdr, phdr_, kPhdr, presets);
    Put16(phdr, phdr.size() - kPhdr + 24, static_cast<std::uint32_t>(Count(pbag, kBag)));
    closeLists(pbag, pgen, pmod, pbag_, pgen_, pmod_, pgen, pmod);

    for (std::size_t i : keptInstruments) {
        const std::size_t at = inst.size();
        Append(inst, inst_, kInst, i);
        Put16(inst, at + 20, static_cast<std::uint32_t>(Count(ibag, kBag)));
        copyZones(ibag_, igen_, imod_, Le16(inst_, i * kInst + 20), Le16(inst_, (i + 1) * kInst + 20), kGenSampleId,
                  newSample, ibag, igen, imod);
    }
    Append(inst, inst_, kInst, instruments);
    Put16(inst, inst.size() - kInst + 20, static_cast<std::uint32_t>(Count(ibag, kBag)));
    closeLists(ibag, igen, imod, ibag_, igen_, imod_, igen, imod);

    // The samples' data, each followed by what follows it in the file.
    std::ifstream file(path_, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<char> words, extraBits;
    std::size_t totalWords = 0;
    for (std::size_t s : keptSamples)
        totalWords += Le32(shdr_, s * kShdr + 24) - Le32(shdr_, s * kShdr + 20) + kSampleGuard;
    words.reserve(totalWords * 2);
    if (hasExtraBits) extraBits.reserve(totalWords);
    for (std::size_t s : keptSamples) {
        const std::size_t at = shdr.size();
        Append(shdr, shdr_, kShdr, s);
        const std::uint32_t start = Le32(shdr_, s * kShdr + 20), stop = Le32(shdr_, s * kShdr + 24);
        const std::uint32_t from = static_cast<std::uint32_t>(words.size() / 2);
        const std::uint32_t span = stop - start + kSampleGuard;
        const std::uint32_t present = std::min(span, sampleWords - start);
        words.resize(words.size() + std::size_t{span} * 2);
        if (!ReadAt(file, samplesAt + std::uint64_t{start} * 2, std::size_t{present} * 2,
                    words.data() + std::size_t{from} * 2)) {
            return std::nullopt;
        }
        if (hasExtraBits) {
            extraBits.resize(extraBits.size() + span);
            if (!ReadAt(file, extraBitsAt + start, present, extraBits.data() + from)) return std::nullopt;
        }
        // Every position moves by the same amount, loop points outside the sample included.
        const std::uint32_t shift = from - start;
        for (std::size_t field : {20u, 24u, 28u, 32u}) Put32(shdr, at + field, Le32(shdr_, s * kShdr + field) + shift);
        const std::size_t link = Le16(shdr_, s * kShdr + 42);
        Put16(shdr, at + 42, static_cast<std::uint32_t>(newSample.count(link) != 0 ? newSample.at(link) : 0));
    }
    Append(shdr, shdr_, kShdr, samples);

    const std::vector<char> sdta =
        hasExtraBits ? List("sdta", {{"smpl", &words}, {"sm24", &extraBits}}) : List("sdta", {{"smpl", &words}});
    const std::vector<char> pdta = List("pdta", {{"phdr", &phdr},
                                                 {"pbag", &pbag},
                                                 {"pmod", &pmod},
                                                 {"pgen", &pgen},
                                                 {"inst", &inst},
                                                 {"ibag", &ibag},
                                                 {"imod", &imod},
                                                 {"igen", &igen},
                                                 {"shdr", &shdr}});
    std::vector<char> info(info_);
    info.insert(info.begin(), {'I', 'N', 'F', 'O'});
    std::vector<char> body{'s', 'f', 'b', 'k'};
    AppendChunk(body, "LIST", info);
    AppendChunk(body, "LIST", sdta);
    AppendChunk(body, "LIST", pdta);
    std::vector<char> out;
    AppendChunk(out, "RIFF", body);
    return out;
}

}  // namespace kodarashi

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

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// --- the soundfont ---

constexpr std::size_t kPhdr = 38, kBag = 4, kMod = 10, kGen = 4, kInst = 22, kShdr = 46;
constexpr std::uint16_t kGenKeyRange = 43;
constexpr std::uint16_t kGenVelRange = 44;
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

struct Fd {
    int fd;
    explicit Fd(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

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

std::optional<SoundfontIndex> SoundfontIndex::Read(const std::string& path) {
    const Fd opened(path);
    const int file = opened.fd;
    struct stat st {};
    if (file < 0 || ::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::vector<char> head(12);
    if (!ReadAt(file, 0, 12, head.data())) return std::nullopt;
    if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "sfbk", 4) != 0) return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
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

SoundfontSubset::SoundfontSubset(SoundfontSubset&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      held_(std::move(other.held_)),
      pieces_(std::move(other.pieces_)) {}

SoundfontSubset::~SoundfontSubset() {
    if (fd_ >= 0) ::close(fd_);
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
                offset < piece->present ? static_cast<std::size_t>(std::min<std::uint64_t>(n, piece->present - offset)) : 0;
            if (!ReadAt(fd_, piece->from + offset, fromFile, to)) return false;
            std::memset(to + fromFile, 0, n - fromFile);
        }
        to += n;
        at += n;
        count -= n;
        ++piece;
    }
    return count == 0;
}

std::optional<SoundfontSubset> SoundfontIndex::Subset(const TuneNotes& wanted) const {
    const std::size_t presets = Count(phdr_, kPhdr) - 1, instruments = Count(inst_, kInst) - 1,
                      samples = Count(shdr_, kShdr) - 1;
    std::vector<char> phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;

    // The zones of the headers `notes` names that sound for some of their notes, and the notes
    // that reach each item below (an instrument, a sample); a zone that names none is a global
    // zone, whose settings apply to every zone kept.
    struct Reach {
        std::set<std::size_t> bags;
        std::map<std::size_t, std::set<SoundfontNote>> below;
    };
    auto zonesSounding = [](const std::map<std::size_t, std::set<SoundfontNote>>& notes, const std::vector<char>& headers,
                            std::size_t record, std::size_t bagField, const std::vector<char>& bags,
                            const std::vector<char>& gens, std::uint16_t link) {
        Reach reach;
        for (const auto& [h, played] : notes) {
            for (std::size_t b = Le16(headers, h * record + bagField); b < Le16(headers, (h + 1) * record + bagField);
                 ++b) {
                std::optional<std::size_t> target;
                int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
                for (std::size_t g = Le16(bags, b * kBag); g < Le16(bags, (b + 1) * kBag); ++g) {
                    const std::uint16_t oper = Le16(gens, g * kGen);
                    const auto lo = static_cast<unsigned char>(gens[g * kGen + 2]);
                    const auto hi = static_cast<unsigned char>(gens[g * kGen + 3]);
                    if (oper == link) target = Le16(gens, g * kGen + 2);
                    if (oper == kGenKeyRange) keyLo = lo, keyHi = hi;
                    if (oper == kGenVelRange) velLo = lo, velHi = hi;
                }
                if (!target) {
                    reach.bags.insert(b);
                    continue;
                }
                std::set<SoundfontNote> answered;
                for (const SoundfontNote& note : played) {
                    if (note.key >= keyLo && note.key <= keyHi && note.velocity >= velLo && note.velocity <= velHi) {
                        answered.insert(note);
                    }
                }
                if (answered.empty()) continue;
                reach.bags.insert(b);
                reach.below[*target].insert(answered.begin(), answered.end());
            }
        }
        return reach;
    };

    // Presets and their notes; a soundfont naming one preset twice plays the first.
    std::map<std::size_t, std::set<SoundfontNote>> presetNotes;
    std::set<SoundfontPreset> found;
    for (std::size_t p = 0; p < presets; ++p) {
        const SoundfontPreset id{Le16(phdr_, p * kPhdr + 22), Le16(phdr_, p * kPhdr + 20)};
        const auto notes = wanted.find(id);
        if (notes != wanted.end() && found.insert(id).second) presetNotes.emplace(p, notes->second);
    }
    const Reach presetReach = zonesSounding(presetNotes, phdr_, kPhdr, 24, pbag_, pgen_, kGenInstrument);
    const Reach instReach = zonesSounding(presetReach.below, inst_, kInst, 20, ibag_, igen_, kGenSampleId);
    // The samples, with the other half of each stereo pair.
    std::set<std::size_t> keptSamples;
    for (const auto& [s, notes] : instReach.below) keptSamples.insert(s);
    for (std::vector<std::size_t> pending(keptSamples.begin(), keptSamples.end()); !pending.empty();) {
        const std::size_t s = pending.back();
        pending.pop_back();
        const std::size_t link = Le16(shdr_, s * kShdr + 42);
        const std::uint16_t type = Le16(shdr_, s * kShdr + 44);
        if ((type & 0x0e) != 0 && link < samples && keptSamples.insert(link).second) pending.push_back(link);
    }

    std::map<std::size_t, std::size_t> newInstrument, newSample;
    for (const auto& [i, notes] : presetReach.below) newInstrument.emplace(i, newInstrument.size());
    for (std::size_t s : keptSamples) newSample.emplace(s, newSample.size());

    // A list of zones with their generators and modulators, renumbered.
    auto copyZones = [](const std::vector<char>& bags, const std::vector<char>& gens, const std::vector<char>& mods,
                        std::size_t firstBag, std::size_t endBag, const std::set<std::size_t>& kept,
                        std::uint16_t link, const std::map<std::size_t, std::size_t>& renumber,
                        std::vector<char>& outBags, std::vector<char>& outGens, std::vector<char>& outMods) {
        for (std::size_t b = firstBag; b < endBag; ++b) {
            if (kept.count(b) == 0) continue;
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

    for (const auto& [p, notes] : presetNotes) {
        const std::size_t at = phdr.size();
        Append(phdr, phdr_, kPhdr, p);
        Put16(phdr, at + 24, static_cast<std::uint32_t>(Count(pbag, kBag)));
        copyZones(pbag_, pgen_, pmod_, Le16(phdr_, p * kPhdr + 24), Le16(phdr_, (p + 1) * kPhdr + 24),
                  presetReach.bags, kGenInstrument, newInstrument, pbag, pgen, pmod);
    }
    Append(phdr, phdr_, kPhdr, presets);
    Put16(phdr, phdr.size() - kPhdr + 24, static_cast<std::uint32_t>(Count(pbag, kBag)));
    closeLists(pbag, pgen, pmod, pbag_, pgen_, pmod_, pgen, pmod);

    for (const auto& [i, notes] : presetReach.below) {
        const std::size_t at = inst.size();
        Append(inst, inst_, kInst, i);
        Put16(inst, at + 20, static_cast<std::uint32_t>(Count(ibag, kBag)));
        copyZones(ibag_, igen_, imod_, Le16(inst_, i * kInst + 20), Le16(inst_, (i + 1) * kInst + 20), instReach.bags,
                  kGenSampleId, newSample, ibag, igen, imod);
    }
    Append(inst, inst_, kInst, instruments);
    Put16(inst, inst.size() - kInst + 20, static_cast<std::uint32_t>(Count(ibag, kBag)));
    closeLists(ibag, igen, imod, ibag_, igen_, imod_, igen, imod);

    // Each sample is followed by what follows it in the file; only their headers are made here.
    struct Run {
        std::uint32_t start, span, present;
    };
    std::vector<Run> runs;
    std::uint64_t totalWords = 0;
    for (std::size_t s : keptSamples) {
        const std::size_t at = shdr.size();
        Append(shdr, shdr_, kShdr, s);
        const std::uint32_t start = Le32(shdr_, s * kShdr + 20), stop = Le32(shdr_, s * kShdr + 24);
        const auto from = static_cast<std::uint32_t>(totalWords);
        const std::uint32_t span = stop - start + kSampleGuard;
        runs.push_back({start, span, std::min(span, sampleWords - start)});
        totalWords += span;
        // Every position moves by the same amount, loop points outside the sample included.
        const std::uint32_t shift = from - start;
        for (std::size_t field : {20u, 24u, 28u, 32u}) Put32(shdr, at + field, Le32(shdr_, s * kShdr + field) + shift);
        const std::size_t link = Le16(shdr_, s * kShdr + 42);
        Put16(shdr, at + 42, static_cast<std::uint32_t>(newSample.count(link) != 0 ? newSample.at(link) : 0));
    }
    Append(shdr, shdr_, kShdr, samples);

    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    SoundfontSubset subset(fd);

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
    std::vector<char> infoList;
    AppendChunk(infoList, "LIST", info);
    const std::uint64_t wordBytes = totalWords * 2, extraBytes = hasExtraBits ? totalWords : 0;
    const std::uint64_t sdtaSize = 4 + 8 + wordBytes + (hasExtraBits ? 8 + extraBytes + (extraBytes & 1) : 0);
    const std::uint64_t riffSize = 4 + infoList.size() + 8 + sdtaSize + pdta.size() + 8;

    // The headers as AppendChunk writes them, up to each chunk's data.
    auto header = [](const char* id, std::uint64_t size, const char* kind = nullptr) {
        std::vector<char> bytes(kind != nullptr ? 12 : 8);
        std::memcpy(bytes.data(), id, 4);
        Put32(bytes, 4, static_cast<std::uint32_t>(size));
        if (kind != nullptr) std::memcpy(bytes.data() + 8, kind, 4);
        return bytes;
    };
    subset.Hold(header("RIFF", riffSize, "sfbk"));
    subset.Hold(infoList);
    subset.Hold(header("LIST", sdtaSize, "sdta"));
    subset.Hold(header("smpl", wordBytes));
    for (const Run& run : runs) {
        subset.FromFile(samplesAt + std::uint64_t{run.start} * 2, std::uint64_t{run.span} * 2,
                        std::uint64_t{run.present} * 2);
    }
    if (hasExtraBits) {
        subset.Hold(header("sm24", extraBytes));
        for (const Run& run : runs) subset.FromFile(extraBitsAt + run.start, run.span, run.present);
        if (extraBytes & 1) subset.Hold({0});
    }
    subset.Hold(header("LIST", pdta.size()));
    subset.Hold(pdta);
    return subset;
}

}  // namespace kodarashi

// The tunes' post-step after abc2midi: turns the carrier voices' controller points into smooth
// curves and takes the carrier notes out.
//
// abc2midi shifts the notes after a controller written inside a sounding note, so the
// expression (CC11), vibrato (CC1) and pitch bend of a line are written on a voice of its own
// on the line's channel, whose notes sit on key 127 only to place the controllers in time.
// Here every such note is removed (no soundfont can sound it), and on a track that held them
// each CC1, CC11 and pitch-bend value is reached by a ramp from the one before, in steps of a
// 64th note; two values written at one moment make a step. A bend abc2midi writes in steps
// inside one note (a bend string) glides the same way.
//
// usage: tune_shape IN.mid OUT.mid

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kCarrierKey = 127;

struct Event {
    std::uint64_t tick = 0;
    Bytes bytes;  // status and data, or the whole meta/sysex event after its status
};

class Reader {
public:
    explicit Reader(const Bytes& data) : data_(data) {}
    std::uint8_t Byte() {
        if (pos_ >= data_.size()) throw std::runtime_error("MIDI file ends early");
        return data_[pos_++];
    }
    std::uint32_t Be(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | Byte();
        return v;
    }
    std::uint32_t Vlq() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = Byte();
            v = (v << 7) | (b & 0x7fu);
            if (!(b & 0x80u)) return v;
        }
        throw std::runtime_error("variable-length number too long");
    }
    Bytes Take(std::size_t n) {
        if (pos_ + n > data_.size()) throw std::runtime_error("event runs past the file");
        Bytes out(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
                  data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return out;
    }
    std::size_t pos_ = 0;

private:
    const Bytes& data_;
};

void PutVlq(Bytes& out, std::uint32_t v) {
    Bytes tmp{static_cast<std::uint8_t>(v & 0x7f)};
    while (v >>= 7) tmp.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7f)));
    out.insert(out.end(), tmp.rbegin(), tmp.rend());
}

void PutBe(Bytes& out, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<Event> ReadTrack(Reader& r, std::size_t end) {
    std::vector<Event> events;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (r.pos_ < end) {
        tick += r.Vlq();
        std::uint8_t status = r.Byte();
        if (!(status & 0x80u)) {
            if (!running) throw std::runtime_error("running status with no status");
            --r.pos_;
            status = running;
        }
        Event e{tick, {status}};
        if (status == 0xff) {
            e.bytes.push_back(r.Byte());
            const std::uint32_t len = r.Vlq();
            PutVlq(e.bytes, len);
            const Bytes body = r.Take(len);
            e.bytes.insert(e.bytes.end(), body.begin(), body.end());
            running = 0;
        } else if (status == 0xf0 || status == 0xf7) {
            const std::uint32_t len = r.Vlq();
            PutVlq(e.bytes, len);
            const Bytes body = r.Take(len);
            e.bytes.insert(e.bytes.end(), body.begin(), body.end());
            running = 0;
        } else {
            running = status;
            const std::uint8_t kind = status & 0xf0u;
            const Bytes body = r.Take(kind == 0xc0 || kind == 0xd0 ? 1 : 2);
            e.bytes.insert(e.bytes.end(), body.begin(), body.end());
        }
        events.push_back(std::move(e));
    }
    return events;
}

bool IsCarrierNote(const Event& e) {
    const std::uint8_t kind = e.bytes[0] & 0xf0u;
    return (kind == 0x90 || kind == 0x80) && e.bytes.size() == 3 && e.bytes[1] == kCarrierKey;
}

// The curve's key: channel and controller number, 128 for the pitch wheel.
std::tuple<int, int> CurveOf(const Event& e) {
    const std::uint8_t kind = e.bytes[0] & 0xf0u;
    const int channel = e.bytes[0] & 0x0f;
    if (kind == 0xe0) return {channel, 128};
    if (kind == 0xb0 && (e.bytes[1] == 1 || e.bytes[1] == 11)) return {channel, e.bytes[1]};
    return {-1, -1};
}

int ValueOf(const Event& e) { return (e.bytes[0] & 0xf0u) == 0xe0 ? e.bytes[1] | (e.bytes[2] << 7) : e.bytes[2]; }

Event Make(const Event& like, std::uint64_t tick, int value) {
    Event e{tick, like.bytes};
    if ((like.bytes[0] & 0xf0u) == 0xe0) {
        e.bytes[1] = static_cast<std::uint8_t>(value & 0x7f);
        e.bytes[2] = static_cast<std::uint8_t>(value >> 7);
    } else {
        e.bytes[2] = static_cast<std::uint8_t>(value);
    }
    return e;
}

std::vector<Event> Shape(const std::vector<Event>& events, std::uint64_t step) {
    const bool carrier = std::any_of(events.begin(), events.end(), IsCarrierNote);
    std::vector<Event> out;
    std::map<std::tuple<int, int>, const Event*> last;
    std::uint64_t lastNoteOn = 0;
    int sounding = 0;
    for (const Event& e : events) {
        if (IsCarrierNote(e)) continue;
        const std::uint8_t kind = e.bytes[0] & 0xf0u;
        if (kind == 0x90 && e.bytes[2] > 0) {
            ++sounding;
            lastNoteOn = e.tick;
        } else if (kind == 0x80 || kind == 0x90) {
            sounding = std::max(0, sounding - 1);
        }
        const auto curve = CurveOf(e);
        if (std::get<0>(curve) >= 0) {
            const auto it = last.find(curve);
            // On a carrier's track every value is reached by a ramp; on a line's own track only
            // a bend written in steps inside one held note (abc2midi's bend strings) glides.
            const bool ramp =
                it != last.end() && e.tick > it->second->tick &&
                (carrier || (std::get<1>(curve) == 128 && sounding > 0 && it->second->tick >= lastNoteOn));
            if (ramp) {
                const Event& from = *it->second;
                const double v0 = ValueOf(from), v1 = ValueOf(e), span = static_cast<double>(e.tick - from.tick);
                int written = ValueOf(from);
                for (std::uint64_t t = from.tick + step; t < e.tick; t += step) {
                    const int v = static_cast<int>(v0 + (v1 - v0) * static_cast<double>(t - from.tick) / span + 0.5);
                    if (v != written) out.push_back(Make(e, t, v));
                    written = v;
                }
            }
            last[curve] = &e;
        }
        out.push_back(e);
    }
    // The ramps were written after events that come later than they do; a stable sort puts them
    // in time and keeps the order abc2midi gave events at one moment.
    std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    return out;
}

Bytes ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot open ") + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tune_shape IN.mid OUT.mid\n");
        return 2;
    }
    try {
        const Bytes in = ReadFile(argv[1]);
        Reader r(in);
        if (r.Be(4) != 0x4d546864u) throw std::runtime_error("no MThd");
        const std::uint32_t headerLen = r.Be(4);
        Bytes out{'M', 'T', 'h', 'd'};
        PutBe(out, headerLen, 4);
        const Bytes header = r.Take(headerLen);
        out.insert(out.end(), header.begin(), header.end());
        const std::uint32_t ppq = (header.at(4) << 8) | header.at(5);
        if (ppq == 0 || (ppq & 0x8000u) || ppq % 16) throw std::runtime_error("division not in 64th notes");
        while (r.pos_ + 8 <= in.size()) {
            const std::uint32_t id = r.Be(4);
            const std::uint32_t len = r.Be(4);
            const std::size_t end = r.pos_ + len;
            if (id != 0x4d54726bu) {
                r.Take(len);
                continue;
            }
            const std::vector<Event> events = Shape(ReadTrack(r, end), ppq / 16);
            Bytes body;
            std::uint64_t at = 0;
            for (const Event& e : events) {
                PutVlq(body, static_cast<std::uint32_t>(e.tick - at));
                at = e.tick;
                body.insert(body.end(), e.bytes.begin(), e.bytes.end());
            }
            out.insert(out.end(), {'M', 'T', 'r', 'k'});
            PutBe(out, static_cast<std::uint32_t>(body.size()), 4);
            out.insert(out.end(), body.begin(), body.end());
        }
        std::ofstream o(argv[2], std::ios::binary);
        o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        if (!o) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tune_shape: %s\n", e.what());
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}

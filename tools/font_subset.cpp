// Cuts a TrueType font down to the characters the page can show: every other glyph's outline
// is emptied in place, so glyph numbers, metrics, kerning and hinting stay as they were and the
// kept text renders to the same pixels. The glyph names go too (no renderer reads them).
//   font_subset IN.ttf OUT.ttf RANGES   (RANGES as "U+0020-007E,U+2026")
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The kept characters as the build names them (fonttools' form, for both cutters):
// "U+0020-007E,U+2026".
std::vector<std::pair<std::uint32_t, std::uint32_t>> rangesOf(const std::string& text) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        const std::size_t dash = item.find('-');
        // "U+" begins the range; its end may repeat it.
        auto code = [&](std::string u, bool first) {
            if (u.compare(0, 2, "U+") == 0)
                u = u.substr(2);
            else if (first)
                throw std::runtime_error("bad range " + item);
            // Checking the digits first keeps out what stoul would accept by itself: leading
            // spaces, a sign or a "0x" prefix.
            if (u.empty() || u.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                throw std::runtime_error("bad range " + item);
            return static_cast<std::uint32_t>(std::stoul(u, nullptr, 16));
        };
        // Without a dash, substr(0, npos) takes the whole item, so "U+2026" becomes the range 2026
        // to 2026.
        const std::uint32_t from = code(item.substr(0, dash), true);
        const std::uint32_t to = dash == std::string::npos ? from : code(item.substr(dash + 1), false);
        // The upper bound also keeps the caller's loop over the range finite: its 32-bit counter
        // can pass the end without wrapping.
        if (to < from || to > 0x10ffff) throw std::runtime_error("bad range " + item);
        ranges.emplace_back(from, to);
        at = end + 1;
    }
    return ranges;
}

// Font numbers are stored high byte first. Each read is bounds-checked, so a short table ends in
// an exception; u32 inherits the check from its two halves.
std::uint32_t u16(const Bytes& b, std::size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("truncated font");
    return (b[at] << 8) | b[at + 1];
}
std::uint32_t u32(const Bytes& b, std::size_t at) { return (u16(b, at) << 16) | u16(b, at + 2); }
// The writers check no bounds, so the buffer must already be long enough. For head, the earlier
// read at offset 50 proves that offset 8 exists.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = (v >> 8) & 0xff;
    b[at + 1] = v & 0xff;
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xffff);
}

// Adds up big-endian 32-bit words, wrapping modulo 2^32 as the format defines. The zero padding
// goes on a copy: 5 bytes are summed as 8, while the caller's data keeps its length.
std::uint32_t checksum(const Bytes& b) {
    std::uint32_t sum = 0;
    Bytes padded = b;
    padded.resize((b.size() + 3) & ~std::size_t{3}, 0);
    for (std::size_t i = 0; i < padded.size(); i += 4) sum += u32(padded, i);
    return sum;
}

// The glyph of a character through the Windows Unicode cmap (format 4), 0 when it has none.
std::uint32_t glyphOf(const Bytes& cmap, std::size_t sub, std::uint32_t c) {
    // The subtable stores twice the segment count, hence the halving.
    const std::uint32_t segs = u16(cmap, sub + 6) / 2;
    // Four parallel arrays of 16-bit entries follow one another, with a 2-byte pad after the
    // first. With 2 segments they begin at sub + 14, 20, 24 and 28.
    const std::size_t ends = sub + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                      ranges = deltas + 2 * segs;
    for (std::uint32_t i = 0; i < segs; ++i) {
        // Segments are sorted by end, so the first one whose end reaches c is the only candidate.
        // If it starts after c, the character lies in a gap. Characters above 0xffff pass every
        // 16-bit end and give 0.
        if (c > u16(cmap, ends + 2 * i)) continue;
        const std::uint32_t start = u16(cmap, starts + 2 * i);
        if (c < start) return 0;
        const std::uint32_t delta = u16(cmap, deltas + 2 * i), range = u16(cmap, ranges + 2 * i);
        // The delta works modulo 65536, which lets it act as a negative: 65 + 65508 = 65573,
        // masked to glyph 37.
        if (range == 0) return (c + delta) & 0xffff;
        // A nonzero range is a byte distance from its own entry's position to the segment's glyph
        // array. A 0 found there means no glyph, so the delta must not be added to it.
        const std::uint32_t g = u16(cmap, ranges + 2 * i + range + 2 * (c - start));
        return g ? (g + delta) & 0xffff : 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 4) throw std::runtime_error("usage: font_subset IN.ttf OUT.ttf U+XXXX-YYYY,...");
    const auto kKept = rangesOf(argv[3]);
    std::ifstream in(argv[1], std::ios::binary);
    const Bytes font{std::istreambuf_iterator<char>(in), {}};
    // An input that cannot be opened reads as zero bytes and is turned away here as well.
    if (font.size() < 12 || u32(font, 0) != 0x00010000) throw std::runtime_error("not a TrueType font");

    std::map<std::string, Bytes> tables;
    const std::uint32_t count = u16(font, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 12 + 16 * i;
        const std::string tag(font.begin() + entry, font.begin() + entry + 4);
        const std::size_t at = u32(font, entry + 8), length = u32(font, entry + 12);
        if (at + length > font.size()) throw std::runtime_error("truncated table " + tag);
        tables[tag] = Bytes(font.begin() + at, font.begin() + at + length);
    }
    for (const char* tag : {"head", "maxp", "cmap", "loca", "glyf", "post"})
        if (!tables.count(tag)) throw std::runtime_error(std::string("no table ") + tag);
    Bytes& head = tables["head"];
    // This field picks the loca form: 1 for 32-bit byte offsets, otherwise 16-bit entries holding
    // half the offset, which is why offset() doubles them.
    const bool longLoca = u16(head, 50) == 1;
    const std::uint32_t glyphs = u16(tables["maxp"], 4);
    const Bytes& loca = tables["loca"];
    const Bytes& glyf = tables["glyf"];
    auto offset = [&](std::uint32_t g) { return longLoca ? u32(loca, 4 * g) : 2 * u16(loca, 2 * g); };

    const Bytes& cmap = tables["cmap"];
    std::size_t sub = 0;
    for (std::uint32_t i = 0, n = u16(cmap, 2); i < n; ++i) {
        const std::size_t rec = 4 + 8 * i;
        // Platform 3, encoding 1 is Windows Unicode, and glyphOf reads format 4 only. Zero can
        // stand for "not found" because offset 0 is the cmap header itself.
        if (u16(cmap, rec) == 3 && u16(cmap, rec + 2) == 1 && u16(cmap, u32(cmap, rec + 4)) == 4)
            sub = u32(cmap, rec + 4);
    }
    if (!sub) throw std::runtime_error("no Unicode cmap");

    // The kept characters' glyphs, .notdef, and the parts composite glyphs are built from.
    std::set<std::uint32_t> kept{0};
    std::vector<std::uint32_t> todo{0};
    // A glyph is queued only when its insertion into kept is new, so characters sharing a glyph
    // add it once, and composites that refer to each other cannot loop forever.
    for (auto [from, to] : kKept)
        for (std::uint32_t c = from; c <= to; ++c)
            if (std::uint32_t g = glyphOf(cmap, sub, c); g && g < glyphs && kept.insert(g).second) todo.push_back(g);
    while (!todo.empty()) {
        const std::uint32_t g = todo.back();
        todo.pop_back();
        std::size_t at = offset(g);
        // Equal neighbouring offsets mean a glyph without an outline, and a contour count of zero
        // or more means a simple one. Neither names other glyphs.
        if (offset(g + 1) == at || static_cast<std::int16_t>(u16(glyf, at)) >= 0) continue;
        at += 10;
        // Bit 0x20 says that another part follows; starting with it set admits the first part.
        for (std::uint32_t flags = 0x20; flags & 0x20;) {
            flags = u16(glyf, at);
            const std::uint32_t part = u16(glyf, at + 2);
            if (part < glyphs && kept.insert(part).second) todo.push_back(part);
            // Steps over one part record: flags and glyph number, two arguments as words or bytes,
            // then a scale of 2, 4 or 8 bytes if present. Flags 0x21 advance 4 + 4 + 0 = 8 bytes.
            at += 4 + ((flags & 0x1) ? 4 : 2) + ((flags & 0x8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
        }
    }

    // loca has one entry more than there are glyphs, the last marking the end. A dropped glyph
    // adds no bytes, so its start equals the next one's. If glyph 0 takes 50 bytes, padded to 52,
    // and glyph 1 is dropped, the offsets run 0, 52, 52.
    Bytes newGlyf, newLoca(longLoca ? 4 * (glyphs + 1) : 2 * (glyphs + 1));
    for (std::uint32_t g = 0; g <= glyphs; ++g) {
        if (longLoca)
            put32(newLoca, 4 * g, newGlyf.size());
        else
            put16(newLoca, 2 * g, newGlyf.size() / 2);
        if (g == glyphs || !kept.count(g)) continue;
        newGlyf.insert(newGlyf.end(), glyf.begin() + offset(g), glyf.begin() + offset(g + 1));
        newGlyf.resize((newGlyf.size() + 3) & ~std::size_t{3}, 0);
    }
    // glyf and loca are references to these map entries, so the old outlines must all be copied
    // before this point.
    tables["glyf"] = newGlyf;
    tables["loca"] = newLoca;
    Bytes& post = tables["post"];
    // Only the 32-byte header stays; version 3 declares that no glyph names follow.
    post.resize(32);
    put32(post, 0, 0x00030000);
    // A digital signature over the old bytes would no longer match.
    tables.erase("DSIG");

    // The file again: the table directory, the tables in tag order on 4-byte boundaries, and the
    // whole-font checksum in head.
    put32(head, 8, 0);
    const std::uint32_t n = tables.size();
    // These fields serve binary search in the directory. For 10 tables, power is 8 and log2 is 3,
    // giving 128, 3 and 160 - 128 = 32.
    std::uint32_t power = 1, log2 = 0;
    while (power * 2 <= n) power *= 2, ++log2;
    Bytes out(12 + 16 * n, 0);
    put32(out, 0, 0x00010000);
    put16(out, 4, n);
    put16(out, 6, power * 16);
    put16(out, 8, log2);
    put16(out, 10, n * 16 - power * 16);
    std::size_t entry = 12, headAt = 0;
    for (const auto& [tag, data] : tables) {
        for (int i = 0; i < 4; ++i) out[entry + i] = tag[i];
        put32(out, entry + 4, checksum(data));
        // The table is appended next, so the current size is its offset, already a multiple of 4.
        // The recorded length leaves out the padding.
        put32(out, entry + 8, out.size());
        put32(out, entry + 12, data.size());
        if (tag == "head") headAt = out.size();
        out.insert(out.end(), data.begin(), data.end());
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
        entry += 16;
    }
    // The sum is taken while this field is zero, as head's own checksum was. Storing the constant
    // minus that sum makes the finished file add up to the constant.
    put32(out, headAt + 8, 0xb1b0afba - checksum(out));

    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), out.size());
    if (!file) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "font_subset: %s\n", e.what());
    return 1;
}

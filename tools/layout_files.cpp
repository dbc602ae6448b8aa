// Writes the page's copy of the core's window table: layout.js (an ES module), boxes.css (the
// boxes and the controls' looks as rules in game pixels), captions.json (the fixed captions, which
// the page's builder writes into index.html) and layout.cmake (what the site's list needs of it).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "play/key_input.h"
#include "play/window_layout.h"

using namespace kodarashi;
namespace wl = kodarashi::window_layout;

namespace {

// A JavaScript string literal; the table's texts are plain, but a quote or backslash stays safe.
std::string Quoted(std::string_view text) {
    // Only the quote and the backslash are escaped, so a"b comes out as "a\"b". A newline would
    // pass through raw, so the texts must hold none. The stylesheet and the JSON use this too, as
    // both accept these two escapes.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string BoxObject(const wl::Box& box) {
    std::ostringstream out;
    out << "{ x: " << box.x << ", y: " << box.y << ", width: " << box.width << ", height: " << box.height << " }";
    return out.str();
}

// The names become bare object keys, so each must be a valid JavaScript identifier; the comma
// after the last entry is legal there.
void WriteBoxes(std::ostream& out, std::span<const wl::Box> boxes) {
    for (const wl::Box& box : boxes) out << "      " << box.name << ": " << BoxObject(box) << ",\n";
}

// Joins the module's text by hand, so the braces opened in one statement are closed in a later
// one. Bare keys and trailing commas make it JavaScript, not JSON.
std::string LayoutJs() {
    std::ostringstream out;
    out << "// Written by the build from the core's window table (src/play/window_layout.h, key_input.h).\n"
        << "export const layout = Object.freeze({\n"
        << "  panes: {\n"
        << "    FrmMain: { width: " << wl::kFrmMainClient.width << ", height: " << wl::kFrmMainClient.height << " },\n"
        << "    FrmSplash: { width: " << wl::kFrmSplashClient.width << ", height: " << wl::kFrmSplashClient.height
        << " },\n"
        << "    phone: { width: " << wl::kPhoneColumn.width << ", height: " << wl::kPhoneColumn.height << " },\n"
        << "  },\n"
        << "  boxes: {\n    FrmMain: {\n";
    WriteBoxes(out, wl::kFrmMainBoxes);
    out << "    },\n    FrmSplash: {\n";
    WriteBoxes(out, wl::kFrmSplashBoxes);
    out << "    },\n  },\n"
        << "  view: { side: " << kViewSide << ", reach: " << kViewReach << ", square: " << kSquarePixels
        << ", centre: " << wl::kViewCentre << ", mapRows: " << kMapRowCount << " },\n"
        << "  ticks: { timer1: " << wl::kTimer1IntervalMs << ", timer2: " << wl::kTimer2IntervalMs << " },\n"
        << "  sheet: { size: " << kSquarePixels << ", columns: " << wl::kSheetColumns << " },\n"
        << "  touchButtons: [\n";
    for (const TouchButton& button : kTouchButtons) {
        out << "    { label: " << Quoted(button.label) << ", code: " << button.code << ", area: " << Quoted(button.area)
            << " },\n";
    }
    const auto size = [](wl::Size s) {
        return "{ width: " + std::to_string(s.width) + ", height: " + std::to_string(s.height) + " }";
    };
    out << "  ],\n"
        << "  touchPad: {\n    arrowRows: [";
    // The comma after the last row adds no element to a JavaScript array.
    for (const std::string_view row : wl::kTouchArrowRows) out << Quoted(row) << ", ";
    out << "],\n    arrows: " << size(wl::kTouchArrows) << ",\n    talk: " << size(wl::kTouchTalk)
        << ",\n    enter: " << size(wl::kTouchEnter) << ",\n    gap: " << wl::kTouchGap << ",\n  },\n";
    out << "  keyKinds: {\n";
    // The page gets the enum's numbers, so renumbering the kinds changes this file as well.
    for (const auto& [name, kind] : kKeyKindNames) out << "    " << name << ": " << static_cast<int>(kind) << ",\n";
    out << "  },\n  controllerButtons: { up: " << static_cast<int>(ControllerButton::Up)
        << ", down: " << static_cast<int>(ControllerButton::Down)
        << ", left: " << static_cast<int>(ControllerButton::Left)
        << ", right: " << static_cast<int>(ControllerButton::Right)
        << ", south: " << static_cast<int>(ControllerButton::South)
        << ", start: " << static_cast<int>(ControllerButton::Start) << " },\n"
        << "  gameFaces: [\n";
    for (const wl::PageFace& face : wl::kGamePaneFaces) {
        // Uses the same 700 and 400 as the font rules in WriteLooks, so the weight listed for a
        // face matches the one the stylesheet asks for.
        out << "    { family: " << Quoted(face.face.page) << ", weight: \"" << (face.bold ? 700 : 400)
            << "\", file: " << Quoted(face.file) << " },\n";
    }
    out << "  ],\n"
        << "  repeat: { delay: " << kRepeatDelayMs << ", interval: " << kRepeatIntervalMs << " },\n"
        << "});\n";
    return out.str();
}

// The scope goes straight before the "#", so it must bring its own trailing space to select a
// descendant. Each length is a product with --px, which must therefore carry a unit: a left of 16
// with --px at 2px lands at 32px.
void WriteRules(std::ostream& out, std::span<const wl::Box> boxes, std::string_view scope = "") {
    for (const wl::Box& box : boxes) {
        out << scope << "#" << box.name << " {\n"
            << "  left: calc(" << box.x << " * var(--px));\n"
            << "  top: calc(" << box.y << " * var(--px));\n"
            << "  width: calc(" << box.width << " * var(--px));\n"
            << "  height: calc(" << box.height << " * var(--px));\n"
            << "}\n";
    }
}

std::string Hex(std::uint32_t rgb) {
    // Exactly enough for "#", six digits and the closing null. The mask drops any higher byte that
    // would need more room, and the padding keeps leading zeros: 0xff gives #0000ff.
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
    return text;
}

// A look's face, colours and box line; a point is 4/3 of a game pixel.
void WriteLooks(std::ostream& out) {
    for (const wl::Look& look : wl::kLooks) {
        // Sizes are rounded to whole game pixels: 9 points give 12, and 10 points give 13.33, so
        // 13. The 4.0 keeps the division from being done in integers.
        out << "#" << look.name << " {\n"
            << "  font: " << (look.bold ? 700 : 400) << " calc(" << std::lround(look.points * 4.0 / 3.0)
            << " * var(--px)) " << Quoted(look.face.page) << ", sans-serif;\n"
            << "  color: " << Hex(look.text) << ";\n"
            << "  background: " << Hex(look.background) << ";\n";
        // The line takes the text's colour and is one game pixel thick, so it scales with the
        // view.
        if (look.boxed) out << "  border: calc(1 * var(--px)) solid " << Hex(look.text) << ";\n";
        out << "}\n";
    }
}

std::string BoxesCss() {
    std::ostringstream out;
    out << "/* Written by the build from the core's window table: every box in game pixels, --px CSS pixels each. */\n"
        << "#FrmMain {\n  width: calc(" << wl::kFrmMainClient.width << " * var(--px));\n  height: calc("
        << wl::kFrmMainClient.height << " * var(--px));\n}\n"
        << "#FrmSplash {\n  width: calc(" << wl::kFrmSplashClient.width << " * var(--px));\n  height: calc("
        << wl::kFrmSplashClient.height << " * var(--px));\n}\n";
    WriteRules(out, wl::kFrmMainBoxes);
    WriteRules(out, wl::kFrmSplashBoxes);
    WriteLooks(out);
    // The :root and attribute parts make these selectors more specific than the plain #name rules,
    // so they win whatever the order. A box the phone table leaves out keeps its desktop place.
    // The space at the end is needed by WriteRules.
    constexpr std::string_view kPhone = ":root[data-arrangement=\"phone\"] ";
    out << kPhone << "#FrmMain {\n  width: calc(" << wl::kPhoneColumn.width << " * var(--px));\n  height: calc("
        << wl::kPhoneColumn.height << " * var(--px));\n}\n";
    WriteRules(out, wl::kPhoneBoxes, kPhone);
    // Each row becomes one quoted string of area names. The grid is fixed at three by three, so
    // there must be three rows of three cells.
    out << ".touch-arrows {\n  grid-template-areas:";
    for (const std::string_view row : wl::kTouchArrowRows) out << " " << Quoted(row);
    // The touch sizes are in plain px, so the pad doesn't grow or shrink with --px. The overall
    // size comes from the table and isn't worked out here: arrows 48 wide with a gap of 4 would
    // need 3 * 48 + 2 * 4 = 152.
    out << ";\n  grid-template-columns: repeat(3, " << wl::kTouchArrow.width << "px);\n"
        << "  grid-template-rows: repeat(3, " << wl::kTouchArrow.height << "px);\n"
        << "  gap: " << wl::kTouchGap << "px;\n"
        << "  width: " << wl::kTouchArrows.width << "px;\n  height: " << wl::kTouchArrows.height << "px;\n}\n"
        << ".touch-talk {\n  width: " << wl::kTouchTalk.width << "px;\n  height: " << wl::kTouchTalk.height
        << "px;\n}\n"
        << ".touch-enter {\n  width: " << wl::kTouchEnter.width << "px;\n  height: " << wl::kTouchEnter.height
        << "px;\n}\n";
    // The area serves as both class suffix and grid area, so it must match the name used in the
    // arrow rows for a button to land in its cell.
    for (const TouchButton& button : kTouchButtons) {
        out << ".touch-" << button.area << " {\n  grid-area: " << button.area << ";\n}\n";
    }
    return out.str();
}

std::string CaptionsJson() {
    std::ostringstream out;
    out << "{\n";
    // JSON allows no trailing comma, so the separator is written before each entry but the first.
    // Skipped looks leave the flag alone, and with no captions at all the result is still a valid
    // empty object.
    bool first = true;
    for (const wl::Look& look : wl::kLooks) {
        if (look.caption.empty()) continue;
        out << (first ? "" : ",\n") << "  " << Quoted(look.name) << ": " << Quoted(look.caption);
        first = false;
    }
    out << "\n}\n";
    return out.str();
}

// Repeats the square size and column count that LayoutJs gives the page, so both come from the
// same constants.
std::string LayoutCmake() {
    std::ostringstream out;
    out << "# Written by the build from the core's window table.\n"
        << "set(KODARASHI_SHEET_SIZE " << kSquarePixels << ")\n"
        << "set(KODARASHI_SHEET_COLUMNS " << wl::kSheetColumns << ")\n";
    return out.str();
}

bool Write(const char* path, const std::string& text) {
    // Binary mode keeps the line ends as "\n" on every platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing before the test flushes the buffer, so a disk that fills up at the last moment is
    // reported too. A file that never opened also fails the test below.
    file.close();
    if (file) return true;
    std::fprintf(stderr, "layout_files: cannot write %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: layout_files LAYOUT.js BOXES.css CAPTIONS.json LAYOUT.cmake\n");
        return 2;
    }
    // Stops at the first file that fails; those already written stay in place.
    const bool ok = Write(argv[1], LayoutJs()) && Write(argv[2], BoxesCss()) && Write(argv[3], CaptionsJson()) &&
                    Write(argv[4], LayoutCmake());
    return ok ? 0 : 1;
}

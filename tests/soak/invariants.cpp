// The soaks' checks, each naming the broken invariant and the values that broke it.
#include "invariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "island.h"
#include "play/new_game.h"
#include "world/map_rows.h"

namespace kodarashi::soak {

// Holds the game against a small model of its own. Invariants remembers in seen_ and log_ how
// things stood after the last event; Check works out from these and the new event what should have
// changed, compares, and then stores the new state. CheckStart must succeed once before the first
// Check, and Check must follow every single event, or the differences no longer match. The checks
// return the first fault as text, and the endings counted on the way feed the final expectation.
void ExpectEveryEnding(const Outcomes& seen, long events) {
    EXPECT_GT(seen.victories, 0);
    EXPECT_GT(seen.defeats, 0);
    EXPECT_GT(seen.newGames, 0);
    ::testing::Test::RecordProperty("events", std::to_string(events));
    ::testing::Test::RecordProperty("victories", std::to_string(seen.victories));
    ::testing::Test::RecordProperty("defeats", std::to_string(seen.defeats));
    ::testing::Test::RecordProperty("new_games", std::to_string(seen.newGames));
}

namespace {

// Rows count from 0 and columns from 1, as in CellAt. PlayerY and PlayerX are each one less, so
// the start is 5 and 5 there.
constexpr int kStartRow = 6;
constexpr int kStartColumn = 6;

// A whole number in plain decimal ("-1", "0", "57"), or nothing.
std::optional<int> WholeNumber(const std::string& text) {
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits = text.size() - i;
    // Four digits at most keep the sum below from overflowing. "007" fails as a padded number,
    // while "-0" needs its own test because its single digit passes the others.
    if (digits == 0 || digits > 4 || (digits > 1 && text[i] == '0') || text == "-0") return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

std::string Cell(int row, int column) {
    return "(row " + std::to_string(row) + ", column " + std::to_string(column) + ")";
}

}  // namespace

// Keeps references, so the game and the command list must outlive this object. The expected
// commands are built once from ProgramDir and later compared character for character, the capital
// in "Stop" included.
Invariants::Invariants(const Game& game, const std::vector<std::string>& commands) : game_(game), commands_(commands) {
    const std::string dir = game.ProgramDir + "\\";
    stopWorld_ = "Stop " + dir + "uyworld.mid";
    playVictory_ = "play " + dir + "lnbintro.mid";
    playDefeat_ = "play " + dir + "haruumi1.mid";
    storyLines_ = std::string(kStoryLine1) + "\r\n" + std::string(kStoryLine2) + "\r\n";
}

// Compares the map with MapRows, allowing a single difference: one 'N' in place of a '6'. It also
// records where that 'N' lies, which Check needs for its pickup rules. An 'N' already present in
// MapRows would not be counted, since only differing cells are.
std::string Invariants::CheckMap() {
    const GameState& s = game_.State;
    int scrolls = 0;
    for (std::size_t row = 0; row < s.Map.size(); ++row) {
        const std::string& text = s.Map[row];
        if (row >= MapRows.size()) {
            if (!text.empty()) return "map row " + std::to_string(row) + " is not empty";
            continue;
        }
        const std::string_view original = MapRows[row];
        if (text == original) continue;
        if (text.size() != original.size()) return "map row " + std::to_string(row) + " changed its length";
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == original[i]) continue;
            const int r = static_cast<int>(row);
            const int c = static_cast<int>(i) + 1;
            if (text[i] != 'N') return "map cell " + Cell(r, c) + " changed to '" + std::string(1, text[i]) + "'";
            if (original[i] != '6') return "the scroll lies on " + Cell(r, c) + ", which is not grass";
            ++scrolls;
            scrollRow_ = r;
            scrollColumn_ = c;
        }
    }
    // The scroll must stay on the map even while it is carried; HasScroll alone tells that it was
    // picked up.
    if (scrolls != 1) return std::to_string(scrolls) + " scrolls on the map";
    return {};
}

std::string Invariants::CheckNewGame() {
    const GameState& s = game_.State;
    const FrmMainControls& c = game_.Controls;
    if (s.PlayerY + 1 != kStartRow || s.PlayerX + 1 != kStartColumn)
        return "a new game starts at " + Cell(s.PlayerY + 1, s.PlayerX + 1);
    if (c.TxtText != storyLines_) return "a new game's log is not the two story lines: '" + c.TxtText + "'";
    if (c.LblTime != "100") return "a new game's countdown shows '" + c.LblTime + "'";
    if (s.HasScroll != 0 || c.LblEquip != "Equipment: Nothing") return "a new game starts with the scroll";
    if (!c.Timer1Enabled) return "a new game's countdown does not run";
    // A new game must send nothing, so seen_.commands has to hold the count from before the event
    // when this runs.
    if (commands_.size() != seen_.commands) return "a new game sent '" + commands_.back() + "'";
    return {};
}

std::string Invariants::CheckStart() {
    if (commands_ != std::vector<std::string>{"play " + game_.ProgramDir + "\\uyworld.mid"})
        return "the load did not send exactly the world theme's play command";
    // Set before CheckNewGame, which would otherwise take the load's own play command for one sent
    // by the new game.
    seen_.commands = commands_.size();
    if (std::string fault = CheckMap(); !fault.empty()) return fault;
    if (std::string fault = CheckNewGame(); !fault.empty()) return fault;
    // The values fill Seen by position, so they must follow the order of its fields.
    seen_ = Seen{kStartRow, kStartColumn, 100, 0, true, commands_.size(), false};
    log_ = game_.Controls.TxtText;
    return {};
}

std::string Invariants::Check(const Event& event) {
    const GameState& s = game_.State;
    const FrmMainControls& c = game_.Controls;
    ++events_;
    // Enter is held to start a new game at any moment, whether or not the countdown still runs.
    const bool newGame = !event.tick && event.key == 13;
    const int row = s.PlayerY + 1;
    const int column = s.PlayerX + 1;
    const std::string where = " at " + Cell(row, column);

    // Runs first because it refreshes the scroll's position and proves the map that the cell
    // lookups below rely on.
    if (std::string fault = CheckMap(); !fault.empty()) return fault;

    // The player: one step per walking key, never into a blocked cell.
    if (newGame) {
        // A new game is compared with fixed starting values instead of the last event's, so only
        // here may the player jump, the log shrink or the countdown go back up.
        if (std::string fault = CheckNewGame(); !fault.empty()) return fault;
        ++outcomes_.newGames;
        seen_ = Seen{kStartRow, kStartColumn, 100, 0, true, commands_.size(), false};
        log_ = c.TxtText;
        return {};
    }
    Seen now = seen_;
    int expectedRow = seen_.row;
    int expectedColumn = seen_.column;
    if (!event.tick) {
        const int dr = event.key == '8' ? -1 : event.key == '2' ? 1 : 0;
        const int dc = event.key == '4' ? -1 : event.key == '6' ? 1 : 0;
        // Steps are expected after an ending too, as the countdown plays no part here. Any other
        // key, or a blocked target, leaves the expected cell where it was.
        if ((dr != 0 || dc != 0) && Walkable(CellAt(s, seen_.row + dr, seen_.column + dc))) {
            expectedRow += dr;
            expectedColumn += dc;
        }
    }
    if (row != expectedRow || column != expectedColumn)
        return "the player went from " + Cell(seen_.row, seen_.column) + " to " + Cell(row, column) + ", not to " +
               Cell(expectedRow, expectedColumn);
    now.row = row;
    now.column = column;
    // Only the start cell, a forest, may hold the player before the first step.
    now.movedSinceNewGame = seen_.movedSinceNewGame || row != seen_.row || column != seen_.column;
    if (now.movedSinceNewGame) {
        // Within these limits the window's view, three cells to each side, spans rows 1 to 34 and
        // columns 2 to 45.
        if (row < 4 || row > 31 || column < 5 || column > 42) return "the player left the island" + where;
        if (!Walkable(CellAt(s, row, column))) return "the player stands on a blocked cell" + where;
    }

    // The scroll: picked up by stepping on it, kept until the next game.
    const bool onScroll = row == scrollRow_ && column == scrollColumn_;
    if (s.HasScroll != 0 && s.HasScroll != -1) return "HasScroll is " + std::to_string(s.HasScroll);
    if (onScroll && s.HasScroll != -1) return "standing on the scroll without picking it up" + where;
    if (seen_.hasScroll == -1 && s.HasScroll != -1) return "the scroll was lost" + where;
    // Counts only the change from 0 to -1, so crossing the scroll's cell again while carrying it
    // is not another pickup.
    if (seen_.hasScroll == 0 && s.HasScroll == -1) {
        if (!onScroll) return "the scroll was picked up away from it" + where;
        ++outcomes_.pickups;
    }
    if (c.LblEquip != (s.HasScroll == -1 ? "Equipment: Scroll" : "Equipment: Nothing"))
        return "the equipment shows '" + c.LblEquip + "' with HasScroll " + std::to_string(s.HasScroll);
    now.hasScroll = s.HasScroll;

    // The countdown: one less per tick, stopping at -1.
    const std::optional<int> caption = WholeNumber(c.LblTime);
    if (!caption || *caption < -1 || *caption > 100) return "the countdown shows '" + c.LblTime + "'";
    // A full countdown takes 101 ticks, from 100 down to -1. A tick at 0 is the defeat; one more
    // would give -2, which the range test above refuses.
    const int expectedCaption = event.tick ? seen_.caption - 1 : seen_.caption;
    if (*caption != expectedCaption)
        return "the countdown went from " + std::to_string(seen_.caption) + " to " + c.LblTime;
    const bool defeat = event.tick && *caption == -1;
    // Holds for any key but Enter pressed in the village with the scroll, not just the step that
    // arrives, so every further key there must play the victory tune again.
    const bool victory = !event.tick && CellAt(s, row, column) == 'U' && s.HasScroll == -1;
    // Once stopped, the countdown must stay stopped until the next Enter.
    const bool expectedRunning = seen_.countdownRunning && !defeat && !victory;
    if (c.Timer1Enabled != expectedRunning)
        return std::string("the countdown ") + (c.Timer1Enabled ? "runs" : "stopped") + " after " + Describe(event) +
               where + " with " + c.LblTime + " seconds left";
    now.caption = *caption;
    now.countdownRunning = c.Timer1Enabled;

    // The log: grows by whole CR LF lines, only when someone speaks.
    const std::string& log = c.TxtText;
    // Comes before the comparisons because they, and the substr below, need the log to be at least
    // as long as log_.
    if (log.size() < log_.size()) return "the log shrank from " + std::to_string(log_.size()) + " characters";
    if (log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0) return "the log does not end with CR LF";
    const std::size_t tail = std::min<std::size_t>(log_.size(), 256);
    const bool fullCheck = events_ % 4096 == 0;
    // The log keeps growing, so comparing it whole each time would slow a long run. Usually only
    // the last 256 known characters are compared: with 1000 known, from is 744. Every 4096th event
    // compares everything.
    const std::size_t from = fullCheck ? 0 : log_.size() - tail;
    if (log.compare(from, log_.size() - from, log_, from, log_.size() - from) != 0)
        return "the log's earlier text changed";
    const std::string_view added = std::string_view(log).substr(log_.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        const std::size_t at = log_.size() + i;
        // Looks at neighbours in the whole log, not just the added part, so a pair split across
        // the seam is judged correctly.
        if (added[i] == '\r' && (at + 1 >= log.size() || log[at + 1] != '\n')) return "a CR without LF in the log";
        if (added[i] == '\n' && (at == 0 || log[at - 1] != '\r')) return "an LF without CR in the log";
    }
    const bool talk = !event.tick && (event.key == 'T' || event.key == 't');
    const bool speaks = talk || defeat || (!event.tick && CellAt(s, row, column) == 'U');
    // Equal values are the fault either way: true and true means a speaker wrote nothing, false
    // and false means text came from nobody.
    if (speaks == added.empty())
        return std::string(speaks ? "nothing" : "something") + " was written to the log after " + Describe(event) +
               where + ": '" + std::string(added) + "'";
    if (talk) ++outcomes_.talks;
    log_.append(added);

    // The media commands: a Stop of the world theme, then the victory's or the defeat's tune.
    int victories = 0;
    int defeats = 0;
    // New commands are read in pairs. With 1 seen and 3 sent, index 1 must be the Stop and index 2
    // the tune.
    for (std::size_t i = seen_.commands; i < commands_.size(); i += 2) {
        if (commands_[i] != stopWorld_) return "an unexpected media command '" + commands_[i] + "'";
        if (i + 1 == commands_.size()) return "'" + stopWorld_ + "' with no tune after it";
        if (commands_[i + 1] == playVictory_) {
            ++victories;
        } else if (commands_[i + 1] == playDefeat_) {
            ++defeats;
        } else {
            return "'" + commands_[i + 1] + "' after '" + stopWorld_ + "'";
        }
    }
    // Allows one tune at most per event, and only the one that the event itself calls for.
    if (victories != (victory ? 1 : 0) || defeats != (defeat ? 1 : 0))
        return std::to_string(victories) + " victory and " + std::to_string(defeats) + " defeat tunes after " +
               Describe(event) + where + " with HasScroll " + std::to_string(s.HasScroll) + " and " + c.LblTime +
               " seconds left";
    outcomes_.victories += victories;
    outcomes_.defeats += defeats;
    now.commands = commands_.size();

    // Reached only when everything held. After a fault seen_ stays behind while log_ and some
    // counts may have moved on, so a run must end at its first fault.
    seen_ = now;
    return {};
}

}  // namespace kodarashi::soak

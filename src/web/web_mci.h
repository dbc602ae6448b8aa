// The web edition's media layer: the desktop's command texts and result codes, the page's synthesizer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/mci.h"
#include "sound/midi_file_check.h"

namespace kodarashi {

// What the page does with a checked command; its synthesizer plays and stops the tunes.
class TunePlayer {
public:
    virtual ~TunePlayer() = default;
    // key: the tune's resolved path, its identity; bytes: the whole, checked file.
    virtual void Play(const std::string& key, const std::vector<unsigned char>& bytes) = 0;
    // keys: every place the named tune may be.
    virtual void Stop(const std::vector<std::string>& keys) = 0;
};

// The same parsing and result codes as the desktop's FluidMci (sound/command_text.h,
// sound/midi_file_check.h): the tunes are read through `read` (the page's TuneShelf, where it put
// the ones the site has; by default the file system), so a missing or broken tune is answered at
// once, as on the desktop.
//  - "stop": 0 as long as the text parses, whether or not the tune sounds.
//  - "play": 0 once the file is found and well formed (the page then plays it, or holds it back
//    until the player's first gesture lets a browser make sound); 2 for no file, 3 for a broken
//    one; 4 for everything once the page has said it cannot make sound (no soundfont, no audio).
class WebMci final : public Mci {
public:
    using TuneReader = std::function<TuneFile(const std::string& path)>;
    WebMci(TunePlayer& player, std::string currentDir, std::string programDir, TuneReader read = {});

    std::uint32_t SendString(std::string_view command) override;
    // The page found no soundfont or no audio output: silent from now on, as on the desktop.
    void SetNoSound() { noSound_ = true; }
    bool NoSound() const { return noSound_; }

private:
    TunePlayer& player_;
    std::string currentDir_;
    std::string programDir_;
    TuneReader read_;
    bool noSound_ = false;
};

}  // namespace kodarashi

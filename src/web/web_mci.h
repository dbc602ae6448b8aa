// The web edition's media layer: the desktop's command texts and result codes, the page's synthesizer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/mci.h"
#include "sound/media_router.h"

namespace kodarashi {

// The desktop's router (sound/media_router.h) in front of the page's player: the tunes are read
// through `read` (the page's TuneShelf, where it put the ones the site has; by default the file
// system), so a missing or broken tune is answered at once, as on the desktop.
//  - "stop": 0 as long as the text parses, whether or not the tune sounds.
//  - "play": 0 once the file is found and well formed (the page then plays it, or holds it back
//    until the player's first gesture lets a browser make sound); 2 for no file, 3 for a broken
//    one; 4 for everything once the page has said it cannot make sound (no soundfont, no audio).
class WebMci final : public Mci {
public:
    using TuneReader = MediaRouter::TuneReader;
    WebMci(TunePlayer& player, std::string currentDir, std::string programDir, TuneReader read = {});

    std::uint32_t SendString(std::string_view command) override { return router_.SendString(command); }
    // The page found no soundfont or no audio output: silent from now on, as on the desktop.
    void SetNoSound() { router_.UsePlayer(silent_); }

private:
    SilentPlayer silent_;
    MediaRouter router_;
};

}  // namespace kodarashi

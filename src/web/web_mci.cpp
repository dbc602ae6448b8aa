// The web edition's media layer: the shared router, the page's folders.
#include "web/web_mci.h"

#include <utility>

namespace kodarashi {

WebMci::WebMci(TunePlayer& player, std::string currentDir, std::string programDir, TuneReader read)
    : router_(player, std::move(programDir), std::move(read), [dir = std::move(currentDir)] { return dir; }) {}

}  // namespace kodarashi

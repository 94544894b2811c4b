#include "AuthoredMovies.h"

#include "CreateConvoyMovie.h"
#include "ExpeditionMovie.h"
#include "OrganizeShipsMovie.h"
#include "KontorMovie.h"
#include "ConvoiListMovie.h"
#include "TradeMovie.h"

#include <string>
#include <utility>

namespace {

struct Authored {
    const char* name;
    std::string (*write)();
};

// One authored movie a line.
constexpr Authored kAuthored[] = {
    {"GuiTrade", &tradeMovie},
    {"GuiExpedition", &expeditionMovie},
    {"GuiCreateConvoy", &createConvoyMovie},
    {"GuiOrganizeShips", &organizeShipsMovie},
    {"GuiKontor", &kontorMovie},
    {"GuiConvoiList", &convoiListMovie},
};

} // namespace

std::string authoredMovie(const std::string& name)
{
    for (const Authored& movie : kAuthored) {
        if (name == movie.name) {
            return movie.write();
        }
    }
    return {};
}

#pragma once
// The sound event paths the code names itself, besides those of "/ini/sound.ini": the music
// states' tracks, the town's and the battles' sounds, the GUI's sounds and signals and one
// speech event. Names ending in "One" are one-shot sounds, names ending in "Loop" loop until
// stopped.
#include <array>

namespace Client::SoundEventPaths {

inline constexpr std::array kMusic = {
    "vl/sea/music/passive_jingles",  "vl/sea/music/theme",   "vl/town/music/passive_jingles",
    "vl/town/music/theme",           "vl/town/music/region", "vl/town/music/battle",
};

inline constexpr std::array kTown = {
    "vl/town/atmo/pray",
    "vl/town/buildings/build",
    "vl/town/buildings/takeDown",
    "vl/town/buildings/kircheRand",
    // The interior loops, started when a building's screen opens.
    "vl/town/buildings/cartDepotInsideLoop",
    "vl/town/buildings/churchInsideLoop",
    "vl/town/buildings/guildInsideLoop",
    "vl/town/buildings/officeInsideLoop",
    "vl/town/buildings/pubInsideLoop",
    "vl/town/buildings/shipyardInsideLoop",
    "vl/town/buildings/townhallInsideLoop",
    "vl/town/buildings/universityInsideLoop",
};

inline constexpr std::array kBattle = {
    "vl/battle/atmo/chainshot_cannon",      "vl/battle/atmo/cheerOne",
    "vl/battle/atmo/debrisHitWater",        "vl/battle/atmo/destroyBatteringRamOne",
    "vl/battle/atmo/destroyGateOne",        "vl/battle/atmo/dieOne",
    "vl/battle/atmo/fireLoop",              "vl/battle/atmo/fireOne",
    "vl/battle/atmo/hitArrowOne",           "vl/battle/atmo/hitCannonOne",
    "vl/battle/atmo/hitMusketOne",          "vl/battle/atmo/hitOne",
    "vl/battle/atmo/leadshot_cannon",       "vl/battle/atmo/moveBatteringRamLoop",
    "vl/battle/atmo/musketOne",             "vl/battle/atmo/negative_cannon",
    "vl/battle/atmo/openGateLoop",          "vl/battle/atmo/shotArrowOne",
    "vl/battle/atmo/shotBatteringRamLoop",  "vl/battle/atmo/shotBoltOne",
    "vl/battle/atmo/shotOne",               "vl/battle/atmo/sinkingShipOne",
    "vl/battle/atmo/swordOne",              "vl/battle/atmo/torch_cannon",
};

inline constexpr std::array kGui = {
    "vl/gui/menu/bell",
    "vl/gui/menu/buttonPress",
    "vl/gui/menu/hover",
    "vl/gui/menu/slider",
    "vl/gui/parchment/open",
    "vl/gui/parchment/close",
    "vl/gui/popup/open",
    "vl/gui/popup/seabattleOpen",
    "vl/gui/window/open",
    "vl/gui/signal/autoconvoyattacked",
    "vl/gui/signal/buntekuh",
    "vl/gui/signal/convoyTownEnter",
    "vl/gui/signal/manualrepair",
    "vl/gui/signal/moneyAdd",
    "vl/gui/signal/moneySub",
    "vl/gui/signal/negative",
    "vl/gui/signal/scenarioWin",
    "vl/gui/signal/selectedConvoyTownEnter",
};

inline constexpr std::array kSpeech = {"vl/video/voices/events/37"};

} // namespace Client::SoundEventPaths

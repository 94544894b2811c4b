// "/ini/animation.ini": the townsfolk who work at a building, per building type and variant:
// who (a worker with or without tool, a carrier, or an ordinary townsman), the figure's asset,
// its animation, its palette value and the region it is seen in (-1: every region).
#include "Files.h"
#include "IniText.h"

#include <string>
#include <vector>

namespace Worldgen {

namespace {

// One figure at a building. The table fills the fields by position and animationIni writes them in
// the same order, so a new or moved field means changing the rows and the format string together.
struct Worker {
    const char* kind;
    const char* asset;
    const char* animation;
    int palette;
    // Passed on unchanged, so -1 reaches the file as the mark for every region. Two fishers
    // mending nets are tied to regions 2 and 5, the grape picker to region 6.
    int region;
};

struct Building {
    const char* key;
    // The outer index becomes the variant number in the section name, the inner one the Anim
    // number. Both come from position alone, so inserting in the middle renumbers what follows.
    std::vector<std::vector<Worker>> variants;
};

// The table is built on the first call and then kept until the program ends, so the returned
// reference stays valid between calls.
const std::vector<Building>& buildings()
{
    // Inside a row the braces nest as list of variants, variant, worker. BLD_PROD_WOOD has two
    // variants: the first holds two workers, the second a single one with the saw.
    static const std::vector<Building> kBuildings = {
        {"BLD_PROD_WOOD",
         {{{"WORKER_TOOL", "char_woodcutter", "chop", 0, -1}, {"WORKER_CARRY", "char_carrier", "carry_logs", 0, -1}},
          {{"WORKER_TOOL", "char_woodcutter", "saw", 1, -1}}}},
        {"BLD_PROD_BRICKS",
         {{{"WORKER_TOOL", "char_brickmaker", "mould", 0, -1},
           {"WORKER_CARRY", "char_carrier", "carry_bricks", 0, -1}}}},
        {"BLD_PROD_GRAIN",
         {{{"WORKER_TOOL", "char_farmer", "scythe", 0, -1}, {"WORKER_NO_TOOL", "char_farmer", "bind_sheaves", 1, -1}}}},
        {"BLD_PROD_HEMP", {{{"WORKER_TOOL", "char_farmer", "hackle", 2, -1}}}},
        {"BLD_PROD_WOOL", {{{"WORKER_TOOL", "char_shepherd", "shear", 0, -1}}}},
        {"BLD_PROD_ORE",
         {{{"WORKER_TOOL", "char_miner", "pick", 0, -1}, {"WORKER_CARRY", "char_carrier", "carry_ore", 0, -1}}}},
        {"BLD_PROD_HONEY", {{{"WORKER_NO_TOOL", "char_beekeeper", "tend_hives", 0, -1}}}},
        {"BLD_PROD_SALT", {{{"WORKER_TOOL", "char_saltboiler", "stir_pan", 0, -1}}}},
        {"BLD_PROD_METAL", {{{"WORKER_TOOL", "char_smith", "hammer", 0, -1}}}},
        {"BLD_PROD_MEAD", {{{"WORKER_NO_TOOL", "char_brewer", "stir_vat", 0, -1}}}},
        {"BLD_PROD_CLOTH", {{{"WORKER_NO_TOOL", "char_weaver", "weave", 0, -1}}}},
        {"BLD_PROD_ALE",
         {{{"WORKER_NO_TOOL", "char_brewer", "stir_vat", 1, -1},
           {"WORKER_CARRY", "char_carrier", "roll_barrel", 0, -1}}}},
        {"BLD_PROD_STOCKFISH",
         {{{"WORKER_TOOL", "char_fisher", "hang_fish", 0, -1}},
          {{"WORKER_TOOL", "char_fisher", "mend_net", 0, 2}, {"WORKER_TOOL", "char_fisher", "mend_net", 1, 5}}}},
        {"BLD_PROD_CLOTHES", {{{"WORKER_NO_TOOL", "char_tailor", "sew", 0, -1}}}},
        {"BLD_PROD_CHEESE", {{{"WORKER_NO_TOOL", "char_dairymaid", "churn", 0, -1}}}},
        {"BLD_PROD_PITCH", {{{"WORKER_TOOL", "char_pitchburner", "stoke", 0, -1}}}},
        {"BLD_PROD_PELTS", {{{"WORKER_TOOL", "char_trapper", "scrape_hide", 0, -1}}}},
        {"BLD_PROD_MEAT", {{{"WORKER_TOOL", "char_butcher", "cleave", 0, -1}}}},
        {"BLD_PROD_WINE", {{{"WORKER_NO_TOOL", "char_vintner", "pick_grapes", 0, 6}}}},
        {"BLD_TOWN_MARKETSTAND", {{{"DEFAULT_CHAR", "char_burgher_0", "haggle", 0, -1}}}},
        {"BLD_TOWN_CRANE", {{{"WORKER_CARRY", "char_carrier", "tread_wheel", 0, -1}}}},
        {"BLD_TOWN_SHIPYARD",
         {{{"WORKER_TOOL", "char_shipwright", "hammer", 0, -1}, {"WORKER_TOOL", "char_shipwright", "saw", 1, -1}}}},
        {"BLD_TOWN_TAVERN", {{{"DEFAULT_CHAR", "char_poor_man_0", "drink", 0, -1}}}},
        {"BLD_TOWN_BUILDER", {{{"WORKER_CARRY", "char_carrier", "carry_beam", 0, -1}}}},
    };
    return kBuildings;
}

} // namespace

std::string animationIni()
{
    IniText ini;
    ini.comment("Workers at buildings, written by scripts/worldgen.");
    ini.comment("Anim = kind, asset, animation, palette value, region (-1: every region).");
    for (const Building& building : buildings()) {
        for (std::size_t variant = 0; variant < building.variants.size(); ++variant) {
            // Opened before its keys, so that they fall under it. BLD_PROD_STOCKFISH yields
            // BLD_PROD_STOCKFISH_0 and BLD_PROD_STOCKFISH_1.
            ini.section(format("%s_%zu", building.key, variant));
            const std::vector<Worker>& workers = building.variants[variant];
            for (std::size_t i = 0; i < workers.size(); ++i) {
                const Worker& worker = workers[i];
                // Numbering starts again at Anim0 in each section. The second net mender in
                // BLD_PROD_STOCKFISH_1 becomes Anim1 with the value "WORKER_TOOL, char_fisher,
                // mend_net, 1, 5".
                ini.key(format("Anim%zu", i), format("%s, %s, %s, %d, %d", worker.kind, worker.asset, worker.animation,
                                                     worker.palette, worker.region));
            }
        }
    }
    return ini.text();
}

} // namespace Worldgen

#pragma once
// The icon list (data/ui/icons/icons.txt): one line per icon,
//   <group>/<id> = <set name> <#RRGGBB> [rotate <degrees>]
// where the set name is an icon of the icon set or one of the generator's own marks (":slot",
// ":plus", ":minus"), the colour fills it and the rotation (clockwise, a multiple of 90) turns
// it. Text after ';' or '#' (other than the colour's '#') is a comment; blank lines are skipped.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace IconGen {

struct IconEntry {
    std::string group;  // "goods"
    std::string id;     // "holz"
    std::string source; // "wood-pile" or ":slot"
    std::uint32_t colour = 0; // 0xRRGGBB
    int rotation = 0;   // 0, 90, 180 or 270
    int line = 0;       // where the list names it
};

struct ListError {
    int line = 0;
    std::string message;
};

struct IconListResult {
    std::vector<IconEntry> entries;
    std::optional<ListError> error;
};

// Reads the list; the first bad line (or an icon named twice) ends the reading with its error.
IconListResult readIconList(std::istream& in);

} // namespace IconGen

#pragma once
// Pictures and authored captions of the fleet and sea-battle movies. An icon clip holds one image
// ("pic") of the icon set (ui/icons/<group>/<id>.png); its frames each name the icon they show,
// so going to a frame label changes the picture. A caption is a text that names its string-table
// entry ("<$ID_...>"), translated when the view is made.
#include <initializer_list>
#include <string>
#include <utility>

namespace IconArt {

// The file of an icon of the set, by "<group>/<id>".
inline std::string file(const std::string& icon) { return "ui/icons/" + icon + ".png"; }

// The picture of an icon clip, placed in the clip's box.
inline std::string image(const std::string& icon, int x, int y, int width, int height)
{
    return "<image name=\"pic\" src=\"" + file(icon) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\"/>";
}

// A frame label and the icon it shows; no icon: the frame shows no picture.
using Frame = std::pair<const char*, const char*>;

// Stop frames, each showing its icon in "pic".
inline std::string frames(std::initializer_list<Frame> list)
{
    std::string text;
    for (const auto& [label, icon] : list) {
        text += std::string("<frame label=\"") + label + "\" stop=\"1\">";
        text += icon == nullptr ? std::string("<set target=\"pic\" visible=\"0\"/>")
                                : "<set target=\"pic\" src=\"" + file(icon) + "\"/>";
        text += "</frame>";
    }
    return text;
}

// The goods' frame labels, good 0 to 19, then the empty cell.
inline constexpr const char* kGoods[] = {"holz",  "ziegel", "getreide", "hanf",    "wolle", "metalle", "honig",
                                         "salz",  "mwaren", "met",      "tuch",    "bier",  "fisch",   "kleidung",
                                         "kaese", "pech",   "felle",    "fleisch", "wein",  "gewuerze", "leer"};

// One stop frame per good (and the empty cell), each showing that good's icon.
inline std::string goodsFrames()
{
    std::string text;
    for (const char* good : kGoods) {
        text += std::string("<frame label=\"") + good + "\" stop=\"1\"><set target=\"pic\" src=\"" +
                file(std::string("goods/") + good) + "\"/></frame>";
    }
    return text;
}

// The ship types' frame labels and their icons, smallest first; the cart last.
inline constexpr Frame kShipTypes[] = {{"schnigge", "ships/ship0"},   {"kraier", "ships/ship1"},
                                       {"kogge", "ships/ship2"},      {"holk", "ships/ship3"},
                                       {"hansekogge", "ships/ship4"}, {"flusskogge", "ships/ship1"},
                                       {"kraveel", "ships/ship3"},    {"karren", "ships/cart"}};

inline std::string shipTypeFrames()
{
    std::string text;
    for (const auto& [label, icon] : kShipTypes) {
        text += std::string("<frame label=\"") + label + "\" stop=\"1\"><set target=\"pic\" src=\"" + file(icon) +
                "\"/></frame>";
    }
    return text;
}

// A text element showing the string-table entry `id`, for a caption the screens never write.
inline std::string captionText(int width, int height, int size, const std::string& colour, const std::string& id,
                               const char* align = "center")
{
    return "<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" size=\"" + std::to_string(size) + "\" color=\"" + colour + "\" align=\"" + align +
           "\" verticalAlign=\"center\" text=\"&lt;$" + id + "&gt;\"/>";
}

} // namespace IconArt

#pragma once
// Pictures and authored captions of the fleet and sea-battle movies. An icon clip holds one image
// ("pic") of the icon set (ui/icons/<group>/<id>.png); its frames each name the icon they show,
// so going to a frame label changes the picture. A caption is a text that names its string-table
// entry ("<$ID_...>"), translated when the view is made.
#include "MovieIcons.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace IconArt {

using MovieIcons::goodsFrames;
using MovieIcons::image;

// A frame label and the icon it shows; no icon: the frame shows no picture.
using Frame = std::pair<const char*, const char*>;

// Stop frames, each showing its icon in "pic".
inline std::string frames(std::initializer_list<Frame> list)
{
    std::string text;
    for (const auto& [label, icon] : list) {
        text += MovieIcons::iconFrame(label, icon == nullptr ? "" : icon);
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
        text += MovieIcons::iconFrame(label, icon);
    }
    return text;
}

// A text element showing the string-table entry `id`, for a caption the screens never write.
inline std::string captionText(int width, int height, int size, const std::string& colour, const std::string& id,
                               const char* align = "center")
{
    return MovieIcons::caption("textfeld", id, 0, 0, width, height, size, colour, align);
}

} // namespace IconArt

#pragma once
// The pictures of the icon set in the authored movies: an icon is an image of
// "ui/icons/<group>/<id>.png" ("goods/holz"), and a clip that shows one of several icons has a
// stop frame per icon, each setting its image's source.
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

namespace MovieIcons {

// The goods' frame labels, good 0 first, and the empty cell's last; each is also the name of the
// good's icon in the group "goods".
inline constexpr std::initializer_list<const char*> kGoodLabels = {
    "holz",  "ziegel", "getreide", "hanf",  "wolle", "metalle", "honig",   "salz", "mwaren", "met",      "tuch",
    "bier",  "fisch",  "kleidung", "kaese", "pech",  "felle",   "fleisch", "wein", "gewuerze", "leer"};

inline std::string iconSource(const std::string& icon) { return "ui/icons/" + icon + ".png"; }

// An image of the icon, "pic" unless named.
inline std::string image(const std::string& icon, int x, int y, int width, int height,
                         const std::string& name = "pic")
{
    return "<image name=\"" + name + "\" src=\"" + iconSource(icon) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\"/>";
}

// A stop frame that shows the icon in the image below the clip ("pic"); no icon: no picture.
inline std::string iconFrame(const std::string& label, const std::string& icon, const std::string& target = "pic")
{
    return "<frame label=\"" + label + "\" stop=\"1\"><set target=\"" + target + "\" " +
           (icon.empty() ? std::string("visible=\"0\"") : "src=\"" + iconSource(icon) + "\"") + "/></frame>";
}

// Stop frames, each labelled and showing its icon in the image below the clip ("pic").
inline std::string iconFrames(std::initializer_list<std::pair<const char*, std::string>> frames,
                              const std::string& target = "pic")
{
    std::string text;
    for (const auto& [label, icon] : frames) {
        text += iconFrame(label, icon, target);
    }
    return text;
}

// One stop frame per label, each showing the icon "<group>/<label>".
inline std::string groupFrames(const std::string& group, const char* const* labels, int count,
                               const std::string& target = "pic")
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += iconFrame(labels[i], group + "/" + labels[i], target);
    }
    return text;
}

// The goods' frames: each good's label showing the good's icon.
inline std::string goodsFrames(const std::string& target = "pic")
{
    return groupFrames("goods", std::data(kGoodLabels), static_cast<int>(kGoodLabels.size()), target);
}

// A text field showing a text of the string tables ("ID_GUI_..."), for the captions the screens
// leave as the movie has them.
inline std::string caption(const std::string& name, const std::string& textId, int x, int y, int width, int height,
                           int size, const std::string& colour, const std::string& align = "center")
{
    return "<text name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" size=\"" + std::to_string(size) +
           "\" align=\"" + align + "\" verticalAlign=\"center\" color=\"" + colour + "\" text=\"&lt;$" + textId +
           "&gt;\"/>";
}

// A stock marker of 40 x 40: four rising bars, of which its frames "null" to "vier" show none to
// all four.
template <class Writer>
void stockGauge(Writer& w, const std::string& name, int x, int y)
{
    w.open(name, x, y, 40, 40, "color=\"#C8B088\" border=\"#8A7A5A\"");
    std::string frames;
    const char* labels[] = {"null", "eins", "zwei", "drei", "vier"};
    for (int shown = 0; shown < 5; ++shown) {
        frames += std::string("<frame label=\"") + labels[shown] + "\" stop=\"1\">";
        for (int bar = 1; bar <= shown; ++bar) {
            frames += "<set target=\"bar_" + std::to_string(bar) + "\" visible=\"1\"/>";
        }
        frames += "</frame>";
    }
    w.line(frames);
    for (int bar = 1; bar <= 4; ++bar) {
        const int height = 7 * bar;
        w.box("bar_" + std::to_string(bar), 4 + (bar - 1) * 8, 35 - height, 6, height,
              "color=\"#3E6A2A\" visible=\"0\"");
    }
    w.close();
}

} // namespace MovieIcons

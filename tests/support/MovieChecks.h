#pragma once
// The screens' checks over their bundled movies: the movie's text, and a screen bound to a movie
// of a given text (the bundled one, or one with a required clip taken out), whose init answers
// whether every path it binds exists; and the layout of a screen's bound clips, on the stage as
// authored and on screen where the runtime places and scales them for a display.
#include "client/Ui/UiProxySet.h"
#include "core/RefPtr.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ScreenTest {

// The bytes of data/ui/<file> ("GuiTrade.swf").
inline std::string bundledMovie(const std::string& file)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new screen of the class at the path, made by the screens' registry from the services as the
// player's factory makes it (a class the registry does not hold is made from its path alone).
template <class Screen>
Core::RefPtr<Screen> makeScreen(const char* path, const NGFxGUI::ScreenServices& services)
{
    if (NGFxGUI::GuiElement* made = NGFxGUI::createScreen(Screen::kTypeName, path, services)) {
        return Core::RefPtr<Screen>::adopt(static_cast<Screen*>(made));
    }
    if constexpr (std::is_constructible_v<Screen, const char*>) {
        return Core::makeRef<Screen>(path);
    } else {
        ADD_FAILURE() << "the registry makes no " << Screen::kTypeName;
        return {};
    }
}

// A screen of the class at the path, made over the proxies, in a movie read from the text on a
// player of its own; what its init answers.
template <class Screen>
bool initOver(const std::string& text, const char* path, Client::UiProxySet* owner)
{
    auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, owner, player.get());
    movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
    EXPECT_TRUE(result.movie) << result.error;
    if (!result.movie || owner == nullptr) {
        return false;
    }
    movie->attachView(std::make_unique<movie::MovieView>(result.movie));
    Core::RefPtr<Screen> screen = makeScreen<Screen>(path, NGFxGUI::ScreenServices{*owner, nullptr});
    if (!screen) {
        return false;
    }
    movie->addElement(screen.get(), screen->key());
    return screen->init();
}

// The text with the first (or the last) occurrence of the token, a clip's `name="…"`, renamed
// `name="missing"`; empty when the text lacks the token.
inline std::string withoutClip(const std::string& text, std::string_view token, bool last = false)
{
    const std::size_t at = last ? text.rfind(token) : text.find(token);
    if (at == std::string::npos) {
        return {};
    }
    std::string broken = text;
    broken.replace(at, token.size(), "name=\"missing\"");
    return broken;
}

// Each clip of the tokens taken out of the text in turn: the init answers false every time.
template <class Init>
void expectEachClipRequired(const std::string& text, std::initializer_list<const char*> tokens, Init init,
                            bool last = false)
{
    for (const char* token : tokens) {
        const std::string broken = withoutClip(text, token, last);
        if (broken.empty()) {
            ADD_FAILURE() << "the movie has no " << token;
            continue;
        }
        EXPECT_FALSE(init(broken)) << token;
    }
}

// A clip's box on the stage: its position summed over its parents, and its size.
struct StageBox {
    std::string path;
    double x, y, w, h;
};

inline StageBox stageBox(const movie::MovieView& view, const std::string& path)
{
    double x = 0;
    double y = 0;
    std::size_t start = 0;
    while (start != std::string::npos) {
        const std::size_t dot = path.find('.', start);
        const std::string prefix = path.substr(0, dot);
        if (prefix != "_level0") {
            x += view.getVariable((prefix + "._x").c_str()).toNumber();
            y += view.getVariable((prefix + "._y").c_str()).toNumber();
        }
        start = dot == std::string::npos ? dot : dot + 1;
    }
    return StageBox{path, x, y, view.getVariable((path + "._width").c_str()).toNumber(),
                    view.getVariable((path + "._height").c_str()).toNumber()};
}

// Each box has a width and lies on the 1920 x 1200 stage.
inline void expectOnStage(std::span<const StageBox> boxes)
{
    for (const StageBox& b : boxes) {
        EXPECT_GT(b.w, 0.0) << b.path;
        EXPECT_GE(b.x, 0.0) << b.path;
        EXPECT_GE(b.y, 0.0) << b.path;
        EXPECT_LE(b.x + b.w, 1920.0) << b.path;
        EXPECT_LE(b.y + b.h, 1200.0) << b.path;
    }
}

// No two of the boxes overlap (touching edges do not count).
inline void expectApart(std::span<const StageBox> boxes)
{
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const StageBox& a = boxes[i];
            const StageBox& b = boxes[j];
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << a.path << " and " << b.path;
        }
    }
}


// --- The layout of a screen's bound clips ---

// A display the GUI is drawn on, in pixels.
struct DisplaySize {
    std::int32_t width = NGFxGUI::CGFxPlayer::kViewportWidth;
    std::int32_t height = NGFxGUI::CGFxPlayer::kViewportHeight;
    friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};

// The stage the movies are authored on.
inline constexpr DisplaySize kStage{NGFxGUI::CGFxPlayer::kViewportWidth, NGFxGUI::CGFxPlayer::kViewportHeight};

// Common displays, widest first: the GUI is scaled down for each one that is smaller than the
// reference size in either direction.
inline constexpr DisplaySize kCommonDisplays[] = {{1920, 1200}, {1920, 1080}, {1680, 1050}, {1600, 900}, {1440, 900},
                                                  {1366, 768},  {1280, 1024}, {1280, 800},  {1280, 720}};

// One panel of a screen's bound clips, by their paths below the screen's clip with the panel's
// part in front ("dialog." + "bg.button_exit"). The clips of `apart` must not overlap one
// another; those of `others` (text fields, lists, clips drawn over others) only lie on the stage
// and on screen. With a frame (a clip below the screen's clip, "dialog"), every clip of the panel
// lies inside the frame's box too. A panel the screen places only while it is shown (the HUD's
// sliding scrolls, parked off screen while hidden) is checked on screen only where it is shown.
struct LayoutPanel {
    std::string under;
    std::vector<std::string> apart;
    std::vector<std::string> others = {};
    std::string frame = {};
    bool parkedWhileHidden = false;
};

// The common displays but the given ones: the unmet displays of a movie that fits only those.
inline std::vector<DisplaySize> commonDisplaysBut(std::initializer_list<DisplaySize> met)
{
    std::vector<DisplaySize> unmet;
    std::copy_if(std::begin(kCommonDisplays), std::end(kCommonDisplays), std::back_inserter(unmet),
                 [met](const DisplaySize& display) { return std::find(met.begin(), met.end(), display) == met.end(); });
    return unmet;
}

// Makes the screen whose layout is checked, as the player's factory makes it.
using ScreenMaker = Core::RefPtr<NGFxGUI::GuiElement> (*)(const char* path, const NGFxGUI::ScreenServices& services);

template <class Screen>
Core::RefPtr<NGFxGUI::GuiElement> screenOf(const char* path, const NGFxGUI::ScreenServices& services)
{
    return Core::RefPtr<NGFxGUI::GuiElement>(makeScreen<Screen>(path, services).get());
}

// What a screen test says of its movie's layout: the movie of data/ui, the screen's clip and
// class, its bound clips by panel, and the common displays its movie does not fit today (left
// out of the check; each must still show a finding, so that one that fits is checked again).
struct MovieLayout {
    std::string file;
    std::string path;
    ScreenMaker screen;
    std::vector<LayoutPanel> panels;
    std::vector<DisplaySize> unmet = {};
};

// A clip's box in the display's pixels: its origin and size through every scale above it,
// _level0's included (the GUI's scale for the display).
inline std::optional<StageBox> displayBox(const movie::MovieView& view, const std::string& path)
{
    const std::shared_ptr<movie::DisplayNode> node = view.findNode(path);
    if (!node) {
        return std::nullopt;
    }
    const movie::DisplayNode& root = view.root();
    const double rootX = root.xscale / 100.0;
    const double rootY = root.yscale / 100.0;
    const double x = root.x + rootX * node->originX();
    const double y = root.y + rootY * node->originY();
    const double w = rootX * node->scaleX() * node->width;
    const double h = rootY * node->scaleY() * node->height;
    return StageBox{path, std::min(x, x + w), std::min(y, y + h), std::fabs(w), std::fabs(h)};
}

enum class LayoutProblem {
    Unreadable, // the movie cannot be read
    Unbound,    // the screen does not bind the movie
    Missing,    // the movie has no such clip
    NoSize,     // the clip has no width or no height
    Outside,    // the clip reaches past an edge of the stage or the display
    OutsideFrame,
    Overlap,
};

struct LayoutFinding {
    LayoutProblem problem;
    std::string clip;
    std::string other = {};   // the clip it overlaps, or the frame it leaves
    DisplaySize display = {}; // the stage for the movie as authored, else the display it is placed for
    bool placed = false;      // placed by the screen for the display rather than as authored
    std::string edge = {};    // the edge it reaches farthest past ("right")
    double beyond = 0.0;      // how far, in the display's pixels
};

inline std::string describe(const LayoutFinding& f)
{
    const auto where = [&f] {
        return (f.placed ? " at " : " on the stage ") + std::to_string(f.display.width) + " x " +
               std::to_string(f.display.height);
    };
    switch (f.problem) {
    case LayoutProblem::Unreadable:
        return f.clip + ": the movie cannot be read: " + f.other;
    case LayoutProblem::Unbound:
        return f.clip + ": the screen does not bind the movie" + where();
    case LayoutProblem::Missing:
        return f.clip + ": the movie has no such clip";
    case LayoutProblem::NoSize:
        return f.clip + ": has no size";
    case LayoutProblem::Outside:
        return f.clip + ": reaches " + std::to_string(static_cast<int>(std::ceil(f.beyond))) + " px past the " +
               f.edge + " edge" + where();
    case LayoutProblem::OutsideFrame:
        return f.clip + ": leaves " + f.other + where();
    case LayoutProblem::Overlap:
        return f.clip + " and " + f.other + ": overlap" + where();
    }
    return f.clip;
}

namespace detail {

constexpr double kSlack = 1e-6; // the scaled boxes are sums of products, not exact

// How far the box reaches past the area's edges (nothing when it lies inside), the worst edge.
inline std::optional<std::pair<std::string, double>> beyondEdges(const StageBox& b, double left, double top,
                                                                 double right, double bottom)
{
    const std::pair<const char*, double> edges[] = {
        {"left", left - b.x}, {"top", top - b.y}, {"right", b.x + b.w - right}, {"bottom", b.y + b.h - bottom}};
    const auto worst = std::max_element(edges, std::end(edges), [](const auto& a, const auto& c) { return a.second < c.second; });
    if (worst->second <= kSlack) {
        return std::nullopt;
    }
    return std::pair<std::string, double>(worst->first, worst->second);
}

inline bool overlap(const StageBox& a, const StageBox& b)
{
    return !(a.x + a.w <= b.x + kSlack || b.x + b.w <= a.x + kSlack || a.y + a.h <= b.y + kSlack ||
             b.y + b.h <= a.y + kSlack);
}

inline std::string clipPath(const MovieLayout& layout, const LayoutPanel& panel, const std::string& clip)
{
    return layout.path + "." + panel.under + clip;
}

// Whether the clip and every clip above it are shown.
inline bool shown(const movie::MovieView& view, const std::string& path)
{
    std::shared_ptr<movie::DisplayNode> node = view.findNode(path);
    for (const movie::DisplayNode* at = node.get(); at != nullptr; at = at->parent()) {
        if (!at->visible) {
            return false;
        }
    }
    return true;
}

// The boxes of a panel's clips in the view (the missing ones left out, and the hidden ones of a
// panel parked while hidden when placed), `apart` first; how many of them are of `apart`.
inline std::pair<std::vector<StageBox>, std::size_t> panelBoxes(const movie::MovieView& view, const MovieLayout& layout,
                                                                const LayoutPanel& panel, bool placed,
                                                                std::vector<LayoutFinding>& found)
{
    std::vector<StageBox> boxes;
    std::size_t apart = 0;
    for (const std::vector<std::string>* clips : {&panel.apart, &panel.others}) {
        for (const std::string& clip : *clips) {
            const std::string path = clipPath(layout, panel, clip);
            if (placed && panel.parkedWhileHidden && !shown(view, path)) {
                continue;
            }
            if (std::optional<StageBox> box = displayBox(view, path)) {
                boxes.push_back(std::move(*box));
                apart += clips == &panel.apart ? 1 : 0;
            } else if (!placed) {
                found.push_back({LayoutProblem::Missing, path});
            }
        }
    }
    return {std::move(boxes), apart};
}

// The panels' clips in the view, on an area of the display's size: each inside it and inside its
// panel's frame, those of `apart` apart.
inline void checkBoxes(const movie::MovieView& view, const MovieLayout& layout, DisplaySize display, bool placed,
                       std::vector<LayoutFinding>& found)
{
    for (const LayoutPanel& panel : layout.panels) {
        const auto [boxes, apart] = panelBoxes(view, layout, panel, placed, found);
        std::optional<StageBox> frame;
        if (!panel.frame.empty()) {
            frame = displayBox(view, layout.path + "." + panel.frame);
            if (!frame && !placed) {
                found.push_back({LayoutProblem::Missing, layout.path + "." + panel.frame});
            }
        }
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const StageBox& b = boxes[i];
            if (!(b.w > 0.0) || !(b.h > 0.0)) {
                if (!placed) {
                    found.push_back({LayoutProblem::NoSize, b.path});
                }
                continue;
            }
            if (const auto past = beyondEdges(b, 0.0, 0.0, display.width, display.height)) {
                found.push_back({LayoutProblem::Outside, b.path, {}, display, placed, past->first, past->second});
            }
            if (frame && beyondEdges(b, frame->x, frame->y, frame->x + frame->w, frame->y + frame->h)) {
                found.push_back({LayoutProblem::OutsideFrame, b.path, frame->path, display, placed});
            }
            for (std::size_t j = i + 1; i < apart && j < apart; ++j) {
                if (overlap(b, boxes[j])) {
                    found.push_back({LayoutProblem::Overlap, b.path, boxes[j].path, display, placed});
                }
            }
        }
    }
}

} // namespace detail

// The layout as authored: every clip exists in the movie read from the text, has a size and lies
// on the 1920 x 1200 stage (and inside its panel's frame), and the clips a panel keeps apart do
// not overlap.
inline std::vector<LayoutFinding> stageFindings(const std::string& text, const MovieLayout& layout)
{
    std::vector<LayoutFinding> found;
    movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    if (!read.movie) {
        found.push_back({LayoutProblem::Unreadable, layout.file, read.error});
        return found;
    }
    const movie::MovieView view(read.movie);
    detail::checkBoxes(view, layout, kStage, false, found);
    return found;
}

// The layout on a display: the movie read from the text on a player of the display's size and
// scale, the screen bound over it as the runtime binds a loaded movie (the GUI scaled, the screen
// placing and centring its clips for the display); every clip that exists lies on screen (and
// inside its panel's frame), and the clips a panel keeps apart do not overlap. The missing clips
// and those without a size are the stage's findings.
inline std::vector<LayoutFinding> placedFindings(const std::string& text, const MovieLayout& layout,
                                                 DisplaySize display)
{
    std::vector<LayoutFinding> found;
    movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    if (!read.movie) {
        found.push_back({LayoutProblem::Unreadable, layout.file, read.error});
        return found;
    }
    Client::UiProxySet proxies;
    auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    player->displayWidth = display.width;
    player->displayHeight = display.height;
    player->uiScale = NGFxGUI::CGFxPlayer::uiScaleFor(display.width, display.height);
    auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, &proxies, player.get());
    // Closed as the player closes a movie it removes: the screens let go of their clips and
    // connections before the proxies and the player go.
    const std::unique_ptr<NGFxGUI::GuiMovieBase, void (*)(NGFxGUI::GuiMovieBase*)> closing(
        movie.get(), [](NGFxGUI::GuiMovieBase* open) { open->close(); });
    movie->attachView(std::make_unique<movie::MovieView>(read.movie));
    const Core::RefPtr<NGFxGUI::GuiElement> screen =
        layout.screen != nullptr ? layout.screen(layout.path.c_str(), NGFxGUI::ScreenServices{proxies, nullptr})
                                 : Core::RefPtr<NGFxGUI::GuiElement>();
    if (screen) {
        movie->addElement(screen.get(), screen->key());
    }
    if (!screen || !movie->onLoaded()) {
        found.push_back({LayoutProblem::Unbound, layout.file, {}, display, true});
        return found;
    }
    detail::checkBoxes(*movie->instance(), layout, display, true, found);
    return found;
}

// Every finding of the bundled movie's layout is a failure: as authored, and as placed on each
// common display but the unmet ones; an unmet display without a finding is one too.
inline void expectMovieLayout(const MovieLayout& layout)
{
    const std::string text = bundledMovie(layout.file);
    ASSERT_FALSE(text.empty()) << layout.file;
    std::vector<LayoutFinding> found = stageFindings(text, layout);
    for (const DisplaySize& display : kCommonDisplays) {
        std::vector<LayoutFinding> placed = placedFindings(text, layout, display);
        if (std::find(layout.unmet.begin(), layout.unmet.end(), display) == layout.unmet.end()) {
            found.insert(found.end(), placed.begin(), placed.end());
        } else if (placed.empty()) {
            ADD_FAILURE() << layout.file << ": fits at " << display.width << " x " << display.height
                          << " now: check it there";
        }
    }
    for (const LayoutFinding& f : found) {
        ADD_FAILURE() << layout.file << ": " << describe(f);
    }
}

} // namespace ScreenTest

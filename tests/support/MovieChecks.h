#pragma once
// The screens' checks over their bundled movies: the movie's text, and a screen bound to a movie
// of a given text (the bundled one, or one with a required clip taken out), whose init answers
// whether every path it binds exists.
#include "core/RefPtr.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiMovieBase.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Client {
class UiProxySet;
}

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

} // namespace ScreenTest

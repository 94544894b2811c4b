#pragma once
// GUI movies over the fixture movies of tests/fixtures/gui: a movie with its instance made
// directly (its player the fixture's, not set up), the GUI messages its elements posted, the
// reports raised, and screens that note what happens to them.
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiScreen.h"
#include "support/Eventually.h"
#include "support/RecordedReports.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace GuiTest {

using Lines = std::vector<std::string>;

inline std::string fixtureBytes(const std::string& relative)
{
    std::ifstream file(std::string(MERCHANT_FIXTURES_DIR) + "/gui/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::unique_ptr<movie::MovieView> fixtureView(const std::string& relative)
{
    const std::string bytes = fixtureBytes(relative);
    movie::MovieReadResult result = movie::readMovie(bytes.data(), bytes.size());
    EXPECT_TRUE(result.movie) << result.error;
    return result.movie ? std::make_unique<movie::MovieView>(result.movie) : nullptr;
}

// Runs the player's set-up, a frame at a time, until it is done: every movie file of the tree
// loaded and its definition made.
inline ::testing::AssertionResult setUpPlayer(NGFxGUI::CGFxPlayer& player, Render::Device* device,
                                              Sound::SoundSystem* sound, Core::FsNode* root,
                                              std::uint32_t glyphLibraryId = 0, std::uint32_t fontMapId = 0)
{
    return TestSupport::eventually(
        [&] {
            TestSupport::StartedCore::frame();
            return player.init(device, sound, root, glyphLibraryId, fontMapId);
        },
        "the player's set-up");
}

// A screen that notes its hooks ("show", "hide", "dropInList 3", ...).
class NotingScreen : public NGFxGUI::GuiScreen {
public:
    explicit NotingScreen(const char* path, bool binds = true) : GuiScreen(path), binds(binds) {}

    void onShow() override { notes.push_back("show"); }
    void onHide() override { notes.push_back("hide"); }
    bool bindElements() override
    {
        notes.push_back("bind");
        return binds;
    }
    void onDragStart(NGFxGUI::GuiList*, NGFxGUI::GuiElement* row, NGFxGUI::GuiElement*) override
    {
        notes.push_back(std::string("dragStart ") + row->getPath());
    }
    void onDropOutside(NGFxGUI::GuiList*, NGFxGUI::GuiElement*) override { notes.push_back("dropOutside"); }
    void onDropInList(NGFxGUI::GuiList*, NGFxGUI::GuiElement*, std::int32_t index) override
    {
        notes.push_back("dropInList " + std::to_string(index));
    }
    void onDropOnOtherList(NGFxGUI::GuiList*, NGFxGUI::GuiElement*, NGFxGUI::GuiList*, std::int32_t index) override
    {
        notes.push_back("dropOnOtherList " + std::to_string(index));
    }
    using GuiScreen::addDragList;
    using GuiScreen::dragListAt;

    bool binds;
    Lines notes;
};

class MovieFixture : public ::testing::Test {
protected:
    MovieFixture() { movie->attachView(fixtureView("ui/GuiTest.swf")); }

    movie::MovieView& view() const { return *movie->instance(); }

    // Registers the element under its path's key.
    template <class T>
    T* add(Core::RefPtr<T> element)
    {
        return static_cast<T*>(movie->addElement(element.get(), element->key()));
    }

    // The GUI messages posted since the last call, as "<element id>:<kind>", other messages as
    // their id in hexadecimal.
    Lines takeMessages() const
    {
        Lines lines;
        while (const auto message = movie->queue().pop()) {
            if (const auto* gui = dynamic_cast<const NGFxGUI::GuiMessage*>(message.get())) {
                lines.push_back(std::to_string(gui->elementId()) + ":" + std::to_string(gui->kind()));
            } else {
                char id[16];
                std::snprintf(id, sizeof id, "0x%X", message->id());
                lines.emplace_back(id);
            }
        }
        return lines;
    }

    // The movie's call for the path with the code and further arguments.
    void call(const char* path, std::initializer_list<movie::Value> args) const
    {
        const std::vector<movie::Value> all(args);
        movie->Callback(path, all.data(), static_cast<std::uint32_t>(all.size()));
    }

    TestSupport::RecordedReports reports;
    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    Core::RefPtr<NGFxGUI::GuiMovieBase> movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
};

} // namespace GuiTest

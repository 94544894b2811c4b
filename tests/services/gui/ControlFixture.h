#pragma once
// The composite controls over the fixture movie ui/GuiControls.swf: a screen under
// "_level0.screen" holding every control's clips, fresh element ids from an installed message
// central, and the GUI messages of watched elements as they are dispatched (the controls hear
// their parts' reports only through the queue).
#include "GuiFixture.h"

#include "core/Messaging/MessageCentral.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace GuiTest {

class ControlFixture : public MovieFixture {
protected:
    static constexpr std::int32_t kLastKind = 63;

    ControlFixture()
    {
        movie->attachView(fixtureView("ui/GuiControls.swf"));
        screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
        movie->setScreen(screen);
        takeMessages();
    }

    // A fresh movie over the fixture (controls whose construction differs share one clip).
    void reload()
    {
        movie->close();
        movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
        movie->attachView(fixtureView("ui/GuiControls.swf"));
        screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
        movie->setScreen(screen);
        m_heard.clear();
    }

    // Notes every GUI message of the element as "<kind>" (prefixed "<tag>:" when given).
    void watch(std::int32_t elementId, const std::string& tag = {})
    {
        for (std::int32_t kind = 1; kind <= kLastKind; ++kind) {
            m_watchers.push_back(std::make_unique<Watcher>(this, tag.empty() ? std::string() : tag + ":"));
            movie->connections().push_back(movie->queue().connect(NGFxGUI::GuiMessage::messageId(elementId, kind),
                                                                  m_watchers.back().get(), &Watcher::onMessage));
        }
    }

    // Dispatches what was posted and answers the watched messages heard meanwhile.
    Lines dispatch()
    {
        movie->queue().dispatchAll();
        Lines heard;
        heard.swap(m_heard);
        return heard;
    }

    movie::Value variable(const std::string& path) const { return view().getVariable("_level0.screen." + path); }
    double number(const std::string& path) const { return variable(path).toNumber(); }
    std::string label(const std::string& path) const { return view().labelOf("_level0.screen." + path); }

    NotingScreen* screen = nullptr;
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};

private:
    struct Watcher {
        Watcher(ControlFixture* owner, std::string tag) : owner(owner), tag(std::move(tag)) {}
        void onMessage(const Core::Message& message)
        {
            owner->m_heard.push_back(tag + std::to_string((message.id() >> 8) & 0xFFu));
        }
        ControlFixture* owner;
        std::string tag;
    };

    std::vector<std::unique_ptr<Watcher>> m_watchers;
    Lines m_heard;
};

} // namespace GuiTest

#pragma once
// For tests below the screens library: a main overlay that only binds the mouse and info
// tooltips over the bundled overlay movie and runs the mouse tooltip's fade as its tweens end.
// The real overlay (src/screens) does this and much more.
#include "core/Messaging/Message.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiScreen.h"
#include "services/gui/GuiTooltipp.h"

namespace TestSupport {

class TooltipOverlay : public NGFxGUI::GuiScreen {
public:
    static constexpr const char* kClassName = "GuiMainOverlay";

    explicit TooltipOverlay(const char* path) : GuiScreen(path) {}

    // Makes it the class the overlay movie names.
    static void registerWith(NGFxGUI::CGFxPlayer& player)
    {
        player.registerScreenFactory(kClassName,
                                     [](const char* path) -> NGFxGUI::GuiElement* { return new TooltipOverlay(path); });
    }

    bool bindElements() override
    {
        NGFxGUI::GuiTooltipp::bindOverlay(this);
        if (NGFxGUI::GuiMovieBase* own = movie()) {
            own->connections().push_back(
                own->queue().connect(NGFxGUI::GuiAniMessage::kId, this, &TooltipOverlay::onAnimationEnd));
        }
        return true;
    }

private:
    void onAnimationEnd(const Core::Message& message)
    {
        if (const auto* ended = dynamic_cast<const NGFxGUI::GuiAniMessage*>(&message)) {
            NGFxGUI::GuiTooltipp::continueFade(this, ended->tweenId);
        }
    }
};

} // namespace TestSupport

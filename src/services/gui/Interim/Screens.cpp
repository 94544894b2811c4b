#include "services/gui/Interim/Screens.h"

#include "render/Interim/CallLog.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"

#include <string>

namespace NGFxGUI {

#define MERCHANT_GUI_SCREEN(Class)                                                                                     \
    Class::Class(const char* path) : GuiScreen(path)                                                                   \
    {                                                                                                                  \
        Render::Interim::logCall(std::string(#Class "(") + (path != nullptr ? path : "") + ")");                       \
    }
#define MERCHANT_GUI_BOUND_SCREEN(Class)
#include "services/gui/Interim/ScreenList.inc"
#undef MERCHANT_GUI_BOUND_SCREEN
#undef MERCHANT_GUI_SCREEN

GuiMainOverlay::GuiMainOverlay(const char* path) : GuiScreen(path)
{
    Render::Interim::logCall(std::string("GuiMainOverlay(") + (path != nullptr ? path : "") + ")");
}

bool GuiMainOverlay::bindElements()
{
    GuiTooltipp::bindOverlay(this);
    if (GuiMovieBase* own = movie()) {
        own->connections().push_back(own->queue().connect(GuiAniMessage::kId, this, &GuiMainOverlay::onAnimationEnd));
    }
    return true;
}

void GuiMainOverlay::onAnimationEnd(const Core::Message& message)
{
    if (const auto* ended = dynamic_cast<const GuiAniMessage*>(&message)) {
        GuiTooltipp::continueFade(this, ended->tweenId);
    }
}

} // namespace NGFxGUI

#pragma once
// The sea map's shell: a list of the world's towns, a choice of which enters that town, and a
// button that closes an open network-status dialog.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/GuiScreen.h"

#include <cstdint>

namespace Client {
class UiProxyNet;
class UiProxyTownList;
struct UiScreenFlags;
} // namespace Client

namespace NGFxGUI {

class GuiSeaMap : public GuiScreen {
    NGFXGUI_TYPE(GuiSeaMap, GuiScreen)

public:
    static constexpr std::uint32_t kRows = 7;

    // What the sea map is given: the town list it shows and enters, the network dialog its exit
    // button closes, and the flag of a player leaving a network game.
    struct Context {
        Client::UiProxyTownList& townList;
        Client::UiProxyNet& net;
        Client::UiScreenFlags& flags;
    };

    GuiSeaMap(const char* path, const Context& context);
    ~GuiSeaMap() override;

    bool bindElements() override { return init(); }

    bool init();
    void fillTownList();

    GuiButton* exitButton() const { return m_exit.get(); }
    GuiList* townList() const { return m_towns.get(); }

private:
    void onExitPressed(const Core::Message&);
    void onTownChosen(const Core::Message&);

    Context m_context;
    Core::RefPtr<GuiButton> m_exit;
    Core::RefPtr<GuiList> m_towns;
};

} // namespace NGFxGUI

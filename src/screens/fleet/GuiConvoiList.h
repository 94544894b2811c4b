#pragma once
// The fleet list (window 2): page 0 switches between the player's convoys, the ships of the
// selected convoy, his cart trains and the towns with his free carts; page 1 summarises the
// convoys and cart trains on automatic trade routes, page 2 his expeditions. Choosing a row
// selects that convoy, ship, cart train or town through the proxies; nothing else changes.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/fleet/ConvoyTradeRouteListfeldItem.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiListHorizontal.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiScreen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Client {
class Simulation;
class UiProxyConvoy;
class UiProxyGuild;
class UiProxyTownList;
class UiProxyTrekList;
struct UiConvoyRow;
struct UiFleetInfo;
} // namespace Client

namespace Shared {
class DataMgr;
} // namespace Shared

namespace NGFxGUI {

class ConvoiListItem;
class TreckListItem;
class ConvoyTradeRouteListfeldItem;
class GuiGroupExpeditionWareDisplayGeneric;
class GuiTradeRouteButton;

class GuiConvoiList : public GuiScreen {
    NGFXGUI_TYPE(GuiConvoiList, GuiScreen)

public:
    static constexpr std::int32_t kNoPage = 3;
    static constexpr std::int32_t kNoList = 4;
    static constexpr std::int32_t kListRows = 8;
    static constexpr std::uint32_t kListFlags = 0x304;
    static constexpr double kRowWidth = 634.0;
    static constexpr std::uint32_t kHeadlineColour = 0xDBBF7E;
    static constexpr std::uint32_t kTitleColour = 0xDACFBB;
    static constexpr double kConditionStep = 0.025;
    static constexpr std::int32_t kCloseKey = static_cast<std::int32_t>(0x8BD2A90Cu);
    static constexpr std::int32_t kFleetListKey = 0x528001F7;
    // The order kind of a travelling cart train, whose days run every frame.
    static constexpr std::int32_t kTrekTravelling = 10;

    // What the fleet list is given: the convoys and cart trains it lists and selects, the guild
    // whose home privilege explains an empty expedition page, the town list its rows name towns
    // from, and the simulation whose rules give arrival days and a cart's capacity (null without
    // a client).
    struct Context {
        Client::UiProxyConvoy& convoy;
        Client::UiProxyTrekList& trekList;
        Client::UiProxyGuild& guild;
        Client::UiProxyTownList& townList;
        Client::Simulation* simulation;
    };

    GuiConvoiList(const char* path, const Context& context);
    ~GuiConvoiList() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;
    void updateAnimations() override;

    bool init();
    void selectPage(std::int32_t page);
    void selectFleetList(std::int32_t list);
    void fillConvoyList();
    void fillShipList();
    void fillTrekList();
    void fillCartList();
    void refreshConvoyRow(std::int32_t id);
    void refreshTrekRow(std::int32_t id);
    void sortBy(GuiButton* button);
    void showTradeRoutePage();
    void showTradeRouteDetails();
    void fillTradeRouteEntries();
    void showExpeditionPage();
    void fillExpeditionEntries();

    std::int32_t page() const { return m_page; }
    std::int32_t fleetList() const { return m_fleetList; }
    std::int32_t arrowSort() const { return m_arrowSort; }
    GuiList* list(std::int32_t index) const;
    GuiButton* pageButton(std::int32_t index) const;
    GuiButton* switchButton(std::int32_t index) const;
    // Sort buttons: list 0 convoys, 1 cart trains; key 0 name, 1 capacity, 2 load.
    GuiButton* sortButton(std::int32_t list, std::int32_t key) const;
    GuiButton* closeButton() const { return m_exit.get(); }
    GuiTradeRouteButton* summary() const { return m_summary.get(); }
    GuiListHorizontal* routeList() const { return m_routeList.get(); }
    GuiListHorizontal* expeditionList() const { return m_expeditionList.get(); }
    GuiTextField* field(const std::string& relative) const;
    GuiTextField* emptyText() const { return m_emptyText.get(); }
    GuiGroupExpeditionWareDisplayGeneric* ware(std::int32_t group, std::int32_t index) const;

private:
    const Shared::DataMgr* rules() const;
    void resetPages();
    void hideFleetLists();
    void hideFleetList(std::int32_t list);
    void leavePage(std::int32_t page);
    void setPageLabel(std::int32_t page, bool lit);
    void drawSortArrows(std::int32_t list, std::int32_t sortType);
    void fillConvoyItem(ConvoiListItem& item, const Client::UiConvoyRow& row) const;
    void fillTrekItem(TreckListItem& item, const Client::UiFleetInfo& row) const;
    void selectRemembered(GuiList& list, std::int32_t id);
    void markSelected(GuiList& list, std::int32_t id);
    void updateConvoyRows();
    void updateTrekRows();
    void showEmpty(const char* textId);

    void onClosePressed(const Core::Message&);
    void onPagePressed(const Core::Message& message);
    void onPageFocus(const Core::Message& message);
    void onPageUnfocus(const Core::Message& message);
    void onSwitchPressed(const Core::Message& message);
    void onConvoySelected(const Core::Message&);
    void onShipSelected(const Core::Message&);
    void onTrekSelected(const Core::Message&);
    void onCartTownSelected(const Core::Message&);
    void onSortPressed(const Core::Message& message);
    void onSummaryPressed(const Core::Message&);
    void onRouteSelected(const Core::Message&);
    void onExpeditionSelected(const Core::Message&);
    void onConvoySignal(const Core::Message&);
    void onLaidUpSignal(const Core::Message&);
    void onRowSignal(const Core::Message& message);
    void onListSignal(const Core::Message& message);
    void onNameSignal(const Core::Message&);
    void onPresenceSignal(const Core::Message&);
    void onCartsSignal(const Core::Message&);
    void onSelectionSignal(const Core::Message&);
    void onShipSelectionSignal(const Core::Message&);
    void onViewportChanged(const Core::Message&);
    std::int32_t indexOf(const Core::Message& message, const GuiButton* const* buttons, std::size_t count) const;

    Context m_context;
    std::int32_t m_page = kNoPage;
    std::int32_t m_fleetList = kNoList;
    std::int32_t m_arrowSort = 6;
    std::int32_t m_selectedConvoy = -1;
    std::int32_t m_selectedShip = -1;
    std::int32_t m_selectedTrek = -1;
    std::int32_t m_selectedCartTown = -1;
    std::int32_t m_selectedExpedition = -1;
    DialogSize m_dialog;

    Core::RefPtr<GuiButton> m_exit;
    std::array<Core::RefPtr<GuiButton>, 3> m_pages;
    std::array<Core::RefPtr<GuiButton>, 4> m_switches;
    std::array<Core::RefPtr<GuiButton>, 6> m_sorts;
    std::array<Core::RefPtr<GuiList>, 4> m_lists;
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiTextField> m_emptyText;
    Core::RefPtr<GuiTradeRouteButton> m_summary;
    Core::RefPtr<GuiButton> m_expeditionInfo;
    Core::RefPtr<GuiListHorizontal> m_routeList;
    Core::RefPtr<GuiListHorizontal> m_expeditionList;
    std::vector<Core::RefPtr<ConvoyTradeRouteListfeldItem>> m_routeItems;
    std::vector<Core::RefPtr<GuiListHorizontalItem>> m_expeditionItems;
    std::vector<std::pair<std::string, Core::RefPtr<GuiTextField>>> m_fields;
    std::array<std::array<Core::RefPtr<GuiGroupExpeditionWareDisplayGeneric>, 3>, 4> m_wares;
};

} // namespace NGFxGUI

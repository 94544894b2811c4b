#pragma once
// The trade-route editor of the selected convoy or cart train: a map tab on which the player
// adds towns as stops, and a lists tab with the stops, the goods each stop trades (not at all,
// automatically or by preset) and the preset goods' amounts, prices and sources. The route
// belongs to the server: every change is a request of the trade-route proxy, and the screen
// redraws when the answer comes back as a GUI signal.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ClipListElement.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiValueControl.h"
#include "services/gui/GuiScreen.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Client {
class Simulation;
class UiProxyAutoTrade;
class UiProxyConvoy;
class UiProxyTownList;
} // namespace Client

namespace NGFxGUI {

// The button that chooses between the market and the player's office: its flag set shows the
// office icon, clear the town icon.
class StockTownButton : public GuiButton {
    NGFXGUI_TYPE(StockTownButton, GuiButton)

public:
    StockTownButton(const char* path, std::int32_t elementId, std::int32_t tooltipId, const char* clickSound);

    void onStateChanged() override { redrawIcons(); }
    void setStockFlag(bool on)
    {
        m_stockFlag = on;
        redrawIcons();
    }
    bool stockFlag() const { return m_stockFlag; }
    void redrawIcons();

private:
    bool m_stockFlag = false;
};

// A stop of the route: the row id is the stop's index, the text its town's name.
class TradeRouteTownListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "TradeRouteTownListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    TradeRouteTownListItem(std::int32_t stop, const char16_t* townName, bool repair, bool pass);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    bool repairShown = false;
    bool passFlag = false;
};

// A row of the stop list: its text turns white while the row is checked.
class TradeRouteTownListElement : public GuiListElement {
    NGFXGUI_TYPE(TradeRouteTownListElement, GuiListElement)

public:
    static constexpr std::int32_t kElementKind = 7;

    TradeRouteTownListElement(const char* path, std::int32_t elementId);
    static GuiListElement* create(const char* path, std::int32_t row, std::int32_t elementId);

    void onCheckedChanged(bool checked) override;
};

// A preset good of the selected stop on the current side: the row id is the good's position
// in the stop's order.
class TradeRouteSettingListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "TradeRouteSettingListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    TradeRouteSettingListItem(std::int32_t position, const Client::UiProxyAutoTrade* routes);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    bool officeStock = false;
    bool producedHere = false;
    std::int32_t amount = 0;
    std::int32_t price = 0;
    std::int32_t good = 0;

private:
    const Client::UiProxyAutoTrade* m_routes;
};

// A row of the settings list: the good's icon, its source button and its amount and price.
class TradeRouteSettingListElement : public ClipListElement {
    NGFXGUI_TYPE(TradeRouteSettingListElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;

    TradeRouteSettingListElement(const char* path, std::int32_t elementId, std::int32_t row);

    GuiButton* wareButton() const { return m_ware.get(); }
    StockTownButton* stockButton() const { return m_stock.get(); }
    GuiValueControl* amountControl() const { return m_amount.get(); }
    GuiValueControl* priceControl() const { return m_price.get(); }
    // The row's position in the list (the index of its row clip).
    std::int32_t rowIndex() const { return m_row; }
    void setRowIndex(std::int32_t row) { m_row = row; }

private:
    void bindChildren() override;
    void releaseChildren() override;
    void onChildWheel(const Core::Message&);

    std::int32_t m_row = 0;
    Core::RefPtr<GuiButton> m_ware;
    Core::RefPtr<StockTownButton> m_stock;
    Core::RefPtr<GuiValueControl> m_amount;
    Core::RefPtr<GuiValueControl> m_price;
};

class GuiTradeRoute : public GuiScreen {
    NGFXGUI_TYPE(GuiTradeRoute, GuiScreen)

public:
    static constexpr std::uint32_t kWindow = 39;
    static constexpr std::int32_t kTownButtons = 40;
    static constexpr std::int32_t kStopFlags = 18;
    static constexpr std::int32_t kGoodsIcons = 5;
    static constexpr std::int32_t kStopRows = 18;
    static constexpr std::int32_t kGoodsRows = 4;
    static constexpr std::int32_t kGoodsColumns = 5;
    static constexpr std::int32_t kSettingRows = 9;
    static constexpr std::uint32_t kStopListFlags = 0x58;
    static constexpr std::uint32_t kPresetListFlags = 0xF8;
    static constexpr std::uint32_t kAutoListFlags = 0xB0;
    static constexpr std::uint32_t kNoTradeListFlags = 0xA0;
    static constexpr std::uint32_t kSettingListFlags = 0x304;
    static constexpr double kSettingTrackLength = 538.0;
    static constexpr std::int32_t kCloseKey = static_cast<std::int32_t>(0x8BD2A90Cu);
    static constexpr std::uint8_t kNoStop = 255;
    // The map clip's size on which the towns are placed, and its top margin.
    static constexpr std::uint32_t kMapWidth = 919;
    static constexpr std::uint32_t kMapHeight = 623;
    static constexpr std::uint32_t kMapTop = 75;
    // The legs of the route on the map.
    static constexpr std::uint32_t kFirstLegColour = 0x729FFF;
    static constexpr std::uint32_t kLegColour = 0x527FE6;
    static constexpr std::uint32_t kClosingLegColour = 0x325FD6;
    static constexpr std::uint32_t kHeadlineColour = 0xDBBF7E;
    static constexpr std::uint32_t kTitleColour = 0xDACFBB;
    // Goods modes of a stop.
    static constexpr std::uint8_t kNotTraded = 0;
    static constexpr std::uint8_t kAutomatic = 1;
    static constexpr std::uint8_t kPreset = 2;

    // A town's place on the map clip from its map position and the sea map's extents; towns
    // of a map without extent stand at the origin.
    struct MapPoint {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
    };
    struct MapExtents {
        std::uint32_t xMin = 0;
        std::uint32_t yMin = 0;
        std::uint32_t xRange = 0;
        std::uint32_t yRange = 0;
    };
    static MapPoint mapPoint(std::uint32_t x, std::uint32_t y, const MapExtents& extents);
    // The group amount steps: up by 1 below 5, else by (a + 5) / 10; down likewise to 0; both
    // held in 0..limit.
    static std::int32_t amountUp(std::int32_t amount, std::int32_t limit);
    static std::int32_t amountDown(std::int32_t amount, std::int32_t limit);

    // What the editor is given: the trade-route proxy that holds the route and takes every
    // change, the town list for the map and the stops' towns, the convoy proxy that tells a
    // convoy from a cart train, and the simulation whose sea map places the towns (none without
    // a client: the towns then stand at the origin).
    struct Context {
        Client::UiProxyAutoTrade& routes;
        Client::UiProxyTownList& townList;
        Client::UiProxyConvoy& convoy;
        const Client::Simulation* simulation = nullptr;
    };

    GuiTradeRoute(const char* path, const Context& context);
    ~GuiTradeRoute() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;
    void releaseClip() override;
    void onDragStart(GuiList* list, GuiElement* row, GuiElement* image) override;
    void onDropOutside(GuiList* list, GuiElement* row) override;
    void onDropInList(GuiList* list, GuiElement* row, std::int32_t index) override;
    void onDropOnOtherList(GuiList* list, GuiElement* row, GuiList* target, std::int32_t index) override;

    bool init();
    void showInitialTab();
    void showTab(std::int32_t tab);
    void hideTab(std::int32_t tab);
    void fillMap();
    void fillStopList();
    void fillGoodsLists();
    void fillSettings();

    // The panel's buttons.
    void stockAll();
    void stepAmounts(bool up);
    void amountsToMaximum();
    void stepPrices(bool up);
    void normalPrices();
    void switchDirection();
    // Every good of the source mode becomes the target mode.
    void moveGroup(std::uint8_t from, std::uint8_t to);

    std::int32_t currentTab() const { return m_tab; }
    std::int32_t pendingSignals() const { return m_pendingSignals; }
    bool savedStockFlag() const { return m_savedStockFlag; }
    GuiButton* townButton(std::int32_t i) const { return m_townButtons.at(static_cast<std::size_t>(i)).get(); }
    GuiButton* stopFlag(std::int32_t i) const { return m_stopFlags.at(static_cast<std::size_t>(i)).get(); }
    std::int32_t townButtonValue(std::int32_t i) const { return m_townValues.at(static_cast<std::size_t>(i)); }
    GuiButton* tabButton(std::int32_t tab) const { return tab == 0 ? m_tab0.get() : tab == 1 ? m_tab1.get() : nullptr; }
    GuiButton* deleteButton() const { return m_delete.get(); }
    GuiButton* modeButton() const { return m_mode.get(); }
    StockTownButton* stockButton() const { return m_stock.get(); }
    GuiList* stopList() const { return m_stops.get(); }
    GuiList* presetList() const { return m_preset.get(); }
    GuiList* autoList() const { return m_auto.get(); }
    GuiList* noTradeList() const { return m_noTrade.get(); }
    GuiList* settingsList() const { return m_settings.get(); }

private:
    MapExtents mapExtents() const;
    std::int32_t stopTownIndex(std::uint32_t stop) const;
    bool stopTownHasOffice() const;
    void centre();
    void setTabLabel(std::int32_t tab, bool lit);
    void refillCurrentTab();
    // The order request of the good on the current side; whether it went out.
    bool sendOrder(std::int32_t good, std::int32_t amount, std::int32_t price, bool office);
    // Before a group of requests: the signals to skip after the first answer.
    void expectAnswers(std::int32_t requests);
    // A row of a group sent nothing: one answer fewer to skip.
    void noAnswer();
    void setStockTooltip(bool flag);
    void showTownGoods(std::int32_t townIndex);
    void hideTownGoods();
    const GuiListItem* rowRecord(GuiList* list, const GuiElement* row) const;
    const TradeRouteSettingListItem* settingRow(std::int32_t position) const;
    GuiList* listOfRow(const Core::Message& message, std::int32_t& good) const;

    void onExitPressed(const Core::Message&);
    void onTabPressed(const Core::Message& message);
    void onTabFocus(const Core::Message& message);
    void onTabUnfocus(const Core::Message& message);
    void onDeletePressed(const Core::Message&);
    void onRepairPressed(const Core::Message&);
    void onPassPressed(const Core::Message&);
    void onCopyPressed(const Core::Message&);
    void onStockPressed(const Core::Message&);
    void onAmountPlusPressed(const Core::Message&);
    void onAmountMinusPressed(const Core::Message&);
    void onAmountMaxPressed(const Core::Message&);
    void onPricePlusPressed(const Core::Message&);
    void onPriceMinusPressed(const Core::Message&);
    void onPriceNormPressed(const Core::Message&);
    void onModePressed(const Core::Message&);
    void onAutoUpPressed(const Core::Message&);
    void onAutoDownPressed(const Core::Message&);
    void onPresetUpPressed(const Core::Message&);
    void onPresetDownPressed(const Core::Message&);
    void onTownPressed(const Core::Message& message);
    void onTownFocus(const Core::Message& message);
    void onTownUnfocus(const Core::Message&);
    void onStopSelected(const Core::Message&);
    void onRowStockPressed(const Core::Message& message);
    void onRowAmountChanged(const Core::Message& message);
    void onRowPriceChanged(const Core::Message& message);
    void onGoodRolledOver(const Core::Message& message);
    void onRouteSignal(const Core::Message&);
    void onRouteChanged(const Core::Message&);
    void onViewportChanged(const Core::Message&);

    Context m_context;
    std::int32_t m_tab = 0;
    bool m_savedStockFlag = false;
    std::int32_t m_pendingSignals = 0;
    DialogSize m_dialog;
    double m_goodsIconsWidth = 0.0;
    double m_goodsIconsX = 0.0;
    double m_goodsIconSpacing = 0.0;

    Core::RefPtr<GuiButton> m_exit;
    Core::RefPtr<GuiButton> m_tab0;
    Core::RefPtr<GuiButton> m_tab1;
    Core::RefPtr<GuiButton> m_delete;
    Core::RefPtr<GuiButton> m_townDrag;
    Core::RefPtr<GuiButton> m_goodDrag;
    Core::RefPtr<GuiButton> m_repair;
    Core::RefPtr<GuiButton> m_pass;
    Core::RefPtr<GuiButton> m_copy;
    Core::RefPtr<StockTownButton> m_stock;
    Core::RefPtr<GuiButton> m_amountPlus;
    Core::RefPtr<GuiButton> m_amountMinus;
    Core::RefPtr<GuiButton> m_amountMax;
    Core::RefPtr<GuiButton> m_pricePlus;
    Core::RefPtr<GuiButton> m_priceMinus;
    Core::RefPtr<GuiButton> m_priceNorm;
    Core::RefPtr<GuiButton> m_mode;
    Core::RefPtr<GuiButton> m_autoUp;
    Core::RefPtr<GuiButton> m_autoDown;
    Core::RefPtr<GuiButton> m_presetUp;
    Core::RefPtr<GuiButton> m_presetDown;
    std::vector<Core::RefPtr<GuiButton>> m_infoButtons;
    std::vector<Core::RefPtr<GuiFocusElement>> m_goodsIcons;
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiTextField> m_mapTitle;
    Core::RefPtr<GuiTextField> m_stopHeadline;
    Core::RefPtr<GuiTextField> m_townListTitle;
    Core::RefPtr<GuiTextField> m_directionLabel;
    Core::RefPtr<GuiTextField> m_presetText;
    Core::RefPtr<GuiTextField> m_autoText;
    Core::RefPtr<GuiTextField> m_noTradeText;
    Core::RefPtr<GuiTextField> m_priceLabel;
    Core::RefPtr<GuiTextField> m_goodsText;
    Core::RefPtr<GuiList> m_stops;
    Core::RefPtr<GuiList> m_preset;
    Core::RefPtr<GuiList> m_auto;
    Core::RefPtr<GuiList> m_noTrade;
    Core::RefPtr<GuiList> m_settings;
    std::vector<Core::RefPtr<GuiButton>> m_townButtons;
    std::vector<Core::RefPtr<GuiButton>> m_stopFlags;
    // The town-list index each town button and stop flag stands for.
    std::vector<std::int32_t> m_townValues;
    std::vector<std::int32_t> m_flagValues;
};

} // namespace NGFxGUI

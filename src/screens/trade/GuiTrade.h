#pragma once
// The market window: three tabs over the market proxy and the town list. Tab 0 trades between
// two parties, one row per good; hovering a row opens the trade overlay, moving the mouse
// sideways sets the amount and leaving the row commits the trade. Tab 1 is the town's goods
// list, tab 2 its information. The screen changes the game only through the market proxy.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "screens/common/ClipListElement.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiSlider.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiScreen.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Client {
class Sound;
struct UiTownGoods;
class UiProxyTownList;
class UiProxyTrade;
struct UiScreenFlags;
struct UiTradeRow;
} // namespace Client

namespace Render {
class Device;
} // namespace Render

namespace NGFxGUI {

// The frame labels of the goods (20 gives "leer") and of the stock markers 0..4 (none above).
const char* goodFrameLabel(std::int32_t good);
const char* stockMarkerLabel(std::int32_t marker);

// One good of the trade list: the base record's text is the market price.
class TradeListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "TradeListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);
    static constexpr std::uint32_t kZeroAmountColour = 0x606060;

    TradeListItem(std::int32_t id, std::int32_t colour, const char16_t* text);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    bool averageMode = false;
    std::int32_t stockMarker = 5;
    std::int32_t leftAmount = 0;
    std::int32_t rightAmount = 0;
    std::int32_t leftAveragePrice = 0;
    std::int32_t rightAveragePrice = 0;
    std::int32_t good = Database::kNoGood;
    bool producedHere = false;
    bool pricesShown = true;
};

// A row of the trade list: the ware icon, the left amount's marker and the row's hit mask
// focus the row; the mask's roll-over and roll-out become the row's (kinds 11 and 12).
class TradeListElement : public ClipListElement {
    NGFXGUI_TYPE(TradeListElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;
    static constexpr std::int32_t kRollOver = 11;
    static constexpr std::int32_t kRollOut = 12;

    using ClipListElement::ClipListElement;

    GuiMouseWheelFocusElement* ware() const { return m_ware.get(); }
    GuiButton* mask() const { return m_mask.get(); }
    // "menge_links", "menge_rechts", "durchschnitt_links", "durchschnitt_rechts".
    GuiTextField* amountText(std::size_t index) const { return index < m_texts.size() ? m_texts[index].get() : nullptr; }

private:
    void bindChildren() override;
    void releaseChildren() override;
    void onChildFocus(const Core::Message&);
    void onChildUnfocus(const Core::Message&);
    void onChildWheel(const Core::Message&);
    void onMaskRollOut(const Core::Message&);

    Core::RefPtr<GuiMouseWheelFocusElement> m_ware;
    Core::RefPtr<GuiMouseWheelFocusElement> m_marker;
    Core::RefPtr<GuiButton> m_mask;
    std::array<Core::RefPtr<GuiTextField>, 4> m_texts;
};

// One good of the town's goods list: the base record's text is the town's stock.
class ConsumptionListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "ConsumptionListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);
    static constexpr std::int32_t kShortFrame = 4;    // the stock does not cover the consumption
    static constexpr std::int32_t kIdleFrame = 3;     // the workshops make less than 95 % of what they could
    static constexpr std::uint32_t kAlignCentre = 2;

    ConsumptionListItem(std::int32_t id, std::int32_t colour, const char16_t* text);

    // The own fields from the town's figures of the good.
    void setFigures(std::int32_t good, std::uint32_t marker, std::uint32_t stock, std::uint32_t consumed,
                    std::uint32_t produced, std::uint32_t capacity, bool producesHere);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    std::int32_t stockMarker = 5;
    std::int32_t stock = 0;
    std::int32_t consumption = 0;
    std::int32_t production = 0;
    std::int32_t consumptionFrame = 0;
    std::int32_t productionFrame = 0;
    bool producedHere = false;
    std::int32_t good = Database::kNoGood;
};

// A row of the goods list: the ware icon and the stock marker take the focus (the ware shows
// the good's tooltip); the wheel over either scrolls the list.
class ConsumptionListElement : public ClipListElement {
    NGFXGUI_TYPE(ConsumptionListElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;

    using ClipListElement::ClipListElement;

    GuiFocusElement* ware() const { return m_ware.get(); }
    GuiFocusElement* marker() const { return m_marker.get(); }
    GuiTextField* consumptionText() const { return m_consumption.get(); }
    GuiTextField* productionText() const { return m_production.get(); }

private:
    void bindChildren() override;
    void releaseChildren() override;
    void onChildWheel(const Core::Message&);

    Core::RefPtr<GuiMouseWheelFocusElement> m_ware;
    Core::RefPtr<GuiMouseWheelFocusElement> m_marker;
    Core::RefPtr<GuiTextField> m_consumption;
    Core::RefPtr<GuiTextField> m_production;
};

class GuiTrade : public GuiScreen {
    NGFXGUI_TYPE(GuiTrade, GuiScreen)

public:
    static constexpr std::int32_t kNoTab = 3;
    static constexpr std::int32_t kTabCount = 3;
    static constexpr std::int32_t kTradeRows = 10;
    static constexpr std::int32_t kGoodsRows = 11;
    static constexpr std::uint32_t kListFlags = 0x304;
    static constexpr double kTrackLength = 548.0;
    static constexpr std::int32_t kEventIcons = 11;
    static constexpr std::int32_t kProductionIcons = 5;
    static constexpr std::uint32_t kTitleColour = 0xDACFBB;
    static constexpr std::uint32_t kHeadlineColour = 0xDBBF7E;
    static constexpr std::uint32_t kUnaffordableColour = 0x990000;
    // The overlay's drag: at most this far either way, one slider step per 5 pixels.
    static constexpr double kMaxDrag = 200.0;
    static constexpr std::int32_t kMaxSteps = 40;
    static constexpr std::int32_t kSliderStep = 10;
    // The keys the screen maps.
    static constexpr std::int32_t kCloseKey = static_cast<std::int32_t>(0x8BD2A90Cu);
    static constexpr std::int32_t kExitKey = 0x53959B1F;
    static constexpr std::int32_t kTabKey = 0x2522A042;
    static constexpr std::int32_t kShiftKey = 16;

    // What the market is given: the trade it shows and changes, the town list that names and
    // describes the market's town, the Shift flag its office cycling reads, and the sound that
    // plays the slider's steps and the device whose cursor hides over the overlay (both none
    // without a client).
    struct Context {
        Client::UiProxyTrade& trade;
        Client::UiProxyTownList& townList;
        Client::UiScreenFlags& flags;
        Client::Sound* sound = nullptr;
        Render::Device* device = nullptr;
    };

    GuiTrade(const char* path, const Context& context);
    ~GuiTrade() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;
    void releaseClip() override;

    bool init();
    void centerDialog();
    void showInitialTab();
    bool isTabAvailable(std::int32_t tab) const;
    void showTab(std::int32_t tab);
    void hideTab(std::int32_t tab);
    void fillTradeList();
    void refreshTradeList();
    // The overlay over the row under the mouse (its index among the visible rows).
    void openTradeOverlay(std::int32_t visibleRow);
    void onOverlayMouseMove(const Core::Message&);
    void updateTradeOverlay();
    void closeTradeOverlay();
    void hideTradeOverlay();
    // The goods list and town information tabs.
    void fillGoodsTab();
    void fillConsumptionList();
    void refreshConsumptionList();
    void fillTownInfo();
    void fillTownEvents();

    // The slider position for a sideways move of dx pixels from the opening point.
    static std::int32_t positionForDrag(double dx);

    std::int32_t currentTab() const { return m_tab; }
    bool overlayOpen() const { return m_overlayOpen; }
    bool averageMode() const { return m_averageMode; }
    GuiList* tradeList() const { return m_tradeList.get(); }
    GuiList* goodsList() const { return m_goodsList.get(); }
    GuiMouseControlButton* overlay() const { return m_overlay.get(); }
    GuiSlider* slider() const { return m_slider.get(); }
    GuiButton* tabButton(std::int32_t tab) const;

private:
    // The index of the market's town in the town list, -1 when it is not listed.
    std::int32_t marketTownIndex() const;
    void drawParties(std::int32_t townIndex);
    void writeLoads();
    // Rebuilds the goods list from the record, or updates its records in place.
    void writeConsumptionList(const Client::UiTownGoods& goods, bool rebuild);
    void fillItem(TradeListItem& item, const Client::UiTradeRow& row, std::int32_t townIndex) const;
    void playEvent(const char* name) const;
    void showSystemCursor(bool show) const;
    void setTabLabel(std::int32_t tab, bool lit);

    void onSwitchPressed(const Core::Message&);
    void onExitPressed(const Core::Message&);
    void onTabKeyPressed(const Core::Message&);
    void onTabPressed(const Core::Message& message);
    void onTabFocus(const Core::Message& message);
    void onTabUnfocus(const Core::Message& message);
    void onShiftDown(const Core::Message&);
    void onShiftUp(const Core::Message&);
    void onRowRollOver(const Core::Message& message);
    void onRowRollOut(const Core::Message&);
    void onAmountSignal(const Core::Message& message);
    void onTownSignal(const Core::Message&);
    void onPartiesSignal(const Core::Message&);
    void onViewportChanged(const Core::Message&);
    std::int32_t tabOf(const Core::Message& message) const;

    Context m_context;
    std::int32_t m_tab = kNoTab;
    bool m_overlayOpen = false;
    bool m_averageMode = false;
    double m_overlayStartX = 0.0;
    DialogSize m_dialog;
    double m_goodsAreaWidth = 0.0;
    double m_goodsAreaX = 0.0;
    double m_goodsSpacing = 0.0;
    double m_goodsGap = 0.0;
    double m_eventsAreaWidth = 0.0;
    double m_eventsAreaX = 0.0;
    double m_eventSpacing = 0.0;

    Core::RefPtr<GuiButton> m_switch;
    Core::RefPtr<GuiButton> m_exit;
    std::array<Core::RefPtr<GuiButton>, kTabCount> m_tabs;
    Core::RefPtr<GuiButton> m_info;
    Core::RefPtr<GuiButton> m_tabKey;
    Core::RefPtr<GuiButton> m_shift;
    std::vector<Core::RefPtr<GuiFocusElement>> m_eventIcons;
    std::vector<Core::RefPtr<GuiFocusElement>> m_productionIcons;
    Core::RefPtr<GuiList> m_tradeList;
    Core::RefPtr<GuiList> m_goodsList;
    Core::RefPtr<GuiSlider> m_slider;
    Core::RefPtr<GuiTextField> m_sliderText;
    Core::RefPtr<GuiMouseControlButton> m_overlay;
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiTextField> m_leftName;
    Core::RefPtr<GuiTextField> m_rightName;
    Core::RefPtr<GuiTextField> m_leftLoad;
    Core::RefPtr<GuiTextField> m_rightLoad;
    Core::RefPtr<GuiTextField> m_overlayLeft;
    Core::RefPtr<GuiTextField> m_overlayRight;
    Core::RefPtr<GuiTextField> m_overlayAverageLeft;
    Core::RefPtr<GuiTextField> m_overlayAverageRight;
    Core::RefPtr<GuiTextField> m_overlayTotal;
    Core::RefPtr<GuiTextFieldUtility> m_gold;
    Core::RefPtr<GuiFocusElement> m_leftIcon;
    Core::RefPtr<GuiFocusElement> m_tendency;
    Core::RefPtr<GuiTextField> m_goodsHeadline;
    Core::RefPtr<GuiTextField> m_townTitle;
    Core::RefPtr<GuiTextFieldUtility> m_reputation;
    Core::RefPtr<GuiTextField> m_statusTitle;
    Core::RefPtr<GuiTextField> m_wealth;
    Core::RefPtr<GuiButton> m_wealthInfo;
    Core::RefPtr<GuiTextField> m_sizeTitle;
    std::vector<Core::RefPtr<GuiTextField>> m_townTexts;
    Core::RefPtr<GuiTextField> m_productionTitle;
    Core::RefPtr<GuiTextField> m_buildingsTitle;
    std::vector<Core::RefPtr<GuiTextField>> m_buildingTexts;
    Core::RefPtr<GuiFocusElement> m_beggarsIcon;
    Core::RefPtr<GuiTextField> m_beggars;
    Core::RefPtr<GuiFocusElement> m_beggarsChangeIcon;
    Core::RefPtr<GuiTextField> m_beggarsChange;
    Core::RefPtr<GuiFocusElement> m_utilisationBackground;
};

} // namespace NGFxGUI

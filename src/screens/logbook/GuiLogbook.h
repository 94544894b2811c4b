#pragma once
// The player's logbook: one window with five pages chosen by tab buttons, the advisor's warnings,
// the missions, the infos (log tips and campaign films), the company result and the statistic
// graph. Its data comes from the logbook proxies, the statistics proxy and the mission panel; it
// opens and closes only through the logbook window proxy, which names the first page.
#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ClipListElement.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiScreen.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Client {
class GuiSignalDispatcher;
class UiProxyLogbook;
class UiProxyLogbookWindow;
class UiProxyStatistics;
} // namespace Client

namespace NGFxGUI {

class GuiListHorizontal;
class GuiMissions;
class GuiScrollText;

// The frame labels of the advisor rows: the town icons (towns 0-39), the ship icons (types 0-8)
// and the event icons (codes 0-28); none outside.
const char* advisorTownLabel(std::int32_t town);
const char* advisorShipLabel(std::int32_t type);
const char* advisorEventLabel(std::int32_t code);

// One row of the advisor list: a town, convoy or cart train with its warnings.
class AdvisorListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "AdvisorListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);
    static constexpr std::size_t kEvents = 5;

    struct Event {
        std::u16string text;
        std::int32_t code = 0;
    };

    AdvisorListItem(std::int32_t id, const char16_t* text);
    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    std::int32_t recordId = 0;
    bool convoy = false;
    std::int32_t icon = 0;
    std::vector<Event> events;
};

// A row of the advisor list: the ship and town icons, five event icons with their tooltips and
// the mouse catcher.
class AdvisorListElement : public ClipListElement {
    NGFXGUI_TYPE(AdvisorListElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;

    AdvisorListElement(const char* path, std::int32_t elementId);

    GuiFocusElement* eventIcon(std::size_t index) const
    {
        return index < m_events.size() ? m_events[index].get() : nullptr;
    }
    GuiMouseControlButton* mask() const { return m_mask.get(); }
    // The record id the mask button carries.
    std::int32_t maskRecord() const { return m_maskRecord; }
    void setMaskRecord(std::int32_t record) { m_maskRecord = record; }

private:
    void bindChildren() override;
    void releaseChildren() override;
    void onPassOn(const Core::Message& message);

    Core::RefPtr<GuiFocusElement> m_ship;
    Core::RefPtr<GuiFocusElement> m_town;
    std::array<Core::RefPtr<GuiFocusElement>, AdvisorListItem::kEvents> m_events;
    Core::RefPtr<GuiMouseControlButton> m_mask;
    std::int32_t m_maskRecord = 0;
};

// One row of the info list: a logbook entry by its index, with its title and kind.
class InfoListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "InfoListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    InfoListItem(std::int32_t id, const char16_t* title, std::int32_t kind);
    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    std::int32_t kind = 0;
};

// A row of the achievement list; no page fills it.
class AchievementListElement : public ClipListElement {
    NGFXGUI_TYPE(AchievementListElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;

    AchievementListElement(const char* path, std::int32_t elementId);

private:
    void bindChildren() override;
};

class GuiLogbook : public GuiScreen {
    NGFXGUI_TYPE(GuiLogbook, GuiScreen)

public:
    static constexpr std::int32_t kAdvisorPage = 0;
    static constexpr std::int32_t kMissionsPage = 1;
    static constexpr std::int32_t kInfosPage = 2;
    static constexpr std::int32_t kResultPage = 3;
    static constexpr std::int32_t kStatisticPage = 4;
    static constexpr std::int32_t kPages = 5;
    static constexpr std::int32_t kNoPage = 7;
    static constexpr std::int32_t kAdvisorRows = 7;
    static constexpr std::int32_t kInfoRows = 5;
    static constexpr std::int32_t kAchievementRows = 7;
    static constexpr std::uint32_t kListFlags = 0x304;
    static constexpr std::uint32_t kInfoListFlags = 0x204;
    static constexpr std::int32_t kResultRows = 10;
    static constexpr std::int32_t kCounterRows = 6;
    static constexpr std::int32_t kStatisticKinds = 7;
    // The graph's drawing area.
    static constexpr double kGraphWidth = 467.0;
    static constexpr double kGraphHeight = 337.0;
    static constexpr double kGraphTop = 33.0;
    // The keys that close the logbook.
    static constexpr std::array<std::uint32_t, 4> kCloseKeys = {0x8BD2A90Cu, 0xFB92D204u, 0x86D04E37u, 0x8A707EE4u};
    static constexpr std::uint32_t kTitleColour = 0xDACFBB;
    static constexpr std::uint32_t kHeadlineColour = 0xDBBF7E;

    // What the logbook is given: the advisor's and the infos' proxies, the window proxy that
    // names the first page and closes it, the statistics of the result and graph pages, and the
    // signals that tell the other screens of a changed statistic (none without a client).
    struct Context {
        Client::UiProxyLogbook& logbook;
        Client::UiProxyLogbookWindow& window;
        Client::UiProxyStatistics& statistics;
        Client::GuiSignalDispatcher* signals = nullptr;
    };

    GuiLogbook(const char* path, const Context& context);
    ~GuiLogbook() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;
    void releaseClip() override;

    bool init();
    void selectTab(std::int32_t page);

    std::int32_t currentPage() const { return m_page; }
    std::int32_t statisticKind() const { return m_statisticKind; }
    std::int32_t selectedInfo() const { return m_selectedInfo; }
    std::pair<std::int32_t, std::int32_t> graphValueRange() const { return {m_minimum, m_maximum}; }
    std::pair<std::int32_t, std::int32_t> graphTimeRange() const { return {m_firstStep, m_lastStep}; }
    // The value the graph shows at a height of the drawing area (0 its top edge).
    std::int32_t graphValueAt(double fromTop) const;
    GuiButton* tab(std::int32_t page) const;
    GuiButton* closeButton() const { return m_close.get(); }
    GuiButton* periodSwitch() const { return m_switch.get(); }
    GuiList* advisorList() const { return m_advisorList.get(); }
    GuiList* infoList() const { return m_infoList.get(); }
    GuiList* achievementList() const { return m_achievementList.get(); }
    GuiListHorizontal* statisticKinds() const { return m_kinds.get(); }
    GuiListHorizontal* resultModes() const { return m_modes.get(); }
    GuiMissions* missionPanel() const { return m_missions.get(); }
    GuiTextField* emptyText() const { return m_emptyText.get(); }
    GuiTextField* advisorNote() const { return m_advisorNote.get(); }
    GuiTextField* unitText() const { return m_unit.get(); }
    GuiTextField* periodText() const { return m_period.get(); }
    GuiScrollText* infoDetails() const { return m_details.get(); }

private:
    void closeLogbook();
    void deselectPage(std::int32_t page);
    void placeEmptyText();
    void showEmpty(const Core::WideString& text);
    void fillAdvisorPage();
    void fillInfoPage();
    void showSelectedInfo();
    void fillResultPage();
    void fillResultCounters();
    void fillStatisticPage();
    void fillStatisticLabels(const struct StatisticRange& range);
    void setTabLook(std::int32_t page, bool lit);

    void onClosePressed(const Core::Message&);
    void onTabPressed(const Core::Message& message);
    void onTabFocus(const Core::Message& message);
    void onTabUnfocus(const Core::Message& message);
    void onSwitchPressed(const Core::Message&);
    void onAdvisorSelected(const Core::Message&);
    void onInfoSelected(const Core::Message&);
    void onKindChanged(const Core::Message&);
    void onModeChanged(const Core::Message&);
    void onAdvisorSignal(const Core::Message&);
    void onNewDaySignal(const Core::Message&);
    void onViewportChanged(const Core::Message&);
    void onGraphMove(const Core::Message&);
    void onGraphLeft(const Core::Message&);
    std::int32_t tabOf(const Core::Message& message) const;

    Context m_context;
    std::int32_t m_page = kNoPage;
    std::int32_t m_statisticKind = 0;
    std::int32_t m_resultMode = 2;
    std::int32_t m_selectedInfo = -1;
    bool m_playOnSelect = false;
    bool m_graphTooltip = false;
    DialogSize m_window;
    std::int32_t m_firstStep = 0;
    std::int32_t m_lastStep = 0;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 0;

    Core::RefPtr<GuiButton> m_close;
    std::array<Core::RefPtr<GuiButton>, kPages> m_tabs;
    Core::RefPtr<GuiButton> m_switch;
    Core::RefPtr<GuiMouseControlButton> m_graph;
    std::vector<Core::RefPtr<GuiFocusElement>> m_tooltips;
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiScrollText> m_details;
    Core::RefPtr<GuiTextField> m_advisorNote;
    Core::RefPtr<GuiTextField> m_emptyText;
    Core::RefPtr<GuiTextField> m_resultHeadline;
    std::array<Core::RefPtr<GuiTextField>, kResultRows> m_resultNames;
    std::array<Core::RefPtr<GuiTextField>, kResultRows> m_result30;
    std::array<Core::RefPtr<GuiTextField>, kResultRows> m_result10;
    std::array<Core::RefPtr<GuiTextField>, kCounterRows> m_counterNames;
    std::array<Core::RefPtr<GuiTextField>, kCounterRows> m_counterValues;
    Core::RefPtr<GuiTextField> m_unit;
    Core::RefPtr<GuiTextField> m_period;
    std::array<Core::RefPtr<GuiTextField>, 4> m_corners;
    std::array<Core::RefPtr<GuiTextField>, 5> m_achievementTexts;
    Core::RefPtr<GuiList> m_advisorList;
    Core::RefPtr<GuiList> m_infoList;
    Core::RefPtr<GuiList> m_achievementList;
    Core::RefPtr<GuiListHorizontal> m_kinds;
    Core::RefPtr<GuiListHorizontal> m_modes;
    Core::RefPtr<GuiMissions> m_missions;
};

} // namespace NGFxGUI

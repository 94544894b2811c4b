#pragma once
// The mission panel that the tavern, the town hall, the guild hall, the town gate and the
// logbook embed: the list of the missions its mode offers or runs, the details of the selected
// mission with its buttons (abort or delete, accept, fulfil, repay), an info part with the
// mode's texts and, where the movie has one, the treasure map of a logbook mission. It reads and
// acts on the missions through the GUI player's mission host.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/GuiScreen.h"
#include "services/gui/MissionHost.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace NGFxGUI {

class GuiButton;
class GuiScrollText;
class GuiTextField;

// A row of the mission list: the mission's title, id, state (4 failed, 5 done), mode and avatar.
class MissionListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "MissionListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    MissionListItem(const char16_t* text, std::int32_t id, std::int32_t state, std::int32_t mode,
                    std::int32_t avatar);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    std::int32_t avatar = 0;
    std::int32_t state = kMissionOffered;
    std::int32_t mode = 0;
};

class GuiMissions : public GuiScreen {
    NGFXGUI_TYPE(GuiMissions, GuiScreen)

public:
    // Panel modes.
    static constexpr std::int32_t kTavern = 0;
    static constexpr std::int32_t kTownHall = 1;
    static constexpr std::int32_t kGuildHall = 2;
    static constexpr std::int32_t kTownGate = 3;
    static constexpr std::int32_t kLogbook = 6;
    // The logbook's list flags and scroll track.
    static constexpr std::uint32_t kLogbookListFlags = 516;
    static constexpr double kLogbookTrackLength = 331.0;
    static constexpr std::int32_t kMapPieces = 9;
    static constexpr std::uint32_t kHeadlineColour = 0xDACFBB;

    explicit GuiMissions(const char* path);
    ~GuiMissions() override;

    // Binds the elements, subscribes to the buttons, the list and the mission signal, and fills
    // the panel; false when a button, the scroll text or the list is missing.
    bool init(std::int32_t mode, std::int32_t listChoice, std::uint32_t visibleRows, GuiTextField* owner,
              bool withInfo);
    // Builds list, details and info again from the mission host (modes 0 to 3).
    void refresh();
    // The panel clip's "_visible"; the details kept after an accept go.
    void setVisible(bool visible);

    std::int32_t mode() const { return m_mode; }
    std::int32_t listChoice() const { return m_listChoice; }
    std::int32_t selectedMission() const { return m_selected; }
    bool keepsDetails() const { return m_keepDetails; }
    GuiList* list() const { return m_list.get(); }
    GuiButton* acceptButton() const { return m_accept.get(); }
    GuiButton* cancelButton() const { return m_cancel.get(); }
    GuiScrollText* detailsText() const { return m_details.get(); }

private:
    MissionHost* host() const;
    std::string childPath(const char* child) const;
    void fillList(const std::vector<MissionEntry>& entries);
    void fillLogbook();
    void updateSelection();
    void showDetails(std::int32_t id);
    void showLogbookDetails(std::int32_t id);
    void setDetailButtons(std::uint32_t flags, std::int32_t abortLabel);
    void showInfo(const char* textId);
    Core::WideString modeText(const char* id) const;
    bool treasureMapShown() const;

    void onAcceptPressed(const Core::Message&);
    void onCancelPressed(const Core::Message&);
    void runAction(std::int32_t action);
    void onSelectionChanged(const Core::Message&);
    void onMissionChanged(const Core::Message& message);

    std::int32_t m_mode = kLogbook;
    std::int32_t m_listChoice = 3;
    bool m_withInfo = false;
    bool m_keepDetails = false;
    std::int32_t m_selected = -1;
    double m_acceptX = 0.0;
    double m_cancelX = 0.0;
    // The action ids the two buttons carry now: 1 abort or delete, 2 accept, 4 fulfil.
    std::int32_t m_acceptAction = 0;
    std::int32_t m_cancelAction = 0;
    Core::RefPtr<GuiButton> m_accept;
    Core::RefPtr<GuiButton> m_cancel;
    Core::RefPtr<GuiScrollText> m_details;
    Core::RefPtr<GuiTextField> m_infoHeadline;
    Core::RefPtr<GuiTextField> m_infoText;
    Core::RefPtr<GuiTextField> m_owner;
    Core::RefPtr<GuiList> m_list;
    Core::RefPtr<GuiFocusElement> m_treasureMap;
    Core::RefPtr<GuiFocusElement> m_mapPicture;
    Core::RefPtr<GuiFocusElement> m_cross;
    std::array<Core::RefPtr<GuiFocusElement>, kMapPieces> m_pieces;
    Core::RefPtr<GuiFocusElement> m_mask;
    float m_mapX = 0.0f;
    float m_mapY = 0.0f;
    float m_mapWidth = 0.0f;
    float m_mapHeight = 0.0f;
};

} // namespace NGFxGUI

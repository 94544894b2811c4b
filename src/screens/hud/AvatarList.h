#pragma once
// The avatars of the other players of a network game, in the overlay's avatar list: per player
// the avatar picture, the town he trades in and the icons of his state (sea battle, speech, fast
// forward, pause), each icon with its tooltip.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "screens/common/ClipListElement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"

#include <array>
#include <cstdint>

namespace NGFxGUI {

// The town icon's frame label of the town index; none for 40 and above.
const char* avatarTownLabel(std::int32_t town);

class AvatarListItem : public GuiListItem {
public:
    static constexpr std::uint8_t kNoTown = 255;

    AvatarListItem(std::int32_t slot, std::uint32_t flags);

    void fillRow(GuiListElement* row, bool force) override;

    Core::WideString name;
    Core::WideString secondText;
    std::uint8_t slot = 0;
    std::uint8_t avatar = 0;
    std::uint8_t town = kNoTown;
    bool fastForward = false;
    bool further = false;
    bool speech = false;
    bool seaBattle = false;
    bool paused = false;
};

class AvatarListElement : public ClipListElement {
    NGFXGUI_TYPE(AvatarListElement, ClipListElement)

public:
    // The tooltip field ids of the state icons.
    static constexpr std::int32_t kSpeechTooltip = 145;
    static constexpr std::int32_t kFastForwardTooltip = 146;
    static constexpr std::int32_t kSeaBattleTooltip = 147;
    static constexpr std::int32_t kPauseTooltip = 148;

    AvatarListElement(const char* path, std::int32_t elementId);

    GuiButton* mask() const { return m_mask.get(); }
    GuiFocusElement* townIcon() const { return m_town.get(); }
    // Sea battle, speech, fast forward, pause.
    GuiFocusElement* stateIcon(std::size_t index) const
    {
        return index < m_icons.size() ? m_icons[index].get() : nullptr;
    }

private:
    void bindChildren() override;
    void releaseChildren() override;
    void onMaskRollOver(const Core::Message&);
    void onMaskRollOut(const Core::Message&);
    void onMaskPressed(const Core::Message&);

    Core::RefPtr<GuiButton> m_mask;
    Core::RefPtr<GuiFocusElement> m_town;
    std::array<Core::RefPtr<GuiFocusElement>, 4> m_icons;
};

} // namespace NGFxGUI

/*
 * Passes a battle id to its focus element base as the tooltip id, but only when it differs from
 * the stored one.
 */
#include "screens/SeabattleMinimapIcon.h"

namespace NGFxGUI {

SeabattleMinimapIcon::SeabattleMinimapIcon(const char* path, std::int32_t userValue, std::int32_t elementId)
    : GuiFocusElement(path, userValue, elementId)
{
}

SeabattleMinimapIcon::~SeabattleMinimapIcon() = default;

void SeabattleMinimapIcon::showBattle(std::int32_t id)
{
    if (id != m_id) {
        m_id = id;
        setTooltipId(id);
    }
}

} // namespace NGFxGUI

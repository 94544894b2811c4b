/*
 * Passes its constructor arguments straight to the focus element base; setId stores one id and
 * gives the tooltip the same value.
 */
#include "screens/seabattle/SeabattleMinimapIcon.h"

namespace NGFxGUI {

SeabattleMinimapIcon::SeabattleMinimapIcon(const char* path, std::int32_t userValue, std::int32_t elementId)
    : GuiFocusElement(path, userValue, elementId)
{
}

SeabattleMinimapIcon::~SeabattleMinimapIcon() = default;

void SeabattleMinimapIcon::setId(std::int32_t id)
{
    m_id = id;
    setTooltipId(id);
}

} // namespace NGFxGUI

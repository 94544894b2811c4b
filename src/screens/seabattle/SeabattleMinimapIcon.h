#pragma once
// A sea battle's icon on the HUD's minimap: a focus element that shows the battle's tooltip and
// keeps the id of the battle it shows (the tooltip id follows it).
#include "services/gui/GuiFocusElement.h"

#include <cstdint>

namespace NGFxGUI {

class SeabattleMinimapIcon : public GuiFocusElement {
    NGFXGUI_TYPE(SeabattleMinimapIcon, GuiFocusElement)

public:
    SeabattleMinimapIcon(const char* path, std::int32_t userValue, std::int32_t elementId);
    ~SeabattleMinimapIcon() override;

    std::int32_t id() const { return m_id; }
    // The battle's id becomes the id and the tooltip id.
    void setId(std::int32_t id);

private:
    std::int32_t m_id = -1;
};
static_assert(SeabattleMinimapIcon::kTypeId == 0x1CA446A8u);

} // namespace NGFxGUI

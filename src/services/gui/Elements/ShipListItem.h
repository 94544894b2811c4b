#pragma once
// The rows of the fleet screens' ship lists: the record with the ship's type, level and two bars
// (each part drawn again only when its value changed), and the row element with the row's mask
// button and its level button.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiList.h"

#include <cstdint>

namespace NGFxGUI {

class GuiButton;
class GuiMouseControlButton;

class ShipListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "ShipListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);
    // Ship types 0..8 (8 a cart), levels 0..9; a bar's mask is this wide when full.
    static constexpr std::int32_t kShipTypes = 9;
    static constexpr std::int32_t kLevels = 10;
    static constexpr double kBarWidth = 93.0;

    // The rule tables' number of ship types: types below it show the red bar.
    explicit ShipListItem(std::int32_t shipTypeCount);

    // The row's fields (text " ") and its five values; a value's changed flag is set only when
    // it differs.
    void set(bool selectable, bool selected, std::int32_t level, double firstBar, double secondBar, std::int32_t id,
             bool checked, std::int32_t shipType);
    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    // The frame labels of "button_set.icon" and "button_set.sterne"; none outside the tables.
    static const char* shipTypeLabel(std::int32_t type);
    static const char* levelLabel(std::int32_t level);

    bool selectedChanged = true;
    bool typeChanged = true;
    bool levelChanged = true;
    bool firstBarChanged = true;
    bool secondBarChanged = true;
    bool shipSelected = false;
    std::int32_t shipType = 0;
    std::int32_t level = 0;
    double firstBar = 0.0;
    double secondBar = 0.0;

private:
    std::int32_t m_shipTypeCount;
};

class ShipListElement : public GuiListElement {
    NGFXGUI_TYPE(ShipListElement, GuiListElement)

public:
    ShipListElement(const char* path, std::int32_t elementId);
    ~ShipListElement() override;

    // The row factory of ship lists: (row clip path, row index, element id), one reference.
    static GuiListElement* create(const char* path, std::int32_t row, std::int32_t elementId);

    // The row's own binding, then its mask button, whose focus, presses and wheel act as the
    // row's, and its level button.
    void bindClip() override;

    GuiMouseControlButton* maskButton() const { return m_mask.get(); }
    GuiButton* levelButton() const { return m_level.get(); }

private:
    void onMaskFocus(const Core::Message&);
    void onMaskUnfocus(const Core::Message&);
    void onMaskPressed(const Core::Message&);
    void onMaskWheel(const Core::Message& message);

    Core::RefPtr<GuiMouseControlButton> m_mask;
    Core::RefPtr<GuiButton> m_level;
};

} // namespace NGFxGUI

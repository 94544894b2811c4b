#pragma once
// A row of the trade screens' goods lists: the good's icon, the mark of the goods the town
// produces, and the row's text centred in the row's colour.

#include "database/GameNumbers.h"
#include "services/gui/Elements/GuiList.h"

#include <cstdint>

namespace NGFxGUI {

class TradeGoodListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "TradeGoodListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);
    // Goods 0..19; 20 is none.
    static constexpr std::int32_t kNoGood = static_cast<std::int32_t>(Database::kNoGood);

    TradeGoodListItem(const char16_t* text, std::int32_t id, std::int32_t colour, std::int32_t good, bool production);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    // The frame label of "button_set.icon"; none outside 0..20.
    static const char* goodLabel(std::int32_t good);

    std::int32_t good = kNoGood;
    bool production = false;
};

} // namespace NGFxGUI

#pragma once
// An entry of the fleet list's trade-route list: drawn as any horizontal-list entry; the flag
// tells the page whether the entry is a convoy or a cart train.

#include "services/gui/Elements/GuiListHorizontal.h"

#include <cstdint>

namespace NGFxGUI {

class ConvoyTradeRouteListfeldItem : public GuiListHorizontalItem {
public:
    static constexpr const char* kTypeName = "ConvoyTradeRouteListfeldItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    ConvoyTradeRouteListfeldItem(std::int32_t id, const char16_t* text, std::int32_t colour, bool convoy)
        : GuiListHorizontalItem(false, id, text, colour), isConvoy(convoy ? 1 : 0)
    {
    }

    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListHorizontalItem* cast(std::uint32_t id) override
    {
        return id == kTypeId ? this : GuiListHorizontalItem::cast(id);
    }
    const GuiListHorizontalItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListHorizontalItem::cast(id);
    }

    std::uint8_t isConvoy = 1;
};

} // namespace NGFxGUI

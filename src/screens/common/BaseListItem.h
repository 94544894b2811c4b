#pragma once
// The rows of the fleet list: the records that carry a row's values (a convoy, a ship, a cart
// train or a town's free carts) and the row elements that bind a row clip and its icons and
// texts. Each icon of a row is a focus element of its own that hands the focus to the row, so
// the whole row reacts as one button however the mouse crosses its parts, while the icon's
// tooltip shows. The records are given the town list whose names their order texts show.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ClipListElement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Client {
class UiProxyTownList;
} // namespace Client

namespace NGFxGUI {

// The frame of the row icons by icon index: ship types 0..7, 8 the cart, 9 + good the goods,
// 29 the empty frame; none beyond.
const char* fleetIconFrame(std::int32_t index);
inline constexpr std::int32_t kCartIcon = 8;
inline constexpr std::int32_t kNoIcon = 0xFF;
inline constexpr double kConditionBarWidth = 93.0;

// The localised name of the town at the position of the town list; empty for -1 or a position
// the list does not hold.
Core::WideString fleetTownText(const Client::UiProxyTownList& towns, std::int32_t townIndex);

class BaseListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "BaseListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    BaseListItem(const Client::UiProxyTownList& towns, std::int32_t id, const char16_t* text);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override { return id == kTypeId ? this : GuiListItem::cast(id); }

    std::int32_t iconType = kNoIcon;
    std::int32_t orderKind = 12;
    std::int32_t townIndex = -1;
    std::int32_t goods = 0;

protected:
    const Client::UiProxyTownList& towns() const { return *m_towns; }

private:
    const Client::UiProxyTownList* m_towns;
};

class ShipsListItem : public BaseListItem {
public:
    static constexpr const char* kTypeName = "ShipsListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    using BaseListItem::BaseListItem;

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : BaseListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override { return id == kTypeId ? this : BaseListItem::cast(id); }

    std::int32_t cannons = 0;
};

class ConvoiListItem : public ShipsListItem {
public:
    static constexpr const char* kTypeName = "ConvoiListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    using ShipsListItem::ShipsListItem;

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : ShipsListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override { return id == kTypeId ? this : ShipsListItem::cast(id); }

    std::int32_t ships = 0;
    std::int32_t crew = 0;
    std::int32_t targetTownIndex = -1;
    double condition = 0.0;
    float days = 0.0f;
};

class TreckListItem : public BaseListItem {
public:
    static constexpr const char* kTypeName = "TreckListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    using BaseListItem::BaseListItem;

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : BaseListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override { return id == kTypeId ? this : BaseListItem::cast(id); }

    std::int32_t carts = 0;
    std::int32_t guards = 0;
    std::int32_t targetTownIndex = -1;
    float days = 0.0f;
};

// The row of a town where the player keeps free carts: the town's id, the cart icon, "in the
// town" at the town's list position, and the capacity of one cart as its goods.
Core::RefPtr<BaseListItem> makeFreeCartsItem(const Client::UiProxyTownList& towns, std::int32_t townId,
                                             std::int32_t townIndex, std::int32_t carts, std::int32_t cartCapacity);

// A row of a fleet list: the goods icon, the hit mask, the order display and the goods text.
class BaseListElement : public ClipListElement {
    NGFXGUI_TYPE(BaseListElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;
    static constexpr std::int32_t kRollOver = 11;
    static constexpr std::int32_t kRollOut = 12;
    static constexpr std::int32_t kChildMouseMask = 13;

    using ClipListElement::ClipListElement;

    GuiTextFieldUtility* order() const { return m_order.get(); }
    GuiButton* mask() const { return m_mask.get(); }
    GuiFocusElement* icon(const char* name) const;
    GuiTextField* text(const char* name) const;

protected:
    void bindChildren() override;
    void releaseChildren() override;
    // A focus child below "button_set." with its user value and tooltip kind.
    void addIcon(const char* name, std::int32_t userValue, std::int32_t tooltip);
    void addText(const char* name);

private:
    struct Child {
        std::string name;
        Core::RefPtr<GuiFocusElement> element;
    };
    struct Text {
        std::string name;
        Core::RefPtr<GuiTextField> field;
    };

    void onChildFocus(const Core::Message&);
    void onChildUnfocus(const Core::Message&);
    void onChildRollOver(const Core::Message&);
    void onChildRollOut(const Core::Message&);
    void onChildWheel(const Core::Message&);

    std::vector<Child> m_icons;
    std::vector<Text> m_texts;
    Core::RefPtr<GuiButton> m_mask;
    Core::RefPtr<GuiTextFieldUtility> m_order;
};

class ShipsListElement : public BaseListElement {
    NGFXGUI_TYPE(ShipsListElement, BaseListElement)

public:
    using BaseListElement::BaseListElement;

protected:
    void bindChildren() override;
};

class ConvoyListElement : public ShipsListElement {
    NGFXGUI_TYPE(ConvoyListElement, ShipsListElement)

public:
    using ShipsListElement::ShipsListElement;

protected:
    void bindChildren() override;
};

class TreckListElement : public BaseListElement {
    NGFXGUI_TYPE(TreckListElement, BaseListElement)

public:
    using BaseListElement::BaseListElement;

protected:
    void bindChildren() override;
};

} // namespace NGFxGUI

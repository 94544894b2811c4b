#pragma once
// The rows of the trading office's two lists: the goods page's stock, consumption and
// production of one good, and the administrator page's order of one good with its amount and
// price controls, its good button and its lock.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ClipListElement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiValueControl.h"

#include <cstdint>

namespace Client {
class UiProxyOffice;
} // namespace Client

namespace NGFxGUI {

// The colour-state frame labels 0..3: "disable", "yellow", "red", "normal".
const char* officeStateLabel(std::uint32_t state);

class KontorGoodsListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "KontorGoodsListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    explicit KontorGoodsListItem(std::int32_t good);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    std::int32_t stock = 0;
    std::int32_t consumption = 0;
    std::int32_t production = 0;
    std::int32_t state = 0;
    bool producer = false;
    std::int32_t good = 0;
};

class KontorGoodsListElement : public ClipListElement {
    NGFXGUI_TYPE(KontorGoodsListElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;

    KontorGoodsListElement(const char* path, std::int32_t elementId);

    GuiFocusElement* ware() const { return m_ware.get(); }
    GuiTextField* consumptionText() const { return m_consumption.get(); }
    GuiTextField* productionText() const { return m_production.get(); }

private:
    void bindChildren() override;
    void releaseChildren() override;

    Core::RefPtr<GuiFocusElement> m_ware;
    Core::RefPtr<GuiTextField> m_consumption;
    Core::RefPtr<GuiTextField> m_production;
};

class KontorAdminListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "KontorAdminListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);
    static constexpr std::int32_t kAddRow = 20;

    KontorAdminListItem(std::int32_t id, const Client::UiProxyOffice* office, bool producer);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    // The price control's range: nine tenths to twice the base price; 0..100 for the "add" row.
    static std::int32_t lowestPrice(std::int32_t basePrice) { return basePrice * 9 / 10; }
    static std::int32_t highestPrice(std::int32_t basePrice) { return basePrice * 2; }

    bool locked = false;
    std::int32_t amount = 0;
    std::int32_t price = 0;
    std::int32_t good = kAddRow;
    bool producer = false;
    std::int32_t basePrice = 0;
    std::int32_t amountLimit = 0;
};

class KontorAdminListElement : public ClipListElement {
    NGFXGUI_TYPE(KontorAdminListElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;
    // What the row posts, from its amount or price control, when the control's value changed.
    static constexpr std::int32_t kValueEdited = 34;
    static constexpr std::int32_t kChildMouseMask = 13;

    KontorAdminListElement(const char* path, std::int32_t elementId, std::int32_t row);

    std::int32_t row() const { return m_row; }
    GuiValueControl* amountControl() const { return m_amount.get(); }
    GuiValueControl* priceControl() const { return m_price.get(); }
    GuiButton* goodButton() const { return m_good.get(); }
    GuiButton* lockButton() const { return m_lock.get(); }
    // The good the row shows (20 for the "add" row), set by the fill.
    std::int32_t good = KontorAdminListItem::kAddRow;

private:
    void bindChildren() override;
    void releaseChildren() override;
    void onChildWheel(const Core::Message&);
    void onAmountStepped(const Core::Message&);
    void onPriceStepped(const Core::Message&);

    std::int32_t m_row;
    Core::RefPtr<GuiValueControl> m_amount;
    Core::RefPtr<GuiValueControl> m_price;
    Core::RefPtr<GuiButton> m_good;
    Core::RefPtr<GuiButton> m_lock;
};

} // namespace NGFxGUI

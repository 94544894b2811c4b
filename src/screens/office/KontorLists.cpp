/*
 * Fills and wires the rows of two lists: one shows a good's stock, consumption and production, the
 * other edits an amount and a price for a good. The list items hold the values, and the list
 * elements own the clip's child controls. A fill runs the base class first, then casts the row to
 * its element type and pushes the item's values into those controls. Edits travel the other way: a
 * stepped control makes its row post a message to the movie's queue, unless the row is the "add"
 * row.
 */
#include "screens/office/KontorLists.h"

#include "client/Ui/TextIds.h"
#include "screens/trade/GuiTrade.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/GuiMovieBase.h"

#include <algorithm>
#include <string>

namespace NGFxGUI {

// Pins the type id at compile time, so a change that alters the id stops the build.
static_assert(KontorAdminListElement::kTypeId == 0xF3757048u);

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr std::uint32_t kAlignCentre = 2;
constexpr std::uint32_t kBlack = 0;
constexpr const char* kStateLabels[] = {"disable", "yellow", "red", "normal"};
constexpr std::int32_t kAddRowHighestPrice = 100;

Core::WideString numberText(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

// The tooltip kind of a field text; 0 when no kind shows it.
std::int32_t tooltipKindOf(const char* id)
{
    // Linear search over kinds 1 to 161; the first match wins, which keeps 0 free to mean not
    // found.
    for (std::uint32_t kind = 1; kind <= 161; ++kind) {
        if (std::string(Client::tooltipFieldTextId(kind)) == id) {
            return static_cast<std::int32_t>(kind);
        }
    }
    return 0;
}

} // namespace

// Callers cast a signed state to unsigned, so -1 becomes a huge index and falls back to "disable"
// like any state above 3.
const char* officeStateLabel(std::uint32_t state) { return state < std::size(kStateLabels) ? kStateLabels[state] : "disable"; }

// ---- the goods page's rows

KontorGoodsListItem::KontorGoodsListItem(std::int32_t good) : GuiListItem(good, 0, u"", 0), good(good) {}

// The common part and the stock text are set for whatever row type arrives; the figures need the
// cast to succeed, so a row of another type stops halfway without error.
void KontorGoodsListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, force);
    row->gotoAndStopChild("button_set.ware.button_set.icon", goodFrameLabel(good));
    row->setVariableBool("button_set.ware.button_set.prod._visible", producer);
    if (row->ensureTextChild()) {
        row->textChild()->setTextFormatted(numberText(stock).view(), kAlignCentre, kBlack, false);
    }
    auto* element = guiCast<KontorGoodsListElement>(row);
    if (element == nullptr) {
        return;
    }
    if (GuiFocusElement* ware = element->ware()) {
        ware->setTooltipId(good);
    }
    const char* label = officeStateLabel(static_cast<std::uint32_t>(state));
    const auto figure = [&](GuiTextField* field, const char* frame, std::int32_t value) {
        if (field != nullptr) {
            // A figure below 1 is written as a single blank and its frame is hidden, so a value of
            // 0 shows nothing instead of "0".
            field->setTextFormatted(value >= 1 ? numberText(value).view() : std::u16string_view(u" "), kAlignCentre,
                                    kBlack, false);
        }
        row->gotoAndStopChild(frame, label);
        row->setVariableBool((std::string(frame) + "._visible").c_str(), value >= 1);
    };
    figure(element->consumptionText(), "button_set.frame_text_1", consumption);
    figure(element->productionText(), "button_set.frame_text_2", production);
}

KontorGoodsListElement::KontorGoodsListElement(const char* path, std::int32_t elementId)
    : ClipListElement(path, elementId, OnBind::Keep, kClickSound)
{
}

void KontorGoodsListElement::bindChildren()
{
    m_ware = add<GuiFocusElement>("ware", KontorAdminListElement::kChildMouseMask, 0, ControlParts::freshElementId());
    GuiTooltipp::attach(0, m_ware.get(), nullptr, GuiTooltipp::kGood);
    m_consumption = addText("text_consumption");
    m_production = addText("text_production");
}

void KontorGoodsListElement::releaseChildren()
{
    // The accessors return null from here on, which is why fillRow tests each child before using
    // it.
    m_ware = nullptr;
    m_consumption = nullptr;
    m_production = nullptr;
}

// ---- the administrator page's rows

KontorAdminListItem::KontorAdminListItem(std::int32_t id, const Client::UiProxyOffice*, bool producer)
    : GuiListItem(id, 0, u"", 0), producer(producer)
{
}

// Copies the order into the row's controls. Goods below kAddRow get both value controls and the
// producer mark, while the "add" row hides them and shows its add icon instead.
void KontorAdminListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, force);
    auto* element = guiCast<KontorAdminListElement>(row);
    if (element == nullptr) {
        return;
    }
    // The step handlers have no access to the item, so the row keeps the good itself to recognise
    // the "add" row.
    element->good = good;
    const bool isGood = good < kAddRow;
    if (GuiButton* lock = element->lockButton()) {
        lock->setChecked(locked);
        lock->updateState();
    }
    for (GuiValueControl* control : {element->amountControl(), element->priceControl()}) {
        if (control != nullptr) {
            control->setShown(isGood);
        }
    }
    row->gotoAndStopChild("button_set.ware.button_set.icon", goodFrameLabel(good));
    row->setVariableBool("button_set.ware.button_set.prod._visible", isGood && producer);
    row->setVariableBool("button_set.ware.button_set.icon_add._visible", !isGood);
    if (GuiButton* button = element->goodButton()) {
        // A good shows its name and base price; the "add" row (good 20) its field text.
        button->setTooltipId(good);
    }
    if (GuiValueControl* amountControl = element->amountControl()) {
        // The range is set before the value. A negative limit would make the clamp's bounds cross,
        // so the upper bound is at least 0.
        amountControl->setRange(0, amountLimit);
        amountControl->setValue(std::clamp(amount, 0, std::max(amountLimit, 0)));
    }
    if (GuiValueControl* priceControl = element->priceControl()) {
        // Integer arithmetic rounds the lower bound down: a base price of 15 gives 135 / 10 = 13
        // as the lowest and 30 as the highest price.
        const std::int32_t lowest = isGood ? lowestPrice(basePrice) : 0;
        const std::int32_t highest = isGood ? highestPrice(basePrice) : kAddRowHighestPrice;
        priceControl->setRange(lowest, highest);
        // std::clamp requires ordered bounds, and a negative base price would swap them: -10 gives
        // -9 and -20. Taking the min and max keeps the call valid.
        priceControl->setValue(std::clamp(price, std::min(lowest, highest), std::max(lowest, highest)));
    }
}

KontorAdminListElement::KontorAdminListElement(const char* path, std::int32_t elementId, std::int32_t row)
    : ClipListElement(path, elementId, OnBind::ShowAndEnable, kClickSound), m_row(row)
{
}

void KontorAdminListElement::bindChildren()
{
    const auto control = [&](const char* name) {
        auto made = addMade(name, 0, [](const char* path) {
            return Core::makeRef<GuiValueControl>(ControlParts::freshElementId(), 0, path, 0, 0);
        });
        // The wheel is reported by the child under the pointer, so each control and button is
        // connected to the handler that posts it again from the row.
        connect(*made, GuiMessage::kMouseWheel, &KontorAdminListElement::onChildWheel);
        return made;
    };
    m_amount = control("menge");
    m_price = control("preis");
    connect(*m_amount, GuiMessage::kValueStepped, &KontorAdminListElement::onAmountStepped);
    connect(*m_price, GuiMessage::kValueStepped, &KontorAdminListElement::onPriceStepped);
    const auto button = [&](const char* name) {
        auto made = addButton(name, kChildMouseMask, kClickSound);
        connect(*made, GuiMessage::kMouseWheel, &KontorAdminListElement::onChildWheel);
        return made;
    };
    m_good = button("ware");
    m_lock = button("button_lock");
    GuiTooltipp::attach(tooltipKindOf("ID_GUI_TTD_ADD_GOOD"), m_good.get(), nullptr, GuiTooltipp::kGoodWithBasePrice);
    GuiTooltipp::attach(tooltipKindOf("ID_GUI_TTB_STOREKEEEPER_SAVE"), m_lock.get(), nullptr, GuiTooltipp::kFieldText);
}

void KontorAdminListElement::releaseChildren()
{
    m_amount = nullptr;
    m_price = nullptr;
    m_good = nullptr;
    m_lock = nullptr;
}

void KontorAdminListElement::onChildWheel(const Core::Message&) { post(GuiMessage::kMouseWheel); }

// Tells listeners that the amount changed. The message carries the amount control's element id,
// which sets it apart from a price edit with the same kValueEdited code.
void KontorAdminListElement::onAmountStepped(const Core::Message&)
{
    if (good != KontorAdminListItem::kAddRow && movie() != nullptr) {
        movie()->queue().post(*Core::makeRef<GuiMessage>(m_amount->elementId(), kValueEdited, this));
    }
}

void KontorAdminListElement::onPriceStepped(const Core::Message&)
{
    if (good != KontorAdminListItem::kAddRow && movie() != nullptr) {
        movie()->queue().post(*Core::makeRef<GuiMessage>(m_price->elementId(), kValueEdited, this));
    }
}

} // namespace NGFxGUI

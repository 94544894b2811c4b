// The market's goods list tab: per good the town's stock, what it consumes and what it
// produces, with marks where the stock does not cover the consumption and where the workshops
// make less than they could. It only shows what the town list tells.
#include "screens/trade/GuiTrade.h"

#include "core/TextPlaceholders.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrade.h"
#include "l10n/L10n.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiTooltipp.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace NGFxGUI {

namespace {

constexpr std::uint32_t kBlack = 0;

// Formats a signed value as plain decimal text. The caller owns the returned string, so a view of
// it lasts only as long as that string or temporary.
Core::WideString number(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The goods list's rows.

ConsumptionListItem::ConsumptionListItem(std::int32_t id, std::int32_t colour, const char16_t* text)
    : GuiListItem(id, colour, text, static_cast<std::int32_t>(kAlignCentre))
{
}

// Stores the figures and derives the two warning frames from the unsigned inputs, before they are
// narrowed to signed fields. A stock of 10 against a consumption of 12 gives kShortFrame, while an
// equal stock gives 0. Production of 94 out of 100 gives 9400 < 9500 and so kIdleFrame; 95 out of
// 100 gives 0, and so does a capacity of 0. Markers above 4 become 5, which has no label.
void ConsumptionListItem::setFigures(std::int32_t ofGood, std::uint32_t marker, std::uint32_t inStock,
                                     std::uint32_t consumed, std::uint32_t produced, std::uint32_t capacity,
                                     bool producesHere)
{
    good = ofGood;
    stockMarker = static_cast<std::int32_t>(std::min<std::uint32_t>(marker, 5));
    stock = static_cast<std::int32_t>(inStock);
    consumption = static_cast<std::int32_t>(consumed);
    production = static_cast<std::int32_t>(produced);
    consumptionFrame = inStock < consumed ? kShortFrame : 0;
    // Wide enough that neither product wraps.
    productionFrame = std::uint64_t{produced} * 100u < std::uint64_t{capacity} * 95u ? kIdleFrame : 0;
    producedHere = producesHere;
    changed = true;
}

void ConsumptionListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    // The base call is forced whatever the caller asked for, and it comes first because the stock
    // text is written again below with this record's own number, alignment and colour.
    GuiListItem::fillRow(row, true);
    (void)force;
    row->updateState();
    auto* element = guiCast<ConsumptionListElement>(row);
    if (element != nullptr && element->ware() != nullptr) {
        GuiFocusElement& ware = *element->ware();
        ware.gotoAndStopChild("button_set.icon", goodFrameLabel(good));
        ware.setVariableBool("button_set.prod._visible", producedHere);
        // The good's number is the tooltip's data; the tooltip itself was attached once in
        // bindChildren, so a reused row only needs this number replaced.
        ware.setTooltipData(good);
    }
    if (const char* marker = stockMarkerLabel(stockMarker)) {
        row->gotoAndStopChild("button_set.stockmarker", marker);
    }
    if (row->ensureTextChild()) {
        row->textChild()->setTextFormatted(number(stock).view(), kAlignCentre, static_cast<std::uint32_t>(colour),
                                           false);
    }
    if (element == nullptr) {
        return;
    }
    if (GuiTextField* consumed = element->consumptionText()) {
        consumed->setTextFormatted(number(consumption).view(), kAlignCentre, kBlack, false);
    }
    row->gotoAndStopChildFrame("button_set.frame_text_1", consumptionFrame);
    if (GuiTextField* produced = element->productionText()) {
        // A good the town does not make shows a blank instead of a zero. The temporary string
        // behind the view lives until the end of this full expression, so the view stays valid for
        // the call but must not be kept in a variable.
        produced->setTextFormatted(producedHere ? number(production).view() : std::u16string_view(u" "), kAlignCentre,
                                   kBlack, false);
    }
    row->setVariableBool("button_set.frame_text_2._visible", producedHere);
    // The production frame is set only while its clip is shown, so the warning never appears for a
    // good the town does not produce.
    if (producedHere) {
        row->gotoAndStopChildFrame("button_set.frame_text_2", productionFrame);
    }
}

void ConsumptionListElement::releaseChildren()
{
    m_ware = nullptr;
    m_marker = nullptr;
    m_consumption = nullptr;
    m_production = nullptr;
}

// Fetches the row's parts and makes the two icons pass the wheel on. Both icons are dereferenced
// right after being fetched, so the clip must contain them; the two text fields may be null, which
// fillRow checks.
void ConsumptionListElement::bindChildren()
{
    m_ware = addWheelFocus("ware");
    connect(*m_ware, GuiMessage::kMouseWheel, &ConsumptionListElement::onChildWheel);
    GuiTooltipp::attach(GuiTooltipp::kFieldTextGood, m_ware.get(), nullptr, GuiTooltipp::kGood);
    m_marker = addWheelFocus("stockmarker");
    connect(*m_marker, GuiMessage::kMouseWheel, &ConsumptionListElement::onChildWheel);
    m_consumption = addText("text_consumption");
    m_production = addText("text_production");
}

// Sends the wheel message again as the row's own, so that the list hears it although the pointer
// is over a child.
void ConsumptionListElement::onChildWheel(const Core::Message&) { post(GuiMessage::kMouseWheel); }

// ---------------------------------------------------------------------------------------------
// The tab.

void GuiTrade::fillGoodsTab()
{
    Client::UiTownGoods goods;
    m_context.townList.fillTownGoods(goods);
    char town[32];
    // The town's number picks its name text, padded to two digits: town 7 gives ID_GUI_TOWN_07.
    std::snprintf(town, sizeof town, "ID_GUI_TOWN_%02d", static_cast<int>(goods.town));
    Core::WideString headline = Core::fromTextId("ID_GUI_MARKETHALL_CONSUMPTION_INFO");
    Core::textReplaceArg(headline, Core::fromTextId(town).view());
    m_goodsHeadline->setTextFormatted(headline.view(), ConsumptionListItem::kAlignCentre, kBlack, false);
    // A list that already holds one record per tradeable good is updated in place; a different
    // count, as on the first showing, rebuilds it.
    const std::int32_t count = m_context.trade.tradeableGoodsCount();
    writeConsumptionList(goods, m_goodsList->itemCount() != count);
}

void GuiTrade::fillConsumptionList()
{
    Client::UiTownGoods goods;
    m_context.townList.fillTownGoods(goods);
    writeConsumptionList(goods, true);
}

void GuiTrade::refreshConsumptionList()
{
    Client::UiTownGoods goods;
    m_context.townList.fillTownGoods(goods);
    writeConsumptionList(goods, false);
}

void GuiTrade::writeConsumptionList(const Client::UiTownGoods& goods, bool rebuild)
{
    // The loop is bounded by the amounts as well as by the tradeable goods. Levels and produced
    // flags are read with the same index and no check of their own, so they must be at least as
    // long; consumption and production may be shorter and then count as 0.
    const std::int32_t count =
        std::min(m_context.trade.tradeableGoodsCount(), static_cast<std::int32_t>(goods.amounts.size()));
    if (rebuild) {
        m_goodsList->clear();
    }
    for (std::int32_t good = 0; good < count; ++good) {
        const auto at = static_cast<std::size_t>(good);
        const Core::WideString stock = number(static_cast<std::int32_t>(goods.amounts[at]));
        ConsumptionListItem* record = nullptr;
        Core::RefPtr<ConsumptionListItem> made;
        if (rebuild) {
            made = Core::makeRef<ConsumptionListItem>(good, 0, stock.data());
            record = made.get();
        } else if (GuiListItem* found = m_goodsList->findItemById(good)) {
            // The cast yields null for a record of another type, which is then skipped. For a
            // match, the text, id and colour are replaced while the enabled, selected and
            // alignment values are kept.
            record = static_cast<ConsumptionListItem*>(found->cast(ConsumptionListItem::kTypeId));
            if (record != nullptr) {
                record->set(record->enabled, record->selected, stock.data(), good, 0, record->alignment);
            }
        }
        if (record == nullptr) {
            continue;
        }
        const std::uint32_t consumed = at < goods.consumption.size() ? goods.consumption[at].now : 0;
        const std::uint32_t produced = at < goods.production.size() ? goods.production[at].now : 0;
        const std::uint32_t capacity = at < goods.production.size() ? goods.production[at].full : 0;
        record->setFigures(good, goods.levels[at], goods.amounts[at], consumed, produced, capacity,
                           goods.produced[at] != 0);
        // A new record joins the list only after its figures are set, so the list never holds a
        // half-filled one.
        if (made) {
            m_goodsList->addItem(made.get());
        }
    }
    m_goodsList->fillRows();
}

} // namespace NGFxGUI

/*
 * Runs the cart depot screen on top of the shared building interior. Opening it builds a private
 * object view and camera for the preview, and closing releases both. The price and queue queries
 * read the player, town and rule data afresh on each call and store nothing. Build, cancel and
 * disassemble requests become actions pushed on the send queue, some of them after a dialog. Two
 * values live between calls: the selection, which is either the free carts or a train's id, and
 * the cancel mode, which the refund query and the cancel order both read.
 */
#include "client/Ui/UiProxyCartDepot.h"

#include "client/Action/Send/ActionPlayerCart.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/Helper/BaseCam.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/ObjectView.h"
#include "client/View/ViewMgr.h"
#include "components/Asset/Asset.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/animation/Transform.h"
#include "render/Camera.h"
#include "render/RenderTarget.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"

#include <algorithm>

namespace Client {

namespace {

namespace Rules = Shared::DbAccess;
using Database::GameDate;

constexpr float kPreviewTurnRate = 0.5f;
constexpr float kPreviewFactorA = 0.9f;
constexpr float kPreviewFactorB = 0.85f;
// A fixed aspect ratio for the preview camera. The cart looks stretched if its picture is shown in
// another shape.
constexpr float kPreviewAspect = 1.83f;

// Tells whether at least one good has a positive amount. Goods are numbered from 0 up to but not
// including kNoGood, and a trek without a cargo container counts as empty.
bool carriesGoods(const Database::Trek& trek)
{
    const Database::GoodsContainer* cargo = trek.cargo();
    if (cargo == nullptr) {
        return false;
    }
    for (std::uint32_t good = 0; good < Database::kNoGood; ++good) {
        if (cargo->amount(good) > 0) {
            return true;
        }
    }
    return false;
}

} // namespace

UiProxyCartDepot::UiProxyCartDepot() : UiBuildingInterior(kWindow, kInsideLoop) {}

// The client may be gone by now: only the proxy's own references go.
UiProxyCartDepot::~UiProxyCartDepot() = default;

// Opening needs a client and the base class's consent, otherwise no preview is made. Closing does
// its cleanup only when closeInterior reports success, so the preview and the selection stay
// untouched otherwise.
void UiProxyCartDepot::setOpen(bool open)
{
    if (open) {
        if (m_client == nullptr || !openInterior()) {
            return;
        }
        m_cancelMode = 0;
        createPreview();
    } else if (closeInterior()) {
        releasePreview();
        m_selection = kFreeCarts;
    }
}

void UiProxyCartDepot::reset()
{
    // Must run before setClient(nullptr), because releasePreview reaches the view manager through
    // the client to take the view out of it.
    releasePreview();
    m_selection = kFreeCarts;
    m_cancelMode = 0;
    setClient(nullptr);
}

// Builds the camera first, since the view is created with a pointer to it. Each later stage may
// fail and leave the rest unset: without a view there is no object, and without the asset the view
// stays empty. releasePreview copes with each of these partial states.
void UiProxyCartDepot::createPreview()
{
    ViewMgr* views = m_client->getViewMgr();
    if (views == nullptr) {
        return;
    }
    m_camera = Core::makeRef<GameCam>(m_client);
    Shared::CameraView record;
    if (const Shared::DataMgr* data = rules()) {
        // Takes the stored camera record as a base when the rules are loaded. Position and target
        // are overwritten below in either case, so only the record's other fields come from the
        // data.
        record = data->cameraViews.views[Shared::CameraViewData::ShipyardPreview];
    }
    // The cart stands before the camera, seen a little from above.
    record.position = {0.0f, 10.0f, -11.0f, 0.0f};
    record.target = {0.0f, 1.0f, 0.0f, 0.0f};
    m_camera->configure(record);
    m_camera->setAutoTurnRate(kPreviewTurnRate);
    m_camera->setZoomFactors(kPreviewFactorA, kPreviewFactorB);
    m_camera->setMode(GameCam::Preview);
    if (Render::Camera* camera = m_camera->getCamera()) {
        camera->setPerspective(BaseCam::kFieldOfView, kPreviewAspect, BaseCam::kNearDistance, BaseCam::kFarDistance);
    }
    m_view = views->addObjectView(ObjectView::kCartDepotPass, ObjectView::kCartDepotTarget,
                                  ObjectView::kCartDepotDepth, m_camera.get());
    if (!m_view) {
        return;
    }
    if (Core::RefPtr<Components::Asset> asset = ObjectLookup::lookUpAsset(m_client, kPreviewAsset)) {
        anim::Transform placement = anim::Transform::identity();
        placement.setTranslation({1.0f, 0.0f, -1.0f, 1.0f});
        m_previewObject = m_view->createObject(asset.get(), placement);
    }
}

// Can be called repeatedly and after a half-finished createPreview. The view leaves the manager
// before it is released, and the camera goes last because the view was given a bare pointer to it.
void UiProxyCartDepot::releasePreview()
{
    if (m_view) {
        if (ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr) {
            views->removeObjectView(m_view.get());
        }
        m_view->release();
        m_view.reset();
    }
    m_camera.reset();
    m_previewObject = 0;
}

// Returns a borrowed texture, or null while there is neither a set picture nor a view with a
// colour target.
Render::Texture* UiProxyCartDepot::previewImage() const
{
    if (preview) {
        return preview.get();
    }
    const Render::RenderTarget* target = m_view ? m_view->colourTarget() : nullptr;
    return target != nullptr ? target->texture() : nullptr;
}

// --- prices and orders ---

bool UiProxyCartDepot::buildInfo(CartBuildInfo& info) const
{
    // Clears old contents first, so a reused record does not collect materials twice. With the
    // player, town or rules absent the caller still gets true, along with zero prices and
    // affordable false.
    info = CartBuildInfo{};
    const Database::Trader* own = player();
    const Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (own == nullptr || current == nullptr || data == nullptr) {
        return true;
    }
    const Shared::CartData& cart = data->tradeSystem.cart;
    info.capacity = cart.capacity;
    info.buildTime = Rules::cartBuildDuration(*data);
    info.dailyCosts = static_cast<std::int32_t>(cart.dailyCosts);
    for (std::size_t slot = 0; slot < cart.constructionGoods.size(); ++slot) {
        // Goods and amounts are parallel arrays. A slot whose good is kNoGood or above is unused
        // and is left out, so the list may be shorter than the array.
        if (cart.constructionGoods[slot] < Database::kNoGood) {
            info.materials.emplace_back(cart.constructionGoods[slot], cart.constructionAmounts[slot]);
        }
    }
    info.price = Rules::cartBuildCost(*data, *current);
    // The price covers materials and labour together, so taking off the worker's share leaves the
    // materials. A price of 500 with 120 for labour would give 400 - 20 = 380.
    info.goodsCost = info.price - static_cast<std::int32_t>(cart.constructionCostsWorker);
    // Keeps only the low byte of the duration: 7 stays 7, while 263 would also become 7.
    info.daysPerOrder = info.buildTime & 0xFF;
    info.affordable = own->money() >= info.price;
    return true;
}

// Works out when a cart ordered now would be finished, leaving the date untouched on failure.
// Orders are built one after another, so the new one waits for the whole queue.
bool UiProxyCartDepot::nextOrderDate(Database::GameDate& date) const
{
    const Database::Town* current = town();
    const Database::World* shown = world();
    const Shared::DataMgr* data = rules();
    if (current == nullptr || shown == nullptr || data == nullptr) {
        return false;
    }
    const std::uint32_t orders = current->cartOrders.carts;
    const std::uint32_t days = Rules::cartBuildDuration(*data);
    const std::uint32_t now = shown->worldTime();
    // The countdown covers the cart in work, and each order then adds one full duration: orders -
    // 1 for those still waiting and one for the new cart. With 2 orders, a countdown of 3 and 7
    // days per cart, the result is 3 + 2 * 7 = 17 days from now. An empty queue gives just 7.
    const std::uint32_t step = orders > 0 ? now + current->cartOrders.countdown * GameDate::kStepsPerDay +
                                                orders * days * GameDate::kStepsPerDay
                                          : now + days * GameDate::kStepsPerDay;
    date.fromStep(step);
    return true;
}

// Lists the town's queue in building order, with the player's name in each row. The rows are
// cleared first, so missing data or an empty queue gives an empty list.
void UiProxyCartDepot::orderQueue(std::vector<CartOrderRow>& rows) const
{
    rows.clear();
    const Database::Trader* own = player();
    const Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (own == nullptr || current == nullptr || data == nullptr || current->cartOrders.carts == 0) {
        return;
    }
    const Shared::NameMgr* names = namesOf(m_client);
    const std::uint32_t days = Rules::cartBuildDuration(*data);
    const std::uint32_t left = current->cartOrders.countdown;
    std::uint32_t step = worldTime() + left * GameDate::kStepsPerDay;
    for (std::uint32_t i = 0; i < current->cartOrders.carts; ++i) {
        if (i > 0) {
            // Each cart finishes one duration after the one before it. With a countdown of 3 and 7
            // days per cart the rows end 3, 10 and 17 days from now, which agrees with the sum in
            // nextOrderDate.
            step += days * GameDate::kStepsPerDay;
        }
        CartOrderRow row;
        traderFirstNameText(names, own, row.firstName);
        traderLastNameText(names, own, row.lastName);
        row.finish.fromStep(step);
        // The first row shows the remaining days plus one, so a countdown of 0 reads as 1. Later
        // rows show their own building time, not the wait from today.
        row.days = static_cast<std::int32_t>(i == 0 ? left + 1 : days);
        row.order = static_cast<std::int32_t>(i);
        rows.push_back(std::move(row));
    }
}

// Depends on the mode stored by confirmCancelBuildCart, so that must run first. A nonzero mode
// with at least two orders returns the full current building cost; otherwise cartRefund decides.
// No orders or missing data give 0.
std::int32_t UiProxyCartDepot::cancelRefund() const
{
    const Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (player() == nullptr || current == nullptr || data == nullptr || current->cartOrders.carts == 0) {
        return 0;
    }
    if (m_cancelMode != 0 && current->cartOrders.carts >= 2) {
        return Rules::cartBuildCost(*data, *current);
    }
    return Rules::cartRefund(*data, *current);
}

void UiProxyCartDepot::confirmBuildCart() { openDialog(kConfirmBuildDialog); }

void UiProxyCartDepot::sendBuildCart()
{
    SendActionQueue* queue = sendQueue();
    if (queue != nullptr && player() != nullptr && town() != nullptr) {
        queue->push(new ActionPlayerBuildCart(player(), town()));
    }
}

void UiProxyCartDepot::confirmCancelBuildCart(std::uint16_t mode)
{
    // Stored before the dialog opens, because cancelRefund and sendCancelBuildCart take the mode
    // from here rather than as an argument.
    m_cancelMode = mode;
    openDialog(kConfirmCancelDialog);
}

void UiProxyCartDepot::sendCancelBuildCart()
{
    SendActionQueue* queue = sendQueue();
    if (queue != nullptr && player() != nullptr && town() != nullptr) {
        queue->push(new ActionPlayerCancelBuildCart(player(), town(), m_cancelMode != 0));
    }
}

// Chooses between acting at once and asking. A free cart, or one cart of a longer train, is queued
// directly. A train's last cart is refused with a message while goods are aboard, and opens the
// disband dialog when empty.
void UiProxyCartDepot::confirmDisassembleCart()
{
    Database::Trader* own = player();
    Database::Town* current = town();
    SendActionQueue* queue = sendQueue();
    if (own == nullptr || current == nullptr || queue == nullptr) {
        return;
    }
    if (m_selection == kFreeCarts) {
        queue->push(new ActionPlayerDisassembleCart(own, current));
        return;
    }
    Database::Trek* train = selectedTrain();
    if (train == nullptr) {
        return;
    }
    if (train->cartCount() == 1) {
        if (carriesGoods(*train)) {
            if (UiProxySet* set = proxies()) {
                set->messages().playSignal(kLoadedLastCartMessage, 0, 0, 1, {});
            }
        } else {
            openDialog(kDisbandSellDialog);
        }
        return;
    }
    queue->push(new ActionPlayerDisassembleCart(own, train));
}

// Queues the order for the selected train without looking at its cart count or cargo;
// confirmDisassembleCart is where those are checked. It does nothing while the free carts are
// selected, as selectedTrain is then null.
void UiProxyCartDepot::sendDisassembleCart()
{
    Database::Trader* own = player();
    SendActionQueue* queue = sendQueue();
    Database::Trek* train = selectedTrain();
    if (own == nullptr || town() == nullptr || queue == nullptr || train == nullptr) {
        return;
    }
    queue->push(new ActionPlayerDisassembleCart(own, train));
    // Moves on to the next entry, so the screen does not stay on the train just ordered apart. If
    // it was the only train, this lands on the free carts.
    cycleSelection(true);
}

// --- the selection ---

std::vector<Database::Trek*> UiProxyCartDepot::ownTrains() const
{
    std::vector<Database::Trek*> trains;
    const Database::Trader* own = player();
    const Database::Town* current = town();
    if (own == nullptr || current == nullptr || !current->dataPart) {
        return trains;
    }
    for (const auto& trek : current->dataPart->treks) {
        // Both owner and location must match. The pointers are borrowed from the town's own list,
        // so look them up again rather than keeping them.
        if (trek && trek->owner() == own && trek->location() == current) {
            trains.push_back(trek.get());
        }
    }
    return trains;
}

// Looks the id up anew on each call, so a train that has left or been disbanded gives null instead
// of a stale pointer.
Database::Trek* UiProxyCartDepot::selectedTrain() const
{
    if (m_selection == kFreeCarts) {
        return nullptr;
    }
    for (Database::Trek* trek : ownTrains()) {
        if (static_cast<std::int32_t>(trek->id()) == m_selection) {
            return trek;
        }
    }
    return nullptr;
}

void UiProxyCartDepot::resetSelection()
{
    m_selection = kFreeCarts;
    const StateMgr* manager = states();
    const Database::Trek* trek = manager != nullptr ? manager->observation().trek() : nullptr;
    // Accepts the observed trek only if it is the player's and has a location. The town is not
    // compared here; selectedTrain does that when the id is used.
    if (trek != nullptr && trek->owner() == player() && trek->location() != nullptr) {
        m_selection = static_cast<std::int32_t>(trek->id());
    }
}

bool UiProxyCartDepot::selectionInfo(CartSelectionInfo& info) const
{
    const Database::Trader* own = player();
    const Database::Town* current = town();
    if (own == nullptr || current == nullptr) {
        return false;
    }
    info.selection = m_selection;
    if (m_selection == kFreeCarts) {
        info.carts = own->playerData ? own->playerData->getCartCount(current->index) : 0;
    } else {
        const Database::Trek* train = selectedTrain();
        // A train no longer found here reports 0 carts, while the selection field still holds its
        // id.
        info.carts = train != nullptr ? train->cartCount() : 0;
    }
    return true;
}

// Steps through a ring made of the free carts followed by the player's trains in this town.
void UiProxyCartDepot::cycleSelection(bool forward)
{
    if (player() == nullptr || town() == nullptr) {
        return;
    }
    std::vector<std::int32_t> entries{kFreeCarts};
    for (const Database::Trek* trek : ownTrains()) {
        entries.push_back(static_cast<std::int32_t>(trek->id()));
    }
    const auto at = std::find(entries.begin(), entries.end(), m_selection);
    if (at == entries.end()) {
        // A selection that is gone falls back on the free carts, which always exist.
        m_selection = kFreeCarts;
        return;
    }
    const auto position = static_cast<std::size_t>(at - entries.begin());
    // Adding the size before subtracting keeps the unsigned value from dropping below zero. With
    // three entries, going back from 0 gives (0 + 3 - 1) % 3 = 2, and going forward from 2 gives
    // 0. A single entry maps to itself, so no signal is sent.
    const std::size_t next = forward ? (position + 1) % entries.size() : (position + entries.size() - 1) % entries.size();
    if (next != position) {
        m_selection = entries[next];
        signal(kSelectionSignal, 0, -1, 0);
    }
}

} // namespace Client

#pragma once
// The cart depot's proxy: it opens the depot with a turning 3-D preview of a cart rendered into
// its own targets, prices a new cart, lists the town's cart orders with their finish dates, and
// sends the orders to build carts, cancel one or take a cart apart. The player picks among the
// town's free carts and his cart trains standing there. Main thread only.

#include "client/Ui/UiBuildingInterior.h"
#include "core/WideString.h"
#include "database/World/GameDate.h"
#include "render/Texture.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Database {
class Trek;
}

namespace Client {

class GameCam;
class ObjectView;

struct CartBuildInfo {
    std::int32_t capacity = 0;
    std::uint16_t buildTime = 0;
    std::int32_t dailyCosts = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> materials; // good, amount
    std::int32_t goodsCost = 0;
    std::int32_t price = 0;
    std::int32_t daysPerOrder = 0;
    bool affordable = false;
};

struct CartOrderRow {
    Core::WideString firstName;
    Core::WideString lastName;
    Database::GameDate finish;
    std::int32_t days = 0;
    std::int32_t reserved = 0;
    std::int32_t order = 0;
};

struct CartSelectionInfo {
    std::int32_t selection = -1;
    std::int32_t carts = 0;
};

class UiProxyCartDepot : public UiBuildingInterior {
public:
    static constexpr std::uint32_t kWindow = 38;
    static constexpr std::int32_t kConfirmBuildDialog = 86;
    static constexpr std::int32_t kConfirmCancelDialog = 87;
    static constexpr std::int32_t kDisbandSellDialog = 60;
    static constexpr std::uint32_t kLoadedLastCartMessage = 18;
    static constexpr std::uint32_t kSelectionSignal = 87;
    static constexpr std::int32_t kFreeCarts = -1;
    static constexpr const char* kInsideLoop = "vl/town/buildings/cartDepotInsideLoop";
    static constexpr const char* kPreviewAsset = "waggonstatic";

    UiProxyCartDepot();
    ~UiProxyCartDepot();

    void setOpen(bool open);
    // The proxy set closing every building screen.
    void close(bool) { setOpen(false); }
    // The client's shutdown: no preview, no client, closed.
    void reset();

    // The preview's picture; a picture set in `preview` stands in for it.
    Render::Texture* previewImage() const;
    ObjectView* previewView() const { return m_view.get(); }
    std::uint32_t previewObject() const { return m_previewObject; }
    Core::RefPtr<Render::Texture> preview;

    bool buildInfo(CartBuildInfo& info) const;
    bool nextOrderDate(Database::GameDate& date) const;
    void orderQueue(std::vector<CartOrderRow>& rows) const;
    std::int32_t cancelRefund() const;

    void confirmBuildCart();
    void sendBuildCart();
    void confirmCancelBuildCart(std::uint16_t mode);
    void sendCancelBuildCart();
    void confirmDisassembleCart();
    void sendDisassembleCart();

    std::int32_t selection() const { return m_selection; }
    void setSelection(std::int32_t selection) { m_selection = selection; }
    void resetSelection();
    bool selectionInfo(CartSelectionInfo& info) const;
    void cycleSelection(bool forward);

private:
    // The cart trains of the player standing in the current town, in the town's order.
    std::vector<Database::Trek*> ownTrains() const;
    Database::Trek* selectedTrain() const;
    void createPreview();
    void releasePreview();

    Core::RefPtr<ObjectView> m_view;
    Core::RefPtr<GameCam> m_camera;
    std::uint32_t m_previewObject = 0;
    std::int32_t m_selection = kFreeCarts;
    std::uint16_t m_cancelMode = 0;
};

} // namespace Client

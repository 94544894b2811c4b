#pragma once
// The building proxy: opens the screen of a town building and remembers which building window
// is open, sends the demolition after the player's confirmation, keeps the window consistent
// when its building changes or goes, and owns the dispatch of every confirmation dialog: the
// proxies' questions open here, and the generic dialogs' answers come back here and go by kind
// to the proxy that asked.

#include "client/Ui/UiBuildingRecords.h"
#include "client/Ui/UiBuildingIcon.h"
#include "core/Messaging/Delegate.h"
#include "core/WideString.h"
#include "render/Camera.h"

#include <cstdint>
#include <vector>

namespace Core {
class Message;
} // namespace Core

namespace Database {
class Building;
class Town;
class Trader;
} // namespace Database

namespace NGFxGUI {
class GuiMovieBase;
} // namespace NGFxGUI

namespace Client {

class ClientData;
class UiDialogList;
struct UiDialogEntry;

class UiProxyBuilding {
public:
    // The window id that stands for no window.
    static constexpr std::uint32_t kNoWindow = 68;
    // Building dataset updates on the client's queue, and their change kinds.
    static constexpr std::uint32_t kBuildingUpdateMessage = 1289;
    static constexpr std::uint32_t kBuildingRemoved = 1;
    static constexpr std::uint32_t kBuildingChanged = 2;
    // The building windows.
    static constexpr std::uint32_t kWindowBuilding = 13;
    static constexpr std::uint32_t kWindowFactoryAi = 14;
    static constexpr std::uint32_t kWindowHousingAi = 15;
    static constexpr std::uint32_t kWindowFactory = 16;
    static constexpr std::uint32_t kWindowHousing = 17;
    static constexpr std::uint32_t kWindowSchool = 30;
    static constexpr std::uint32_t kWindowChapel = 31;
    static constexpr std::uint32_t kWindowCoinage = 32;
    static constexpr std::uint32_t kWindowAsylum = 33;
    static constexpr std::uint32_t kWindowConstruction = 36;
    static constexpr std::uint32_t kWindowDepot = 37;
    // The dialog kinds the proxy opens and answers itself.
    static constexpr std::int32_t kConnectToServerDialog = 84;
    static constexpr std::int32_t kDemolishDialog = 30;
    static constexpr const char* kTakeDownSound = "vl/town/buildings/takeDown";

    // A building's point on the screen (four floats, as the view's projection gives it).
    struct ScreenPosition {
        std::uint32_t buildingId = 0;
        Render::Vector4 point;
    };

    UiProxyBuilding() = default;
    UiProxyBuilding(const UiProxyBuilding&) = delete;
    UiProxyBuilding& operator=(const UiProxyBuilding&) = delete;
    ~UiProxyBuilding();

    ClientData* client() const { return m_client; }
    bool isConnected() const { return m_client != nullptr; }
    // Stores the client and subscribes to the building dataset updates on its queue. True.
    bool connect(ClientData* client);
    // Stops observing its building and drops its message handler and the client.
    void reset();

    // The window it has open, kNoWindow for none.
    std::uint32_t openWindow() const { return m_openWindow; }
    void setOpenWindow(std::uint32_t window) { m_openWindow = window; }
    // Opens the building's screen, only while no building is observed.
    void open(Database::Building* building);
    // Asks for the open window closed, observes no building; no window.
    void closeWindow();
    // The proxy set closing every building screen.
    void close(bool) { closeWindow(); }
    // The player's office, the tavern or the builder of the current town, only while neither
    // their proxy nor a building window is open: a building under construction opens its site's
    // window, any other the proxy of its screen. Whether it opened.
    bool openOwnOffice();
    bool openTavern();
    bool openBuilder();
    // The window of the building's screen; kNoWindow when another proxy opens the building.
    std::uint32_t windowFor(const Database::Building& building) const;

    // The class name of a dialog kind ("GuiTestDialog" outside 1..88).
    static const char* dialogClassName(std::int32_t kind);
    // Creates the dialog of the kind and appends its entry (kept also when no movie could be
    // made); the entry.
    UiDialogEntry* openDialog(UiDialogList& list, std::int32_t kind);
    // The accepting and the refusing answer of a dialog's movie; a movie without entry does
    // nothing.
    void dispatchDialogAnswer(UiDialogList& list, NGFxGUI::GuiMovieBase* dialog);
    void dispatchDialogCancel(NGFxGUI::GuiMovieBase* dialog, UiDialogList& list);
    static UiDialogEntry* findDialogEntry(const UiDialogList& list, const NGFxGUI::GuiMovieBase* dialog);
    static void removeDialogEntry(UiDialogList& list, UiDialogEntry* entry);

    // The sale, the purchase and the demolition of the observed building: asked, then sent
    // after the player's confirmation.
    void requestSell();
    void requestBuy();
    void requestDemolish();
    void answerSell();
    void answerBuy();
    void answerDemolish();
    // Raises (up) or lowers the observed business's efficiency in its office by 10 percent,
    // only with the own business's window open.
    void setOfficeEfficiency(bool up);
    // The observed building's price for the player (buying) or for the town's merchant
    // (selling); -1 when there is none.
    std::int32_t salePrice(bool buying) const;
    static constexpr std::int32_t kSellDialog = 25;
    static constexpr std::int32_t kBuyDialog = 26;
    static constexpr std::int32_t kNotEnoughGoldDialog = 27;
    static constexpr std::int32_t kNoBuyerDialog = 28;
    static constexpr std::int32_t kNoPrivilegeDialog = 29;

    // The building screens' records. Each starts neutral and is filled only while a building is
    // observed and, where a screen is named, its window is open; whether it was filled.
    // The own business (window 16): without the office's slot of its good the record keeps
    // its good, stock and inputs, efficiency 100, and is still filled.
    bool businessInfo(UiBusinessRecord& record) const;
    // The own house (window 17).
    bool houseInfo(UiHouseRecord& record) const;
    // Another trader's business (window 14), only with the office's slot of its good, and
    // house (window 15).
    bool foreignBusinessInfo(UiForeignBusinessRecord& record) const;
    bool foreignHouseInfo(UiForeignHouseRecord& record) const;
    // Any building: type, date and its owner's names (a town's building: its estate's).
    bool buildingInfo(UiBuildingRecord& record) const;
    // The title and text of any building, and the remaining build steps of a running site (-1
    // otherwise).
    bool descriptionInfo(UiDescriptionRecord& record, Core::WideString& title, Core::WideString& text,
                         std::int32_t& remaining) const;
    // The observed building's type name; the text stays without one.
    bool typeName(Core::WideString& text) const;
    // The town-list indices of the home towns of the observed building's owner and of the
    // town's merchant; -1 when missing.
    struct HomeTowns {
        std::int32_t owner = -1;
        std::int32_t buyer = -1;
    };
    HomeTowns homeTowns() const;
    // The names of the observed building's town's merchant, empty without one.
    void buyerNames(Core::WideString& first, Core::WideString& last) const;
    // A farm business linked with other buildings: the purchase asks with its own text.
    bool superFactory() const;
    // The town's citizens served by its chapels and by its hospitals, percent (100 when all or
    // when it has none).
    static std::uint8_t chapelCoverage(const Database::Town& town);
    static std::uint8_t hospitalCoverage(const Database::Town& town);

    // The icons of the current town's public buildings and offices that the current view shows
    // on the screen, at their projected ground points.
    void buildingIcons(std::vector<UiBuildingIcon>& icons) const;
    static bool hasIcon(std::uint8_t type);
    // The height of the ground points the icons stand on, as the buildings' screen points.
    static constexpr float kIconGroundHeight = 25.0f;

    // The tooltip of the building the town view hovers, while the cursor hovers: its name and
    // its icon entries, or the goods the builder, shipyard or cart depot lacks. The building's
    // type x 256 + its variant; 12800 (type 50) without one, and type 50 for market stands and
    // piers, which show nothing.
    std::int32_t hoveredBuildingTooltip(Core::WideString& text) const;
    // The player's cart trains lying in the town, and the player's carts for it.
    static std::uint32_t treksInTown(const Database::Trader* player, const Database::Town* town);
    static std::uint32_t cartsForTown(const Database::Trader* player, const Database::Town* town);

    // Replaces the entry of the building's record id, else appends one.
    void setScreenPosition(std::uint32_t buildingId, const Render::Vector4& point);
    const std::vector<ScreenPosition>& screenPositions() const { return m_screenPositions; }

private:
    void onBuildingUpdate(const Core::Message& message);
    // The buildings whose screens other proxies show: the proxy of the type opens.
    void openInOwnProxy(Database::Building& building);
    // A quick opener's building: its site's window, else its proxy's screen; whether it opened.
    bool openFound(Database::Building& building);
    Database::Building* observedBuilding() const;
    // The observed building while the window is open (kNoWindow: any window).
    Database::Building* observedWith(std::uint32_t window) const;
    Database::Town* currentTown() const;
    bool ownedByPlayer(const Database::Building& building) const;
    // Closes the dialog's movie through the GUI player.
    void closeDialog(const UiDialogEntry& entry) const;
    void accept(std::int32_t kind);
    void refuse(std::int32_t kind);
    void abortJoin();
    // The observed building's price for the trader; -1 when there is none.
    std::int32_t priceFor(const Database::Building& building, const Database::Trader* trader) const;
    void openOwnDialog(std::int32_t kind);
    // The current town's first building of the type (of the player's only when asked).
    Database::Building* townBuilding(std::uint8_t type, bool playersOnly) const;

    ClientData* m_client = nullptr;
    std::uint32_t m_openWindow = kNoWindow;
    Core::DelegateBase::ConnectionRef m_connection;
    std::vector<ScreenPosition> m_screenPositions;
};

} // namespace Client

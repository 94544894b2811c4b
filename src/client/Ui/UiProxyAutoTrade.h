#pragma once
// The trade-route proxy: stands behind the trade-route editor, the route buttons of the HUD and
// the screen that loads and saves routes. It edits the route of the player's selected convoy or
// cart train only through requests to the server (the route it reads changes once the server's
// actions arrive), and it keeps the list of routes saved in files in "/user/autoroute", read one
// file per frame after connect. Main thread only.

#include "core/RefPtr.h"
#include "core/Vfs/ResourceBase.h"
#include "database/GameNumbers.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Database {
class AutoTradeLogic;
class AutoTradeStop;
class Convoy;
class GoodsContainer;
class Trader;
class Trek;
} // namespace Database

namespace Client {

class ClientData;

class UiProxyAutoTrade {
public:
    // The windows of the window table.
    static constexpr std::uint32_t kEditorWindow = 39;
    static constexpr std::uint32_t kLoadSaveWindow = 40;
    static constexpr const char* kFolderPath = "/user/autoroute";
    // Below the user folder.
    static constexpr const char* kFolderName = "autoroute";
    static constexpr const char* kFileEnding = ".atr";
    static constexpr const char* kGeneratedPrefix = "vlr";
    // After the route record: the magic, then the display name and a 0 unit.
    static constexpr std::uint32_t kDisplayNameMagic = 0xBADEAFFE;
    // Units of a display name read from a file, at most.
    static constexpr std::size_t kMaxDisplayName = 256;
    // The most stops a route loaded from a file may have, and the highest mode of a good there.
    static constexpr std::size_t kMaxLoadedStops = 18;
    static constexpr std::uint32_t kHighestGoodMode = 2;
    // The site code of the reports of a refused route file.
    static constexpr std::uint32_t kRouteFileReportCode = 0x41545246;
    static constexpr std::size_t kRouteHeaderSize = 16;
    static constexpr std::uint32_t kNewestFileVersion = 4;
    static constexpr std::uint16_t kNoSavedRoute = 0xFFFF;
    static constexpr std::uint8_t kNoStop = 255;
    static constexpr std::int32_t kListComplete = -1;
    static constexpr std::int32_t kUnlimited = 2147483647;
    // The editor's sides of a stop's settings.
    static constexpr std::int32_t kLoadSide = 1;
    static constexpr std::int32_t kUnloadSide = 2;
    // Price factors are held in this range.
    static constexpr float kLowestFactor = 0.9f;
    static constexpr float kHighestFactor = 2.0f;
    static constexpr float kFactorStep = 0.05f;
    // The dialogs of the load and save screen.
    static constexpr std::int32_t kLoadDialog = 6;
    static constexpr std::int32_t kDeleteDialog = 7;
    static constexpr std::int32_t kOverwriteDialog = 8;
    // User messages: a convoy or cart train that carries more than it holds, a stop it cannot
    // call at, and a route file that could not be written. Every kind of user message has its
    // own meaning and none tells of a file; the failed write goes with the kind of a refused
    // transfer and carries its own text.
    static constexpr std::uint32_t kOverloadedMessage = 17;
    static constexpr std::uint32_t kUnreachableStopMessage = 19;
    static constexpr std::uint32_t kRouteNotSavedMessage = 20;
    static constexpr std::u16string_view kRouteNotSavedText = u"The trade route was not saved.";
    // A town's access bits that keep a convoy's route from starting: the town is closed to
    // convoys, or closed to convoys with ships barred from rivers.
    static constexpr std::uint32_t kNoStopTownBit = 0x10;
    static constexpr std::uint32_t kClosedTownBit = 0x01;
    // The convoy state of a running route.
    static constexpr std::uint32_t kRouteRunningState = 3;

    // Order codes of a stop's preset order on one side.
    enum OrderCode : std::int32_t {
        kNoOrder = 0,
        kMarketLoad = 1,
        kMarketUnload = 2,
        kOfficeLoad = 3,
        kOfficeUnload = 4,
    };
    // Order kinds of the order request.
    enum OrderKind : std::uint8_t {
        kPresetMarketLoad = 0,
        kPresetMarketUnload = 1,
        kPresetOfficeUnload = 2,
        kPresetOfficeLoad = 3,
        kMoveGood = 4,
    };
    // Change kinds of the change request.
    enum ChangeKind : std::uint8_t {
        kRemoveStop = 0,
        kMoveStop = 1,
        kRepairOn = 2,
        kRepairOff = 3,
        kCancelOn = 4,
        kCancelOff = 5,
        kStartRoute = 6,
        kStopRoute = 7,
        kCopyPreviousStop = 8,
    };

    // One saved route of the list.
    struct ProxyRoute {
        // For a file read from disk the whole file; for a route saved since connect the route
        // record alone.
        std::vector<std::uint8_t> fileBytes;
        // The name in the route folder without its ".atr" ending.
        std::string fileName;
        // The name of the file on disk, by which it is written over and deleted.
        std::string diskName;
        std::u16string displayName;
        std::int32_t stopCount = 0;
        std::uint32_t timeValue = 0;
    };

    // The preset order of a position of the selected stop on the current side.
    struct PresetOrder {
        std::int32_t code = kNoOrder;
        std::uint32_t good = Database::kNoGood;
        std::int32_t amount = 0;
        std::int32_t unitPrice = 0;
        float factor = 0.0f;
    };

    struct PriceRange {
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
    };

    UiProxyAutoTrade() = default;
    ~UiProxyAutoTrade();
    UiProxyAutoTrade(const UiProxyAutoTrade&) = delete;
    UiProxyAutoTrade& operator=(const UiProxyAutoTrade&) = delete;

    ClientData* client() const { return m_client; }
    // Takes the client; the saved-route list is read anew from the next frame on.
    void connect(ClientData* client);
    // The client's shutdown: forgets the client, the file being read and every saved route.
    void reset();
    // Once a frame: one step of reading the saved-route list.
    void update(float time);
    float lastUpdate() const { return m_time; }
    // Leaving a main state: closes the editor, giving up a route that still has no stops.
    void close(bool open = false);
    bool isWindowOpen() const { return m_editorOpen; }
    void setWindowOpen(bool open) { m_editorOpen = open; }

    // The editor.
    Database::AutoTradeLogic* selectedRoute() const;
    void openEditor();
    void createRoute();
    void deleteRouteIfEmpty();
    void addStop(std::int32_t townListIndex);
    void removeStop(std::uint32_t stop);
    void moveStop(std::uint8_t from, std::uint8_t to);
    void renameRoute(std::u16string_view name);
    std::int32_t stopTownIndex(std::uint32_t stop) const;
    bool isRouteActive() const;
    void setRouteActive(bool on);
    bool stopRepairFlag(std::uint32_t stop) const;
    void setStopRepair(std::uint32_t stop, bool on);
    void setStopCancelFlag(std::uint32_t stop, bool on);
    void copyPreviousStop(std::uint32_t stop);
    // The setters of a stop's goods answer whether a request went out.
    bool setGoodMode(std::uint32_t good, std::uint8_t mode);
    std::uint32_t presetGoodAt(std::uint32_t position) const;
    PresetOrder getPresetOrder(std::uint32_t position) const;
    PriceRange priceRange(std::uint32_t position) const;
    // Leaves the value as it is without a target.
    void capacityPlusOne(std::int32_t& value) const;
    bool setMarketLoadOrder(std::uint32_t good, std::int32_t amount, float unitPrice);
    bool setMarketUnloadOrder(std::uint32_t good, std::int32_t amount, float unitPrice);
    bool setOfficeLoadOrder(std::uint32_t good, std::int32_t amount);
    bool setOfficeUnloadOrder(std::uint32_t good, std::int32_t amount);
    bool stepPriceFactor(std::uint32_t position, bool up);
    void moveGood(std::uint32_t good, std::uint32_t targetPosition);
    void setStopAmountsUnlimited(bool loadSide);
    // Whether the player holds an office in the town of the town list.
    bool hasOfficeIn(std::int32_t townListIndex) const;
    // The good's base price of the rule tables (0 without them).
    std::int32_t goodBasePrice(std::uint32_t good) const { return basePrice(good); }

    // The editor screen's own state.
    std::int32_t side() const { return m_side; }
    void setSide(std::int32_t side) { m_side = side; }
    std::uint8_t selectedStop() const { return m_selectedStop; }
    void setSelectedStop(std::uint8_t stop) { m_selectedStop = stop; }

    // The saved routes.
    void openLoadSave(std::uint8_t mode);
    void closeLoadSave();
    std::uint8_t loadSaveMode() const { return m_loadSaveMode; }
    void loadRoute();
    void loadRouteFile(const std::uint8_t* bytes, std::size_t length);
    // The name of the file at the index of the route folder, its real name on disk where it
    // has one; false when there is no such file.
    bool routeFileName(std::int32_t index, std::string& name) const;
    static std::u16string fileNameToWide(std::string_view name);
    void sortRoutes();
    std::string newRouteName();
    void saveRoute(const std::string& fileName);
    void askOverwriteRoute(std::int32_t index, std::u16string_view typedName);
    void confirmOverwrite();
    void askDeleteRoute(std::int32_t index);
    void deleteRoute();
    void selectRouteToLoad(std::int32_t index);
    void loadSelectedRoute();
    std::u16string savedRouteName(std::int32_t index) const;
    // Whether the saved route reads whole with the towns of the town list: every stop's town is
    // listed, at most kMaxLoadedStops stops, no good's mode above kHighestGoodMode. A refusal is
    // reported and nothing is loaded.
    bool isLoadable(const ProxyRoute& saved) const;
    const std::vector<ProxyRoute>& savedRoutes() const { return m_routes; }
    std::int32_t loadIndex() const { return m_loadIndex; }
    const std::u16string& typedName() const { return m_typedName; }
    // The saved route a question is about (-1 none).
    std::int32_t chosenRoute() const { return m_selectedRoute == kNoSavedRoute ? -1 : m_selectedRoute; }
    void setChosenRoute(std::int32_t index)
    {
        m_selectedRoute = index < 0 || index >= kNoSavedRoute ? kNoSavedRoute : static_cast<std::uint16_t>(index);
    }

private:
    // The route's carrier: the player's selected convoy, else the player's selected cart train.
    struct Target {
        Database::Convoy* convoy = nullptr;
        Database::Trek* trek = nullptr;
        explicit operator bool() const { return convoy != nullptr || trek != nullptr; }
        Database::AutoTradeLogic* route() const;
        Database::GoodsContainer* cargo() const;
    };

    Target target() const;
    Database::Trader* player() const;
    // The route's stop when the route exists and the index is below its stop count.
    static const Database::AutoTradeStop* stopOf(const Database::AutoTradeLogic* route, std::uint32_t stop);
    const Database::AutoTradeStop* selectedStopRecord() const;
    template <class Request, class... Args>
    void push(const Target& target, Args&&... args) const;
    void pushChange(const Target& target, std::uint8_t kind, std::uint32_t value) const;
    void pushRoute(const Target& target, std::span<const std::uint8_t> file) const;
    bool pushOrder(std::uint8_t kind, std::uint32_t good, std::int32_t amount, float factor) const;
    void postUserMessage(std::uint32_t kind, std::uint32_t value, std::int32_t a, std::int32_t b,
                         std::u16string_view text = {}) const;
    void openDialog(std::int32_t kind) const;
    void postListChanged() const;
    void requestWindow(std::uint32_t window, bool open) const;
    // An amount beyond the target's capacity means no limit.
    static std::int32_t limitedAmount(const Target& target, std::int32_t amount);
    std::int32_t basePrice(std::uint32_t good) const;
    // Writes the file; true when it took the place of the old one whole.
    bool writeRouteFile(const std::string& diskName, const std::vector<std::uint8_t>& record) const;
    void deleteRouteFile(const std::string& diskName) const;
    void dropPendingFile();
    static std::span<const std::uint8_t> fileBytesOf(const Core::ResourceBase& file);

    ClientData* m_client = nullptr;
    Core::RefPtr<Core::ResourceBase> m_pendingFile;
    std::uint32_t m_folderHash = 0;
    std::int32_t m_side = 0;
    std::uint8_t m_selectedStop = kNoStop;
    bool m_editorOpen = false;
    std::int32_t m_loadIndex = kListComplete;
    std::uint16_t m_selectedRoute = kNoSavedRoute;
    std::uint8_t m_loadSaveMode = 0;
    std::vector<ProxyRoute> m_routes;
    std::u16string m_typedName;
    std::uint64_t m_highestRouteNumber = 0;
    float m_time = 0.0f;
};

} // namespace Client

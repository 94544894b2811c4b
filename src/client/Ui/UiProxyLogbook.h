#pragma once
// The logbook's two proxies. UiProxyLogbook gathers the advisor's warnings (offices, towns,
// convoys and cart trains that need the player's attention) with their tooltip texts, acts on a
// chosen warning, asks the server for fresh advisor data and decides when the advisor speaks up.
// UiProxyLogbookWindow opens and closes the logbook window with the page to show first and reads
// the player's logbook entries for the info page.

#include "core/WideString.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class Town;
class Trader;
} // namespace Database

namespace Client {

class ClientData;

// One row of the advisor list.
struct AdvisorEntry {
    static constexpr std::size_t kCodes = 5;
    Core::WideString text;
    std::int32_t recordId = 0;
    std::array<std::int32_t, kCodes> codes = {29, 29, 29, 29, 29};
    std::int32_t kind = 0;
    std::int32_t icon = 0;
};

class UiProxyLogbook {
public:
    // Row kinds.
    static constexpr std::int32_t kTownRow = 0;
    static constexpr std::int32_t kConvoyRow = 1;
    static constexpr std::int32_t kCartRow = 2;
    // Warning codes with a meaning of their own.
    static constexpr std::int32_t kCodeShips = 12;
    static constexpr std::int32_t kCodeConvoyIdle = 17;
    static constexpr std::int32_t kCodeCartIdle = 25;
    static constexpr std::int32_t kCodeCarts = 28;
    static constexpr std::int32_t kCodeEmpty = 29;
    // A convoy or cart train lying this many steps (three game days) is idle after them.
    static constexpr std::uint32_t kIdleSteps = 768;

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client)
    {
        m_client = client;
        m_checkPending = false;
        m_waiting = false;
    }

    // Per frame: the warning check once a new advisor flag appeared.
    void update();
    // Replaces the entries with the current warnings; the flag tells whether an office of the
    // player has a production good.
    void advisorEntries(std::vector<AdvisorEntry>& entries, bool& production) const;
    // Offices with advisor flags plus convoys with advisor flags.
    std::uint32_t warningCount() const;
    // The player update changed the advisor level.
    void onAdvisorChange();
    // Asks the server to evaluate the advisor of the current town.
    void requestAdvisorData() const;
    // Closes the logbook and goes to the warning's town, convoy or cart train.
    void selectAdvisorEntry(std::int32_t recordId, std::int32_t code) const;
    // Asks the server for the player record; both flags are cleared.
    void sendPlayerUpdate();
    std::uint32_t shipsOfPlayerInTown(const Database::Trader& player, const Database::Town& town) const;
    // The tooltip text of a warning code for the record.
    void townStatusText(std::int32_t code, std::int32_t recordId, Core::WideString& text) const;

    // The client's office and convoy handlers: a new advisor flag appeared.
    void onNewAdvisorFlag() { m_checkPending = m_waiting; }
    bool checkPending() const { return m_checkPending; }
    void setCheckPending(bool pending) { m_checkPending = pending; }
    bool waiting() const { return m_waiting; }

    // The frames stepped (the application tests wait on them).
    std::uint32_t frames() const { return m_frames; }

private:
    Database::Trader* player() const;
    std::uint16_t threshold() const;

    ClientData* m_client = nullptr;
    bool m_checkPending = false;
    bool m_waiting = false;
    std::uint32_t m_frames = 0;
};

class UiProxyLogbookWindow {
public:
    static constexpr std::uint32_t kWindow = 3;
    // Pages to show first: 0 advisor, 1 missions, 2 infos; 3 (after closing, or the HUD's plain
    // button) shows the advisor page.
    static constexpr std::int32_t kPlainPage = 3;

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client)
    {
        m_client = client;
        m_open = false;
        m_startPage = kPlainPage;
    }
    bool isOpen() const { return m_open; }
    std::int32_t startPage() const { return m_startPage; }

    // Opens the window with its first page, or closes it; only a request the state manager
    // accepts changes the flag and the page.
    void setOpen(bool open, std::int32_t page = kPlainPage);
    // The texts of logbook entry index: false for a missing entry or an unknown kind.
    bool infoEntry(std::int32_t index, std::int32_t& kind, Core::WideString& title, Core::WideString& text,
                   std::uint32_t& value) const;
    // How many entries the player's logbook holds.
    std::int32_t entryCount() const;
    // Plays the campaign film of logbook entry index.
    void playInfoMovie(std::int32_t index) const;

private:
    ClientData* m_client = nullptr;
    bool m_open = false;
    std::int32_t m_startPage = kPlainPage;
};

} // namespace Client

#pragma once
// Stand-in for the market trade proxy until the UI data layer exists: whether the trade screen
// is open and between which parties, which tests set; closing is logged ("UiProxyTrade::close").

#include <cstdint>

namespace Client {

class ClientData;

class UiProxyTrade {
public:
    // The parties of a trade.
    static constexpr std::uint32_t kConvoyTown = 0;
    static constexpr std::uint32_t kOfficeTown = 1;
    static constexpr std::uint32_t kConvoyOffice = 2;
    static constexpr std::uint32_t kCartTown = 3;
    static constexpr std::uint32_t kOfficeCart = 4;

    bool isOpen() const { return m_open; }
    std::uint32_t partyPair() const { return m_partyPair; }
    void open(std::uint32_t partyPair)
    {
        m_open = true;
        m_partyPair = partyPair;
    }
    // Closes the trade screen; stands for also ending the trade pause and the town trade.
    void close();

    ClientData* client() const { return m_client; }
    // Joins the proxy set (logged "UiProxyTrade::connect").
    void connect(ClientData* client);
    // Back to no client and no market (logged).
    void reset();

private:
    ClientData* m_client = nullptr;
    bool m_open = false;
    std::uint32_t m_partyPair = kConvoyTown;
};

} // namespace Client

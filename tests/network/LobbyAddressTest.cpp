/*
 * Parses short [Lobby] texts and checks that host and port are read, and that the public key is
 * set only from exactly 64 hex digits.
 */
#include "network/LobbyAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LobbyAddressTest, TheServicesPublicKeyIsReadOnlyAsSixtyFourHexDigits)
{
    const std::string key = "782ee787df5bb6c07def6e5f3626bb5bb7a74507e65992e19bdc9d82f2327a33";
    const Network::LobbyAddress given =
        Network::LobbyAddress::parse("[Lobby]\nHost = lobby.example\nPort = 61200\nPublicKey = " + key + "\n");
    EXPECT_EQ(given.host, "lobby.example");
    EXPECT_EQ(given.port, 61200);
    ASSERT_TRUE(given.serverKey.has_value());
    // Each pair of digits makes one byte, in the order written.
    EXPECT_EQ(given.serverKey->front(), 0x78);
    EXPECT_EQ(given.serverKey->back(), 0x33);

    // In turn an empty value, 62 digits, 66 digits, and 64 characters whose first two are not hex.
    for (const std::string& value : {std::string(), key.substr(2), key + "00", "zz" + key.substr(2)}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(Network::LobbyAddress::parse("[Lobby]\nHost = h\nPublicKey = " + value + "\n").serverKey.has_value());
    }
    EXPECT_FALSE(Network::LobbyAddress::parse("[Lobby]\nHost = h\n").serverKey.has_value());
}

} // namespace

/*
 * Feeds hand-built packets straight to the two NAT client managers, with no system and no peer in
 * between. What they did is read back in three ways: from their getters, from the recorded report
 * lines and from captured standard output. The list of reports is shared for the length of a test,
 * so a loop that compares it exactly clears it before each case, while the other tests count the
 * lines that contain a text.
 */
#include "NetworkFixture.h"

#include "network/Utility/NatPunchthroughClientMgr.h"
#include "network/Utility/NatTypeDetectionClientMgr.h"
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/Packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Network::NatPunchthroughClientMgr;
using Network::NatTypeDetectionClientMgr;
using NetworkTest::NetworkFixture;

// The packet owns its bytes through storage, and data is a plain pointer into that buffer, so data
// is valid just as long as storage lives. The buffer has one byte more than length says;
// make_unique zeroes it, so an empty list still gives a readable byte that length does not count.
net::Packet packetOf(const std::vector<std::uint8_t>& bytes)
{
    net::Packet packet;
    packet.storage = std::make_unique<unsigned char[]>(bytes.size() + 1);
    packet.data = packet.storage.get();
    packet.length = static_cast<unsigned int>(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        packet.data[i] = bytes[i];
    }
    packet.systemAddress = net::SystemAddress(0x7F000001u, 2450);
    packet.guid = net::RakNetGUID(0x7A);
    return packet;
}

// The texts of the reports, without the file, line and function in front.
std::vector<std::string> reportTexts()
{
    std::vector<std::string> out;
    for (const std::string& line : TestSupport::RecordedReports::lines()) {
        // The separator is four characters long, hence at + 4. A line without it is kept whole, so
        // an unexpected format shows up in the comparison instead of vanishing.
        const std::size_t at = line.find("' : ");
        out.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    return out;
}

using NatTypeDetectionClientMgrTest = NetworkFixture;

TEST_F(NatTypeDetectionClientMgrTest, ResultReportsTheTypeWhatItReachesAndTheRouterNotes)
{
    struct Case {
        std::uint8_t type;
        std::vector<std::string> reports;
    };
    const std::string intro = "Using NATPunchthrough can connect to systems using:\n\n";
    const std::string upnp = "Note: Your router must support UPNP or have the user manually forward ports.\n\n";
    const std::string otherwise = "Otherwise not all connections may coremotmplete.\n\n";
    // The lower the type among 0, 3 and 4, the longer the list of reachable types: 4 stops at
    // address restricted, 3 adds port restricted, 0 adds symmetric and drops the two closing
    // notes. Type 5 reports the intro and nothing after it.
    const Case cases[] = {
        {4,
         {"NAT Type is Symmetric (Strict)\n\n", intro, "None\n", "Full cone\n", "Address restricted\n",
          "Supports UPNP\n", upnp, otherwise}},
        {3,
         {"NAT Type is Port restricted (Moderate)\n\n", intro, "None\n", "Full cone\n", "Address restricted\n",
          "Port restricted\n", "Supports UPNP\n", upnp, otherwise}},
        {0,
         {"NAT Type is None (Open)\n\n", intro, "None\n", "Full cone\n", "Address restricted\n", "Port restricted\n",
          "Symmetric\n", "Supports UPNP\n"}},
        {5, {"NAT Type is Unknown (Unknown)\n\n", intro}},
    };
    for (const Case& c : cases) {
        NatTypeDetectionClientMgr manager;
        // Without this the second case would also see the reports of the first, since the
        // comparison covers the whole list in order.
        TestSupport::RecordedReports::lines().clear();
        manager.onResult(packetOf({net::ID_NAT_TYPE_DETECTION_RESULT, c.type}));
        EXPECT_EQ(manager.natType(), c.type);
        EXPECT_EQ(reportTexts(), c.reports) << int(c.type);
    }
}

TEST_F(NatTypeDetectionClientMgrTest, ShortOrUnknownResultIsRefused)
{
    NatTypeDetectionClientMgr manager;
    EXPECT_EQ(manager.natType(), 5) << "undetermined at first";
    EXPECT_EQ(manager.state(), 3);
    // The first packet ends before the type byte and the second carries type 8. Both must leave
    // the initial 5 in place and raise one refusal each.
    manager.onResult(packetOf({net::ID_NAT_TYPE_DETECTION_RESULT}));
    manager.onResult(packetOf({net::ID_NAT_TYPE_DETECTION_RESULT, 8}));
    EXPECT_EQ(manager.natType(), 5);
    EXPECT_EQ(reportsContaining("refused a NAT type detection result"), 2);
    EXPECT_EQ(reportsContaining("NAT Type is"), 0);
}

using NatPunchthroughClientMgrTest = NetworkFixture;

TEST_F(NatPunchthroughClientMgrTest, SuccessSaysWhichSideAsked)
{
    NatPunchthroughClientMgr manager;
    for (const auto& [flag, text] : {std::pair<std::uint8_t, const char*>{1, "NAT punch success to remote system 127.0.0.1:2450.\n"},
                                     std::pair<std::uint8_t, const char*>{0, "NAT punch success from remote system 127.0.0.1:2450.\n"}}) {
        testing::internal::CaptureStdout();
        manager.onSuccess(packetOf({net::ID_NAT_PUNCHTHROUGH_SUCCEEDED, flag}));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
    }
    testing::internal::CaptureStdout();
    manager.onSuccess(packetOf({net::ID_NAT_PUNCHTHROUGH_SUCCEEDED}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NAT punch success from remote system 127.0.0.1:2450.\n")
        << "a packet without the flag is read as not asked";
}

TEST_F(NatPunchthroughClientMgrTest, AcceptingServerOpensTheRouteOnlyWhenItIsNotTheTarget)
{
    NatPunchthroughClientMgr manager;
    EXPECT_EQ(manager.state(), 3);
    manager.setServer("127.0.0.1", 61115);
    EXPECT_EQ(manager.server(), net::SystemAddress(0x7F000001u, 61115));
    // This is the GUID packetOf() stamps on its packets, so an unmodified packet plays the target
    // and one with another GUID plays the server.
    manager.setTarget(0x7A);
    manager.onServerConnected(nullptr, packetOf({net::ID_CONNECTION_REQUEST_ACCEPTED})); // the target itself
    EXPECT_EQ(reportsContaining("opening nat"), 0);
    net::Packet other = packetOf({net::ID_CONNECTION_REQUEST_ACCEPTED});
    other.guid = net::RakNetGUID(0x5E);
    testing::internal::CaptureStdout();
    manager.onServerConnected(nullptr, other);
    testing::internal::GetCapturedStdout();
    // The report names the target, 0x7A = 122, and not the accepting server 0x5E.
    EXPECT_EQ(reportsContaining("opening nat 122"), 1);
}

} // namespace

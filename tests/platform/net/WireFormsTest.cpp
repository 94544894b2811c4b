/*
 * Checks the byte forms that Hello and RawDatagram write and read back. Good forms go through the
 * writer and then the reader, and their fields must come back unchanged. Bad forms are mostly made
 * by damaging bytes the writer produced, so that one thing is wrong at a time. For RawDatagram two
 * questions are kept apart: whether the bytes carry the mark, and whether they can be read as a
 * known form.
 */
#include "platform/net/Hello.h"
#include "platform/net/RawDatagram.h"
#include "platform/net/WireBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using net::Hello;
using net::RawDatagram;

std::vector<unsigned char> request(std::uint64_t guid, const std::string& password)
{
    Hello hello;
    hello.kind = Hello::kRequest;
    hello.guid = net::RakNetGUID(guid);
    hello.password = password;
    return hello.write();
}

TEST(HelloTest, RequestAndAnswerRoundTrip)
{
    const std::vector<unsigned char> bytes = request(0x0102030405060708ull, "pw");
    // Literal bytes pin the layout itself; a round trip alone would still pass if write and read
    // changed together. The 13 bytes are kind, version, the GUID in eight bytes with the lowest
    // first, the password length in one byte, and the password.
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 1, 8, 7, 6, 5, 4, 3, 2, 1, 2, 'p', 'w'}));
    Hello read;
    ASSERT_EQ(Hello::read(bytes.data(), bytes.size(), read), Hello::Check::ok);
    EXPECT_EQ(read.kind, Hello::kRequest);
    EXPECT_EQ(read.guid.g, 0x0102030405060708ull);
    EXPECT_EQ(read.password, "pw");

    Hello answer;
    answer.kind = Hello::kAnswer;
    answer.guid = net::RakNetGUID(9);
    const std::vector<unsigned char> answerBytes = answer.write();
    ASSERT_EQ(Hello::read(answerBytes.data(), answerBytes.size(), read), Hello::Check::ok);
    EXPECT_EQ(read.kind, Hello::kAnswer);
    // The same object still held "pw" from the request, so this also shows that read replaces an
    // old password.
    EXPECT_TRUE(read.password.empty());
}

TEST(HelloTest, AnythingButAnExactFormIsRefused)
{
    const std::vector<unsigned char> good = request(5, "abc");
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        Hello::Check check;
    };
    std::vector<Case> cases = {
        {"empty", {}, Hello::Check::malformed},
        {"unknown kind", {3, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0}, Hello::Check::malformed},
        {"other version", {1, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0}, Hello::Check::otherVersion},
        {"short header", {1, 1, 5, 0, 0}, Hello::Check::malformed},
        {"password longer than the bytes", std::vector<unsigned char>(good.begin(), good.end() - 1),
         Hello::Check::malformed},
        {"bytes after the password", good, Hello::Check::malformed},
        {"GUID 0", request(0, ""), Hello::Check::malformed},
        {"unassigned GUID", request(0xFFFFFFFFFFFFFFFFull, ""), Hello::Check::malformed},
        {"answer with a password", request(5, "x"), Hello::Check::malformed},
    };
    // The indexes count from 0 in the table above, so a case inserted earlier shifts them. Here
    // the header and the length 3 account for 14 bytes, and the added one makes 15.
    cases[5].bytes.push_back(0);
    cases[8].bytes[0] = Hello::kAnswer;
    for (const Case& c : cases) {
        Hello read;
        EXPECT_EQ(Hello::read(c.bytes.data(), c.bytes.size(), read), c.check) << c.what;
    }
}

TEST(RawDatagramTest, FormsRoundTripAndMarkedGarbageIsTakenButNotRead)
{
    const std::vector<unsigned char> ping = RawDatagram::ping(0x1122334455667788ull, true);
    // Seven bytes of mark, one of kind, eight of time and one flag make 17.
    ASSERT_EQ(ping.size(), 17u);
    const RawDatagram readPing = RawDatagram::read(ping.data(), ping.size());
    EXPECT_EQ(readPing.kind, RawDatagram::kPing);
    EXPECT_EQ(readPing.time, 0x1122334455667788ull);
    EXPECT_TRUE(readPing.onlyWhenAccepting);

    const std::vector<unsigned char> pong = RawDatagram::pong(77, net::RakNetGUID(99));
    const RawDatagram readPong = RawDatagram::read(pong.data(), pong.size());
    EXPECT_EQ(readPong.kind, RawDatagram::kPong);
    EXPECT_EQ(readPong.time, 77u);
    EXPECT_EQ(readPong.guid.g, 99u);

    const unsigned char bytes[] = {1, 2, 3};
    const std::vector<unsigned char> outOfBand = RawDatagram::outOfBand(bytes, sizeof bytes);
    const RawDatagram readOutOfBand = RawDatagram::read(outOfBand.data(), outOfBand.size());
    ASSERT_EQ(readOutOfBand.kind, RawDatagram::kOutOfBand);
    ASSERT_EQ(readOutOfBand.payloadLength, 3u);
    EXPECT_EQ(readOutOfBand.payload[2], 3);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> refused = {
        {"mark only", std::vector<unsigned char>(ping.begin(), ping.begin() + 7)},
        {"ping cut short", std::vector<unsigned char>(ping.begin(), ping.end() - 1)},
        {"ping with a flag other than 0 or 1", ping},
        {"pong with a byte more", pong},
        {"empty out-of-band", RawDatagram::outOfBand(bytes, 0)},
        {"unknown kind", ping},
    };
    // The flag is the last byte of a ping, and the kind is at index 7, right after the mark.
    refused[2].bytes.back() = 2;
    refused[3].bytes.push_back(0);
    refused[5].bytes[7] = 9;
    for (const Case& c : refused) {
        // Damage behind the mark must not change whose datagram it is: isMarked stays true and
        // only read answers kNone.
        EXPECT_TRUE(RawDatagram::isMarked(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(RawDatagram::read(c.bytes.data(), c.bytes.size()).kind, RawDatagram::kNone) << c.what;
    }
    // One byte over the limit, the smallest payload that has to be refused.
    const std::vector<unsigned char> large(RawDatagram::kMaxPayload + 1, 0);
    const std::vector<unsigned char> tooLarge = RawDatagram::outOfBand(large.data(), large.size());
    EXPECT_EQ(RawDatagram::read(tooLarge.data(), tooLarge.size()).kind, RawDatagram::kNone);

    // A connection datagram starts otherwise and is left alone.
    const unsigned char enet[] = {0x00, 0x01, 0x12, 0x34, 0x82, 0xFF, 0x00, 0x01};
    EXPECT_FALSE(RawDatagram::isMarked(enet, sizeof enet));
}

} // namespace

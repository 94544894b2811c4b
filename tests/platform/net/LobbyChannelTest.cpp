/*
 * Exercises the encrypted channel between a lobby client and the service: the key exchange,
 * sealing and opening, and the hex form of keys. The exchange has a fixed order: startClient makes
 * the hello, acceptClient turns it into an answer, and finishClient completes the client's side.
 * Only then can both ends seal and open. Each channel holds its own keys and its place in the
 * sequence of packets, so the tests use a new SecureChannel wherever an exchange has to start
 * afresh.
 */
#include "platform/net/MessageIdentifiers.h"
#include "platform/net/lobby/LobbyChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace net::lobby2;

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A client and a service channel with their keys exchanged under the service's key pair.
struct Pair {
    SecureChannel client;
    SecureChannel service;

    // The key the client holds is passed apart from the service's pair, so that a test can make
    // them disagree. The checks are EXPECT because GoogleTest's ASSERT macros cannot be used in a
    // constructor.
    Pair(const PublicKey& clientHolds, const KeyPair& serviceHas)
    {
        const std::vector<unsigned char> hello = client.startClient(clientHolds);
        const auto answer = service.acceptClient(serviceHas, hello.data(), hello.size());
        EXPECT_TRUE(answer.has_value());
        EXPECT_TRUE(client.finishClient(answer->data(), answer->size()));
    }
};

TEST(LobbyChannelTest, MessagesOpenBothWaysInOrderOnly)
{
    const KeyPair service = KeyPair::generate();
    Pair pair(service.publicKey, service);
    ASSERT_TRUE(pair.client.ready() && pair.service.ready());

    const std::vector<unsigned char> secret = bytesOf("Hanna's password");
    const std::vector<unsigned char> first = pair.client.seal(secret.data(), secret.size());
    // A sealed packet is one identifier byte, as many bytes as the message has, and a fixed
    // overhead.
    ASSERT_EQ(first.size(), 1 + secret.size() + kSealOverhead);
    EXPECT_EQ(first[0], net::ID_LOBBY2_SEALED);
    EXPECT_EQ(std::search(first.begin(), first.end(), secret.begin(), secret.end()), first.end())
        << "the message is not in the packet in clear";
    EXPECT_EQ(pair.service.open(first.data(), first.size()), secret);
    // The same packet again is not the next one.
    EXPECT_FALSE(pair.service.open(first.data(), first.size()).has_value());

    const std::vector<unsigned char> answer = pair.service.seal(secret.data(), secret.size());
    // Both packets are the first in their direction and hold the same text, so they would be the
    // likeliest to come out alike.
    EXPECT_NE(answer, first) << "each direction has its own key";
    // Any byte changed, or cut short, does not open.
    for (std::size_t at = 1; at < answer.size(); at += 7) {
        std::vector<unsigned char> changed = answer;
        // One flipped bit is enough. The places start after the identifier byte and go up in
        // sevens, so they fall in different parts of the packet.
        changed[at] ^= 1;
        EXPECT_FALSE(pair.client.open(changed.data(), changed.size()).has_value()) << at;
    }
    EXPECT_FALSE(pair.client.open(answer.data(), answer.size() - 1).has_value());
    // The intact packet still opens after all the refused ones, so a failed open does not use up a
    // place in the sequence.
    EXPECT_EQ(pair.client.open(answer.data(), answer.size()), secret);
}

TEST(LobbyChannelTest, OnlyTheHolderOfTheServicesSecretKeyReachesTheKeysAndNoConnectionRepeatsThem)
{
    const KeyPair service = KeyPair::generate();
    const KeyPair impostor = KeyPair::generate();
    const std::vector<unsigned char> text = bytesOf("sign in");

    // A service without the secret key answers the exchange, but neither side opens the other.
    Pair fooled(service.publicKey, impostor);
    // The exchange itself went through, as the checks in Pair's constructor show; the wrong key
    // pair is noticed only when the first sealed packet does not open.
    const std::vector<unsigned char> fromImpostor = fooled.service.seal(text.data(), text.size());
    EXPECT_FALSE(fooled.client.open(fromImpostor.data(), fromImpostor.size()).has_value());
    const std::vector<unsigned char> toImpostor = fooled.client.seal(text.data(), text.size());
    EXPECT_FALSE(fooled.service.open(toImpostor.data(), toImpostor.size()).has_value());

    // A sign-in captured on one connection, replayed with the same client hello on another: the
    // service's fresh key makes other keys, and it does not open.
    SecureChannel client;
    // The exchange is done by hand rather than with Pair, because the same hello is needed again
    // for the second service channel.
    const std::vector<unsigned char> hello = client.startClient(service.publicKey);
    SecureChannel first;
    const auto answer = first.acceptClient(service, hello.data(), hello.size());
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(client.finishClient(answer->data(), answer->size()));
    const std::vector<unsigned char> captured = client.seal(text.data(), text.size());
    SecureChannel replayed;
    // The old hello is accepted, as nothing in it marks it as used; the protection lies in the
    // keys that result.
    ASSERT_TRUE(replayed.acceptClient(service, hello.data(), hello.size()).has_value());
    EXPECT_FALSE(replayed.open(captured.data(), captured.size()).has_value());
    // The packet opens on the connection it was made for, so its refusal above was not due to a
    // damaged packet.
    EXPECT_EQ(first.open(captured.data(), captured.size()), text);
}

TEST(LobbyChannelTest, ExchangesOutOfShapeOrOutOfTurnAreRefused)
{
    const KeyPair service = KeyPair::generate();
    SecureChannel client;
    const std::vector<unsigned char> none;
    EXPECT_TRUE(client.seal(none.data(), 0).empty()) << "nothing is sealed before the keys";
    const std::vector<unsigned char> hello = client.startClient(service.publicKey);
    ASSERT_EQ(hello.size(), 1 + kKeyBytes);

    // Each bad hello gets a channel of its own, so that one refusal cannot be the reason for the
    // next.
    SecureChannel shortOne;
    EXPECT_FALSE(shortOne.acceptClient(service, hello.data(), hello.size() - 1).has_value());
    std::vector<unsigned char> other = hello;
    // The size is right here, so only the identifier byte can give the hello away.
    other[0] = net::ID_LOBBY2_SEALED;
    SecureChannel wrongKind;
    EXPECT_FALSE(wrongKind.acceptClient(service, other.data(), other.size()).has_value());

    SecureChannel accepting;
    const auto answer = accepting.acceptClient(service, hello.data(), hello.size());
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(accepting.acceptClient(service, hello.data(), hello.size()).has_value()) << "only once";
    // A refused answer does not end the exchange: the client can still finish with the complete
    // one.
    EXPECT_FALSE(client.finishClient(answer->data(), answer->size() - 1));
    EXPECT_TRUE(client.finishClient(answer->data(), answer->size()));
    EXPECT_FALSE(client.finishClient(answer->data(), answer->size())) << "only once";
}

TEST(LobbyChannelTest, KeysReadAsSixtyFourHexDigitsOnly)
{
    const KeyPair pair = KeyPair::generate();
    // The public key follows from the secret one, so storing the secret key is enough to restore
    // the pair.
    EXPECT_EQ(KeyPair::fromSecret(pair.secretKey).publicKey, pair.publicKey);
    const std::string text = toHex(pair.publicKey);
    ASSERT_EQ(text.size(), 64u);
    EXPECT_EQ(keyFromHex(text), pair.publicKey);
    std::string upper = text;
    for (char& c : upper) {
        // toupper is defined only for values of unsigned char and EOF, hence the inner cast.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(keyFromHex(upper), pair.publicKey);
    // In order: no digits, 63, 65, and two texts of the right length whose first character is not
    // a hex digit, the last being a space that must not be skipped.
    for (const std::string& bad : {std::string(), text.substr(1), text + "0", "g" + text.substr(1), " " + text.substr(1)}) {
        EXPECT_FALSE(keyFromHex(bad).has_value()) << bad;
    }
}

} // namespace

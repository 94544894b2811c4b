#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net::lobby2 {

// The lobby connection is sealed: the client knows the service's long-term public key, and every
// lobby message travels encrypted and authenticated with keys that are new for each connection.
//
// Key exchange (packets ID_LOBBY2_KEY_EXCHANGE then 32 bytes): the client sends a public key made
// for this connection; the service answers with one of its own, also made for this connection.
// Each side derives the two keys of the connection (one per direction) from both exchanges, the
// client's key with the service's long-term key and with the service's fresh key. Only the holder
// of the long-term secret key reaches the client's keys, and a connection never repeats keys, so
// what was captured on one connection opens nothing on another.
//
// Sealed messages (ID_LOBBY2_SEALED then the ciphertext with its 16-byte tag): XChaCha20-Poly1305
// with the number of the message in its direction as the nonce (counted from 0). The connection
// is ordered and reliable: a message that does not open as the next one is refused, and the
// connection with it.
inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kSealOverhead = 16;
using PublicKey = std::array<std::uint8_t, kKeyBytes>;
using SecretKey = std::array<std::uint8_t, kKeyBytes>;

struct KeyPair {
    PublicKey publicKey{};
    SecretKey secretKey{};

    // A new pair from the system's random source.
    static KeyPair generate();
    // The pair of a secret key.
    static KeyPair fromSecret(const SecretKey& secret);
};

// Keys as text: 64 hexadecimal digits. None for any other text.
std::string toHex(const std::array<std::uint8_t, kKeyBytes>& key);
std::optional<std::array<std::uint8_t, kKeyBytes>> keyFromHex(std::string_view text);

class SecureChannel {
public:
    SecureChannel();
    ~SecureChannel();
    SecureChannel(const SecureChannel&) = delete;
    SecureChannel& operator=(const SecureChannel&) = delete;

    // The client's side: makes the connection's own key pair; the packet to send first.
    std::vector<unsigned char> startClient(const PublicKey& serviceKey);
    // The client's side: the service's answer; false when it is out of shape or came already.
    bool finishClient(const unsigned char* packet, std::size_t length);
    // The service's side: the client's packet; the answer to send back, or none when the packet
    // is out of shape or the keys were exchanged already.
    std::optional<std::vector<unsigned char>> acceptClient(const KeyPair& service, const unsigned char* packet,
                                                           std::size_t length);

    bool ready() const { return m_ready; }
    // The packet carrying the message; empty before the keys are exchanged.
    std::vector<unsigned char> seal(const unsigned char* message, std::size_t length);
    // The message of a sealed packet, or none when it does not open as the next one.
    std::optional<std::vector<unsigned char>> open(const unsigned char* packet, std::size_t length);

private:
    void deriveKeys(const unsigned char* rx1, const unsigned char* tx1, const unsigned char* rx2,
                    const unsigned char* tx2);
    void wipe();

    bool m_ready = false;
    bool m_started = false;
    PublicKey m_serviceKey{};
    KeyPair m_own{};
    std::array<std::uint8_t, kKeyBytes> m_sendKey{};
    std::array<std::uint8_t, kKeyBytes> m_receiveKey{};
    std::uint64_t m_sent = 0;
    std::uint64_t m_received = 0;
};

} // namespace net::lobby2

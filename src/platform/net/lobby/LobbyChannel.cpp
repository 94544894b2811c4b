/*
 * Sets up one encrypted lobby channel with libsodium and runs it. The client sends what
 * startClient returns, the service passes that to acceptClient and sends the result back, and
 * finishClient takes it in. Both ends go through deriveKeys, after which seal and open work;
 * before that they refuse. From there the two ends rely on matching keys and on counters that must
 * advance together, so packets are to be opened in the order they were sealed.
 */
#include "platform/net/lobby/LobbyChannel.h"

#include "platform/net/MessageIdentifiers.h"
#include "platform/net/WireBytes.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>

namespace net::lobby2 {

namespace {

// The header states these sizes without including libsodium; a mismatch stops the build here
// instead of overrunning a key buffer.
static_assert(kKeyBytes == crypto_kx_PUBLICKEYBYTES && kKeyBytes == crypto_kx_SECRETKEYBYTES &&
              kKeyBytes == crypto_kx_SESSIONKEYBYTES && kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kSealOverhead == crypto_aead_xchacha20poly1305_ietf_ABYTES);

constexpr std::size_t kExchangeBytes = 1 + kKeyBytes;

void ensureLibrary()
{
    // Thread-safe once; without a working random source nothing here may go on.
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        std::abort();
    }
}

// The number fills the first 8 of the 24 bytes, little-endian, and the rest stay zero: 258 gives
// 02 01 and then 22 zero bytes. Taking the array by reference keeps sizeof at 24 rather than a
// pointer's size.
void nonceOf(std::uint64_t number, unsigned char (&nonce)[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES])
{
    sodium_memzero(nonce, sizeof nonce);
    writeU64Le(nonce, number);
}

// One connection key from the two exchanges' keys of the same direction.
void combine(const unsigned char* first, const unsigned char* second, std::array<std::uint8_t, kKeyBytes>& out)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, out.size());
    // The order of the two keys changes the hash, so both ends must pass the long-term exchange
    // first.
    crypto_generichash_update(&state, first, kKeyBytes);
    crypto_generichash_update(&state, second, kKeyBytes);
    crypto_generichash_final(&state, out.data(), out.size());
}

} // namespace

KeyPair KeyPair::generate()
{
    ensureLibrary();
    KeyPair pair;
    crypto_kx_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

KeyPair KeyPair::fromSecret(const SecretKey& secret)
{
    ensureLibrary();
    KeyPair pair;
    pair.secretKey = secret;
    crypto_scalarmult_base(pair.publicKey.data(), secret.data());
    return pair;
}

std::string toHex(const std::array<std::uint8_t, kKeyBytes>& key)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : key) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

std::optional<std::array<std::uint8_t, kKeyBytes>> keyFromHex(std::string_view text)
{
    if (text.size() != 2 * kKeyBytes) {
        return std::nullopt;
    }
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::array<std::uint8_t, kKeyBytes> key{};
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // The digits 3F give 3 * 16 + 15 = 63; capitals are taken although toHex writes small
        // letters.
        key[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return key;
}

SecureChannel::SecureChannel() { ensureLibrary(); }

namespace {

// The key-exchange packet: its identifier, then the public key.
std::vector<unsigned char> exchangePacket(const PublicKey& key)
{
    std::vector<unsigned char> packet(1 + key.size());
    packet[0] = ID_LOBBY2_KEY_EXCHANGE;
    std::copy(key.begin(), key.end(), packet.begin() + 1);
    return packet;
}

} // namespace

SecureChannel::~SecureChannel() { wipe(); }

void SecureChannel::wipe()
{
    // sodium_memzero is needed because a compiler may drop a plain memset on memory about to be
    // released.
    sodium_memzero(m_own.secretKey.data(), m_own.secretKey.size());
    sodium_memzero(m_sendKey.data(), m_sendKey.size());
    sodium_memzero(m_receiveKey.data(), m_receiveKey.size());
}

std::vector<unsigned char> SecureChannel::startClient(const PublicKey& serviceKey)
{
    m_serviceKey = serviceKey;
    m_own = KeyPair::generate();
    m_started = true;
    m_ready = false;
    return exchangePacket(m_own.publicKey);
}

// True means only that keys were derived. If the answer came from someone without the long-term
// secret, the two ends hold different keys, and that shows when the first sealed packet does not
// open.
bool SecureChannel::finishClient(const unsigned char* packet, std::size_t length)
{
    if (!m_started || m_ready || length != kExchangeBytes || packet[0] != ID_LOBBY2_KEY_EXCHANGE) {
        return false;
    }
    const unsigned char* serviceFresh = packet + 1;
    unsigned char rx1[kKeyBytes], tx1[kKeyBytes], rx2[kKeyBytes], tx2[kKeyBytes];
    if (crypto_kx_client_session_keys(rx1, tx1, m_own.publicKey.data(), m_own.secretKey.data(),
                                      m_serviceKey.data()) != 0 ||
        crypto_kx_client_session_keys(rx2, tx2, m_own.publicKey.data(), m_own.secretKey.data(), serviceFresh) != 0) {
        return false;
    }
    deriveKeys(rx1, tx1, rx2, tx2);
    sodium_memzero(rx1, sizeof rx1);
    sodium_memzero(tx1, sizeof tx1);
    sodium_memzero(rx2, sizeof rx2);
    sodium_memzero(tx2, sizeof tx2);
    sodium_memzero(m_own.secretKey.data(), m_own.secretKey.size());
    return true;
}

std::optional<std::vector<unsigned char>> SecureChannel::acceptClient(const KeyPair& service,
                                                                      const unsigned char* packet, std::size_t length)
{
    if (m_started || length != kExchangeBytes || packet[0] != ID_LOBBY2_KEY_EXCHANGE) {
        return std::nullopt;
    }
    // Set before the key work, so a failed attempt also uses up this channel.
    m_started = true;
    const unsigned char* clientKey = packet + 1;
    KeyPair fresh = KeyPair::generate();
    unsigned char rx1[kKeyBytes], tx1[kKeyBytes], rx2[kKeyBytes], tx2[kKeyBytes];
    // The client's key meets the long-term key first and the fresh one second, as in finishClient.
    // Either call fails on a public key libsodium does not accept.
    const bool made = crypto_kx_server_session_keys(rx1, tx1, service.publicKey.data(), service.secretKey.data(),
                                                    clientKey) == 0 &&
                      crypto_kx_server_session_keys(rx2, tx2, fresh.publicKey.data(), fresh.secretKey.data(),
                                                    clientKey) == 0;
    sodium_memzero(fresh.secretKey.data(), fresh.secretKey.size());
    if (!made) {
        return std::nullopt;
    }
    deriveKeys(rx1, tx1, rx2, tx2);
    sodium_memzero(rx1, sizeof rx1);
    sodium_memzero(tx1, sizeof tx1);
    sodium_memzero(rx2, sizeof rx2);
    sodium_memzero(tx2, sizeof tx2);
    return exchangePacket(fresh.publicKey);
}

void SecureChannel::deriveKeys(const unsigned char* rx1, const unsigned char* tx1, const unsigned char* rx2,
                               const unsigned char* tx2)
{
    // What one end calls tx the other calls rx, so this end's send key equals the other's receive
    // key.
    combine(tx1, tx2, m_sendKey);
    combine(rx1, rx2, m_receiveKey);
    // The counters may restart at 0 only because the keys are new: a nonce must not repeat under
    // one key.
    m_sent = 0;
    m_received = 0;
    m_ready = true;
}

std::vector<unsigned char> SecureChannel::seal(const unsigned char* message, std::size_t length)
{
    if (!m_ready) {
        return {};
    }
    unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
    // The number is used up here, so every sealed packet has to be sent, in order: the other end
    // waits for exactly this one next.
    nonceOf(m_sent++, nonce);
    std::vector<unsigned char> packet(1 + length + kSealOverhead);
    packet[0] = ID_LOBBY2_SEALED;
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(packet.data() + 1, &written, message, length, nullptr, 0, nullptr,
                                               nonce, m_sendKey.data());
    packet.resize(1 + static_cast<std::size_t>(written));
    return packet;
}

std::optional<std::vector<unsigned char>> SecureChannel::open(const unsigned char* packet, std::size_t length)
{
    // The shortest packet is 17 bytes, an empty message. The check also keeps the subtraction
    // below from wrapping: 27 bytes leave a message of 10.
    if (!m_ready || length < 1 + kSealOverhead || packet[0] != ID_LOBBY2_SEALED) {
        return std::nullopt;
    }
    unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
    nonceOf(m_received, nonce);
    std::vector<unsigned char> message(length - 1 - kSealOverhead);
    unsigned long long read = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(message.data(), &read, nullptr, packet + 1, length - 1, nullptr,
                                                   0, nonce, m_receiveKey.data()) != 0) {
        return std::nullopt;
    }
    // Steps only after success, so a refused packet leaves the same number expected. A repeated
    // packet 0 is tried as number 1 and fails.
    ++m_received;
    message.resize(static_cast<std::size_t>(read));
    return message;
}

} // namespace net::lobby2

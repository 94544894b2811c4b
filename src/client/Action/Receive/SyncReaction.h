#pragma once
// What the client does once the change synchronisation has stored a record's fields. The
// primary templates do nothing; a record kind with reactions specialises SyncReaction:
//
//     struct Before { ... };                       what the reaction compares against
//     static Before capture(const Record& record); taken before the values are stored
//     static void react(ClientData& client, Record& record, const Before& before, std::uint32_t received);
//
// `received` is the record's change word as it arrived; the record's own change word already
// holds those bits, and a reaction may take back the ones its kind does not mark. A reaction
// that needs what a list of the body carried, or a word after the change word, takes the
// entry's checked body as a fifth argument instead:
//
//     static void react(ClientData&, Record&, const Before&, std::uint32_t received,
//                       std::span<const std::uint8_t> body);
//
// The world's two parts react through SyncWorldReaction, by their section bit.
#include <cstdint>

namespace Database {
class World;
} // namespace Database

namespace Client {

class ClientData;

template <class Record>
struct SyncReaction {
    struct Before {};
    static Before capture(const Record&) { return {}; }
    static void react(ClientData&, Record&, const Before&, std::uint32_t) {}
};

template <std::uint32_t Bit>
struct SyncWorldReaction {
    struct Before {};
    static Before capture(const Database::World&) { return {}; }
    static void react(ClientData&, Database::World&, const Before&, std::uint32_t) {}
};

} // namespace Client

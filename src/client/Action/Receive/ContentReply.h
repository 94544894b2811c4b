#pragma once
// What the two content replies share: whose reply it is and how a total is kept.
#include <cstdint>

namespace Database {
class GoodsContainer;
} // namespace Database

namespace Shared {
struct ContentList;
} // namespace Shared

namespace Client {

class Reaction;

namespace ContentReply {

// A reply the client takes: the local player's, with as many totals as records.
bool applies(const Reaction& reaction, const Shared::ContentList& entries);
// Keeps the total the server sent as the cargo's synchronised total.
void setTotal(Database::GoodsContainer& cargo, std::uint32_t total);

} // namespace ContentReply

} // namespace Client

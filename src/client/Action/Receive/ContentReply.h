#pragma once
// What the two content replies share: whose reply it is and the signal that ends a list's wait.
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

// The list of the convoys (0) or of the cart trains (1) has its totals: (list, -1, 0).
constexpr std::uint32_t kTotalsArrived = 17;
constexpr std::int32_t kConvoyList = 0;
constexpr std::int32_t kTrekList = 1;

// A reply the client takes: the local player's, with as many totals as records.
bool applies(const Reaction& reaction, const Shared::ContentList& entries);
// Keeps the total the server sent as the cargo's synchronised total.
void setTotal(Database::GoodsContainer& cargo, std::uint32_t total);

} // namespace ContentReply

} // namespace Client

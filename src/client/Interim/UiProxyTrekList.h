#pragma once
// Stand-in for the cart-train list proxy until the UI data layer exists: logs each call with the
// records' network ids ("UiProxyTrekList::refreshTrekRow(40)").

#include <cstdint>

namespace Database {
class Trek;
} // namespace Database

namespace Client {

class UiProxyTrekList {
public:
    void addTrekRow(Database::Trek* trek);
    void removeTrekRow(std::uint32_t trekId);
    void refreshTrekRow(Database::Trek* trek);
};

} // namespace Client

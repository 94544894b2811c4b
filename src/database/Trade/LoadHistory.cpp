/*
 * Keeps a short history of fill percentages; 30 of 40 is recorded as 75.
 */
#include "database/Trade/LoadHistory.h"

#include "database/Trade/GoodsContainer.h"

namespace Database {

void recordLoad(LoadHistory& history, const GoodsContainer& cargo)
{
    // Runs from the back so no entry is overwritten before it is copied.
    for (std::size_t i = history.size() - 1; i > 0; --i) {
        history[i] = history[i - 1];
    }
    const std::uint32_t scaled = cargo.total() * 100;
    history[0] = static_cast<std::uint8_t>(cargo.capacity() != 0 ? scaled / cargo.capacity() : scaled);
}

} // namespace Database

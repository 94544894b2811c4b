/*
 * Binds the account to its town and replaces category rows, taking each sum as the caller supplies
 * it.
 */
#include "database/Towns/MayorBalance.h"

#include "database/Towns/Town.h"

namespace Database {

MayorBalance::MayorBalance() = default;
MayorBalance::~MayorBalance() = default;

void MayorBalance::initialize(Town* town, std::uint8_t rate)
{
    m_town = town;
    m_rate = rate;
    m_period = 0;
}

void MayorBalance::setTown(Town* town) { m_town = town; }

void MayorBalance::setCategory(std::uint32_t k, const Category& values)
{
    if (k >= kCategoryCount) {
        return;
    }
    // Compared before the old row is overwritten; values shifting between periods under an equal
    // sum set no bit.
    if (values[kSum] != m_categories[k][kSum]) {
        markChanged(categoryBit(k));
    }
    m_categories[k] = values;
}

} // namespace Database

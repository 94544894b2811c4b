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

} // namespace Database

/*
 * Copies both corners of the box as given, without reordering them.
 */
#include "render/Interim/AabbVisible.h"

namespace Visibility {

void AabbVisible::setBounds(const std::array<float, 4>& minimum, const std::array<float, 4>& maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

} // namespace Visibility

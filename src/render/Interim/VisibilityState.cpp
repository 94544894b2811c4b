/*
 * Answers queries from the results last set, and stores two matrices with a flag that records any
 * change.
 */
#include "render/Interim/VisibilityState.h"

#include "render/Interim/CallLog.h"

namespace Visibility {

std::uint32_t State::resultCount(std::uint32_t group) const
{
    // With one group, group 0 gives the full count and group 1 gives 0.
    return group < groupCount() ? static_cast<std::uint32_t>(m_results.size()) : 0;
}

void State::appendResults(std::uint32_t group, std::vector<Core::ReferencedObject*>& list) const
{
    if (group < groupCount()) {
        // Entries already in the caller's list stay in front.
        list.insert(list.end(), m_results.begin(), m_results.end());
    }
}

void State::setMatrixA(const kit::Matrix4& matrix)
{
    Render::Interim::logCall("Visibility::State::setMatrixA");
    m_matrixA = matrix;
    // Set even when the new matrix equals the old one.
    m_changed = true;
}

void State::setMatrixB(const kit::Matrix4& matrix)
{
    Render::Interim::logCall("Visibility::State::setMatrixB");
    m_matrixB = matrix;
    m_changed = true;
}

} // namespace Visibility

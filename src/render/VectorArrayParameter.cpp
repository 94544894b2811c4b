/*
 * Copies a vector-array parameter into an independent object with its own values.
 */
#include "render/VectorArrayParameter.h"

namespace Render {

Core::RefPtr<BaseParameter> VectorArrayParameter::clone() const
{
    return Core::RefPtr<BaseParameter>::adopt(new VectorArrayParameter(m_name, std::span<const Vector4>(m_values)));
}

} // namespace Render

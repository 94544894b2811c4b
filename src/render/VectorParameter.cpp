/*
 * Copies a vector parameter, name and value, into a new object.
 */
#include "render/VectorParameter.h"

namespace Render {

Core::RefPtr<BaseParameter> VectorParameter::clone() const
{
    return Core::RefPtr<BaseParameter>::adopt(new VectorParameter(m_name, m_value));
}

} // namespace Render

/*
 * Makes an independent copy of a matrix parameter, same name and value.
 */
#include "render/MatrixParameter.h"

namespace Render {

Core::RefPtr<BaseParameter> MatrixParameter::clone() const
{
    return Core::RefPtr<BaseParameter>::adopt(new MatrixParameter(m_name, m_value));
}

} // namespace Render

/*
 * Copies the parameter by building a second one from its name and value.
 */
#include "client/View/ViewMatrixParameter.h"

namespace Client {

Core::RefPtr<Render::BaseParameter> ViewMatrixParameter::clone() const
{
    return Core::RefPtr<Render::BaseParameter>::adopt(new ViewMatrixParameter(m_name, m_value));
}

} // namespace Client

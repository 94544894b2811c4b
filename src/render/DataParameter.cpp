/*
 * Pins both value types to the sizes getDataSize reports, then instantiates the parameter template
 * for matrix and vector.
 */
#include "render/DataParameter.h"

#include "platform/kit/Matrix4.h"
#include "render/Camera.h"

namespace Render {

static_assert(sizeof(kit::Matrix4) == 64, "a matrix is 16 floats");
static_assert(sizeof(Vector4) == 16, "a vector is 4 floats");

template class DataParameter<kit::Matrix4, BaseParameter::kMatrixKind>;
template class DataParameter<Vector4, BaseParameter::kVectorKind>;

} // namespace Render

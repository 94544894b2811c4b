/*
 * Makes the shader parameter classes known to a type library, so that they can be stored and read
 * by type. The list is written out by hand: a further parameter class needs its own line unless it
 * is registered elsewhere.
 */
#include "render/ParameterTypes.h"

#include "render/MatrixParameter.h"
#include "render/RefParameter.h"
#include "render/TextureParameter.h"
#include "render/VectorParameter.h"
#include "render/VertexInstanceShaderParameter.h"
#include "services/serialization/TypeInfo.h"

namespace Render {

namespace {

template <class T>
void registerOnce(Serialization::TypeLibrary& library)
{
    // Looked up by C++ type, so calling registerParameterTypes() twice on one library adds nothing
    // the second time.
    if (!library.keyFor(typeid(T)).has_value()) {
        library.registerType<T>();
    }
}

} // namespace

void registerParameterTypes(Serialization::TypeLibrary& library)
{
    registerOnce<VectorParameter>(library);
    registerOnce<MatrixParameter>(library);
    registerOnce<TextureParameter>(library);
    registerOnce<BlendStateParameter>(library);
    registerOnce<DepthStencilStateParameter>(library);
    registerOnce<RasterStateParameter>(library);
    registerOnce<VertexShaderParameter>(library);
    registerOnce<VertexInstanceShaderParameter>(library);
    registerOnce<PixelShaderParameter>(library);
}

} // namespace Render

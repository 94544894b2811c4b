#pragma once

namespace Serialization {
class TypeLibrary;
}

namespace Render {

// Registers the stored shader parameters with the type library: the vector, matrix and texture
// parameters, the five reference parameters and the instanced vertex-shader parameter. A class
// registered before keeps its registration.
void registerParameterTypes(Serialization::TypeLibrary& library);

} // namespace Render

#pragma once
// The resource fixture with what materials need to load: a type library of its own and the
// state-set, material and shader-parameter types registered in it.
#include "ResourceFixture.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/ParameterTypes.h"
#include "render/DeviceObjects/StateSet.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <optional>

namespace RenderTest {

class MaterialFixture : public ResourceFixture {
protected:
    void SetUp() override
    {
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ResourceFixture::SetUp();
        Render::StateSet::registerType();
        Render::MaterialData::registerType();
        Render::registerParameterTypes(*Serialization::TypeLibrary::instance());
    }

    void TearDown() override
    {
        ResourceFixture::TearDown();
        m_library.reset();
    }

private:
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
};

} // namespace RenderTest

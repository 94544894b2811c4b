#pragma once
#include "core/RefPtr.h"
#include "render/BaseParameter.h"
#include "render/Device.h"
#include "render/PipelineState.h"
#include "render/PixelShader.h"
#include "render/Resources/DeviceDataManager.h"
#include "render/VertexShader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/IBaseTypeInfo.h"

#include <concepts>
#include <cstdint>
#include <typeinfo>

namespace Serialization {
class FieldReader;
class FieldWriter;
} // namespace Serialization

namespace Render {

// The registered type name of the reference parameter of a kind.
constexpr const char* refParameterTypeName(std::uint32_t kind)
{
    switch (kind) {
    case BaseParameter::kVertexShaderKind:
        return "Render::VertexShaderParameter";
    case BaseParameter::kPixelShaderKind:
        return "Render::PixelShaderParameter";
    case BaseParameter::kBlendStateKind:
        return "Render::BlendStateParameter";
    case BaseParameter::kDepthStencilStateKind:
        return "Render::DepthStencilStateParameter";
    case BaseParameter::kRasterStateKind:
        return "Render::RasterStateParameter";
    default:
        return nullptr;
    }
}

// Names a shader or pipeline-state resource made through the owner's factory (the owner is
// not counted; the value is). Valid while it holds the resource, ready once that is loaded.
template <class T, std::uint32_t kind>
class RefParameter : public BaseParameter {
public:
    static constexpr const char* kTypeName = refParameterTypeName(kind);
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = RefParameter;
    using ValueType = T;
    // The path hash of a parameter made for reading that has not been read.
    static constexpr std::uint32_t kUnreadPathHash = 0xFFFFFFFFu;

    // For reading: no name, owner or value.
    RefParameter() : BaseParameter(nullptr) {}
    // Takes a reference to the value and its path hash (0 without a value).
    RefParameter(const char* name, T* value, Device* owner)
        : BaseParameter(name), m_owner(owner), m_value(value), m_pathHash(value != nullptr ? value->id() : 0)
    {
    }

    // A parameter holding the manager's default resource; none when the manager has no default
    // of this parameter's type.
    static Core::RefPtr<RefParameter> ofDefault(const char* name, const DeviceDataManagerBase* manager, Device* owner)
    {
        T* value = manager != nullptr ? dynamic_cast<T*>(manager->defaultResource()) : nullptr;
        return value != nullptr ? Core::makeRef<RefParameter>(name, value, owner) : Core::RefPtr<RefParameter>();
    }

    std::uint32_t getKind() const override { return kind; }
    bool isValid() const override { return static_cast<bool>(m_value); }
    bool isReady() const override { return m_value && m_value->isLoaded(); }
    Core::RefPtr<BaseParameter> clone() const override
    {
        auto* copy = new RefParameter(m_name, m_value.get(), m_owner);
        copy->m_pathHash = m_pathHash;
        return Core::RefPtr<BaseParameter>::adopt(copy);
    }

    std::uint32_t getPathHash() const { return m_pathHash; }
    T* getValue() const { return m_value.get(); }
    Device* getOwner() const { return m_owner; }

    // The stored body: u8 0, the name, the owner, u32 path hash. Reading makes the value from
    // the path hash through the owner's factory and requests its load; without an owner, or
    // when the factory makes nothing, the parameter stays without value.
    void saveArchive(Serialization::BinaryOutArchive& out) const
    {
        out.saveScalar(std::uint8_t{0});
        saveName(out, m_name);
        saveOwner(out, m_owner, "Render::RefParameter::save");
        out.saveScalar(m_pathHash);
    }
    void loadArchive(Serialization::BinaryInArchive& in)
    {
        in.loadScalar<std::uint8_t>();
        m_name = loadName(in);
        m_owner = loadOwner(in, Serialization::loadFunctionName(typeid(*this)).c_str());
        m_pathHash = in.loadScalar<std::uint32_t>();
        if (in.failed() || m_owner == nullptr) {
            return;
        }
        m_value = m_owner->create<T>(m_pathHash);
        if (m_value) {
            m_value->requestLoad();
        }
    }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        if constexpr (std::same_as<V, Serialization::FieldWriter>) {
            self.saveArchive(v.archive());
        } else if constexpr (std::same_as<V, Serialization::FieldReader>) {
            self.loadArchive(v.archive());
        } else {
            v.unsaved(self.m_value);
        }
    }

protected:
    Device* m_owner = nullptr;
    Core::RefPtr<T> m_value;
    std::uint32_t m_pathHash = kUnreadPathHash;
};

using VertexShaderParameter = RefParameter<VertexShader, BaseParameter::kVertexShaderKind>;
using PixelShaderParameter = RefParameter<PixelShader, BaseParameter::kPixelShaderKind>;
using BlendStateParameter = RefParameter<PipelineState<BlendData>, BaseParameter::kBlendStateKind>;
using DepthStencilStateParameter =
    RefParameter<PipelineState<DepthStencilData>, BaseParameter::kDepthStencilStateKind>;
using RasterStateParameter = RefParameter<PipelineState<RasterData>, BaseParameter::kRasterStateKind>;

} // namespace Render

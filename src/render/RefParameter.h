#pragma once
#include "core/RefPtr.h"
#include "render/BaseParameter.h"
#include "render/Device.h"
#include "render/PipelineState.h"
#include "render/PixelShader.h"
#include "render/Resources/DeviceDataManager.h"
#include "render/VertexShader.h"

#include <cstdint>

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
    using RecordBase = BaseParameter;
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

    // The stored body: the name's part, the owner, u32 path hash. Reading makes the value from
    // the path hash through the owner's factory and requests its load; without an owner, or
    // when the factory makes nothing, the parameter stays without value.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.owner(self, self.m_owner);
        v.field(self.m_pathHash);
        v.unsaved(self.m_value);
        v.onLoad(self, [](auto& parameter) { parameter.makeValue(); });
    }

protected:
    Device* m_owner = nullptr;
    Core::RefPtr<T> m_value;
    std::uint32_t m_pathHash = kUnreadPathHash;

private:
    void makeValue()
    {
        if (m_owner == nullptr) {
            return;
        }
        m_value = m_owner->create<T>(m_pathHash);
        if (m_value) {
            m_value->requestLoad();
        }
    }
};

using VertexShaderParameter = RefParameter<VertexShader, BaseParameter::kVertexShaderKind>;
using PixelShaderParameter = RefParameter<PixelShader, BaseParameter::kPixelShaderKind>;
using BlendStateParameter = RefParameter<PipelineState<BlendData>, BaseParameter::kBlendStateKind>;
using DepthStencilStateParameter =
    RefParameter<PipelineState<DepthStencilData>, BaseParameter::kDepthStencilStateKind>;
using RasterStateParameter = RefParameter<PipelineState<RasterData>, BaseParameter::kRasterStateKind>;

} // namespace Render

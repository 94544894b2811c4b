#pragma once
#include "core/RefPtr.h"
#include "render/BaseParameter.h"
#include "render/PipelineState.h"
#include "render/Texture.h"

#include <cstdint>

namespace Render {

class Device;

// A texture with the sampler state it is read with, both made through the owner's factory (the
// owner is not counted; texture and sampler state are). Valid while it holds a texture.
class TextureParameter : public BaseParameter {
public:
    static constexpr const char* kTypeName = "Render::TextureParameter";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = TextureParameter;
    using RecordBase = BaseParameter;
    using SamplerState = PipelineState<SamplerData>;
    // The path hashes of a parameter made for reading that has not been read.
    static constexpr std::uint32_t kUnreadPathHash = 0xFFFFFFFFu;

    // For reading: no name, owner, texture or sampler state.
    TextureParameter() : BaseParameter(nullptr) {}
    // Takes references to the texture and the sampler state and their path hashes (0 for none).
    TextureParameter(const char* name, Device* owner, Texture* texture, SamplerState* sampler);
    ~TextureParameter() override;

    std::uint32_t getKind() const override { return kTextureKind; }
    bool isValid() const override { return static_cast<bool>(m_texture); }
    bool isReady() const override;
    Core::RefPtr<BaseParameter> clone() const override;

    Texture* getValue() const { return m_texture.get(); }
    SamplerState* getSampler() const { return m_sampler.get(); }
    Device* getOwner() const { return m_owner; }
    std::uint32_t getTexturePathHash() const { return m_texturePathHash; }
    std::uint32_t getSamplerPathHash() const { return m_samplerPathHash; }

    // The stored body: the name's part, the owner, u32 texture path hash, u32 sampler path
    // hash. Reading makes both through the owner's factory and requests their loads.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.owner(self, self.m_owner);
        v.field(self.m_texturePathHash, self.m_samplerPathHash);
        v.unsaved(self.m_texture, self.m_sampler);
        v.onLoad(self, [](auto& parameter) { parameter.makeValues(); });
    }

private:
    void makeValues();

    Device* m_owner = nullptr;
    Core::RefPtr<Texture> m_texture;
    Core::RefPtr<SamplerState> m_sampler;
    std::uint32_t m_texturePathHash = kUnreadPathHash;
    std::uint32_t m_samplerPathHash = kUnreadPathHash;
};

} // namespace Render

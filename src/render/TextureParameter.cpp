#include "render/TextureParameter.h"

#include "render/Device.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/IBaseTypeInfo.h"

#include <typeinfo>

namespace Render {

TextureParameter::TextureParameter(const char* name, Device* owner, Texture* texture, SamplerState* sampler)
    : BaseParameter(name)
    , m_owner(owner)
    , m_texture(texture)
    , m_sampler(sampler)
    , m_texturePathHash(texture != nullptr ? texture->id() : 0)
    , m_samplerPathHash(sampler != nullptr ? sampler->id() : 0)
{
}

TextureParameter::~TextureParameter() = default;

bool TextureParameter::isReady() const { return m_texture && m_texture->isLoaded(); }

Core::RefPtr<BaseParameter> TextureParameter::clone() const
{
    auto* copy = new TextureParameter(m_name, m_owner, m_texture.get(), m_sampler.get());
    copy->m_texturePathHash = m_texturePathHash;
    copy->m_samplerPathHash = m_samplerPathHash;
    return Core::RefPtr<BaseParameter>::adopt(copy);
}

void TextureParameter::saveArchive(Serialization::BinaryOutArchive& out) const
{
    out.saveScalar(std::uint8_t{0});
    saveName(out, m_name);
    saveOwner(out, m_owner, "Render::TextureParameter::save");
    out.saveScalar(m_texturePathHash);
    out.saveScalar(m_samplerPathHash);
}

void TextureParameter::loadArchive(Serialization::BinaryInArchive& in)
{
    in.loadScalar<std::uint8_t>();
    m_name = loadName(in);
    m_owner = loadOwner(in, Serialization::loadFunctionName(typeid(*this)).c_str());
    m_texturePathHash = in.loadScalar<std::uint32_t>();
    m_samplerPathHash = in.loadScalar<std::uint32_t>();
    if (in.failed() || m_owner == nullptr) {
        return;
    }
    m_texture = m_owner->create<Texture>(m_texturePathHash);
    m_sampler = m_owner->create<SamplerState>(m_samplerPathHash);
    if (m_texture) {
        m_texture->requestLoad();
    }
    if (m_sampler) {
        m_sampler->requestLoad();
    }
}

} // namespace Render

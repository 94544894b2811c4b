/*
 * Holds a texture and its sampler state together with the ids they are made from. A parameter read
 * from a stream has only the two ids at first; makeValues() then makes both objects through the
 * owner and requests their loads.
 */
#include "render/TextureParameter.h"

#include "render/Device.h"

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
    // The constructor takes the hashes from the objects and gives 0 for a null one, so the stored
    // hashes are put back.
    copy->m_texturePathHash = m_texturePathHash;
    copy->m_samplerPathHash = m_samplerPathHash;
    return Core::RefPtr<BaseParameter>::adopt(copy);
}

void TextureParameter::makeValues()
{
    if (m_owner == nullptr) {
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

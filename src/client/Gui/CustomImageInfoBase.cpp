/*
 * Stores the texture and size as given; m_kitTexture stays empty for the subclass to make.
 */
#include "client/Gui/CustomImageInfoBase.h"

namespace Client {

CustomImageInfoBase::CustomImageInfoBase(Render::Texture* texture, std::uint32_t width, std::uint32_t height)
    : m_texture(texture), m_width(width), m_height(height)
{
}

CustomImageInfoBase::~CustomImageInfoBase() = default;

} // namespace Client

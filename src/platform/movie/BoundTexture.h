#pragma once
// A texture of the runtime that shows a Direct3D texture owned elsewhere (a picture the game
// draws). Its owner binds it again whenever that texture may have been made anew, for example
// after the device was reset.

#include "platform/render/D3d9.h"

namespace movie {

class BoundTexture {
public:
    void InitTexture(IDirect3DBaseTexture9* texture) { m_texture = texture; }
    // Not counted: its owner keeps it alive while it is bound.
    IDirect3DBaseTexture9* d3dTexture() const { return m_texture; }

private:
    IDirect3DBaseTexture9* m_texture = nullptr;
};

} // namespace movie

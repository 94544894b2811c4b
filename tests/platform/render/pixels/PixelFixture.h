#pragma once
// A GL device on a real SDL window of the display-less video driver, drawing with Mesa's software
// rasteriser. The window and the GL context are made once and kept until the program ends (the
// GL driver's memory stays reachable that way); each test makes its own device, and every seam
// object it made must be gone again when it ends. A machine that cannot make the context fails
// every test with the reason.

#include "platform/render/D3d9.h"
#include "platform/render/gl/GlDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PixelTest {

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 32;

// One pixel as Direct3D's A8R8G8B8 holds it.
inline D3DCOLOR pixelAt(const std::vector<std::uint8_t>& bgra, std::size_t pitch, std::size_t x, std::size_t y)
{
    const std::uint8_t* p = bgra.data() + y * pitch + x * 4;
    return static_cast<D3DCOLOR>(p[0]) | (static_cast<D3DCOLOR>(p[1]) << 8) | (static_cast<D3DCOLOR>(p[2]) << 16) |
           (static_cast<D3DCOLOR>(p[3]) << 24);
}

// The window the devices draw on (made on first use).
HWND testWindow();

// The device's back buffer as rows of A8R8G8B8 without padding, top row first, with its size
// (empty and 0 × 0 when it cannot be read).
std::vector<std::uint8_t> backBufferPicture(IDirect3DDevice9* device, UINT* width, UINT* height);

class PixelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A device of the type over the test window with the back buffer's size (0: the window's).
    IDirect3DDevice9* makeDevice(D3DDEVTYPE type, UINT width = kWidth, UINT height = kHeight);
    gl::GlDevice& glDevice() const { return *gl::glDevice(device); }

    // The surface's picture read through LockRect (top row first), with its pitch; written as a
    // frame under the name.
    std::vector<std::uint8_t> readSurface(IDirect3DSurface9* surface, std::size_t* pitch, const std::string& frame);
    // What the window shows after Present, written as a frame under the name.
    std::vector<std::uint8_t> readWindow(int* width, int* height, const std::string& frame);

    IDirect3D9* adapter = nullptr;
    IDirect3DDevice9* device = nullptr;

private:
    std::size_t m_liveAtStart = 0;
};

} // namespace PixelTest

#pragma once
#include "platform/render/D3d9.h"

#include <cstdint>
#include <span>

namespace Render {

// The device states that one kind of pipeline-state record drives, in the order they are set.
// Command replay, the full apply and the change-only apply of a record all walk the same table,
// so the three can never set the states in different orders.
class PipelineStateTable_Dx9 {
public:
    // One device state, driven by a whole record word or by one bit or byte of it.
    struct Entry {
        enum class Slice : std::uint8_t {
            Bit,     // the bit `position` of the word, set as 0 or 1
            Byte,    // the byte `position` of the word
            Word,    // the whole word
            Float,   // the whole word, the bits of a float
        };
        std::uint8_t word;
        Slice slice;
        std::uint8_t position;
        DWORD state;
    };

    enum class Target : std::uint8_t { RenderState, SamplerState };

    // Float words closer than this to the device's current value are not set again.
    static constexpr float kFloatTolerance = 0.00001f;

    constexpr PipelineStateTable_Dx9(Target target, std::span<const Entry> entries)
        : m_target(target), m_entries(entries)
    {
    }

    // Sets every state of the record (stage: the sampler stage of a sampler record).
    void setAll(IDirect3DDevice9* device, const std::uint32_t* words, DWORD stage = 0) const;
    // Sets only the states whose words, bits or bytes differ from the device's current record;
    // a byte is compared only when its whole word differs.
    void setChanged(IDirect3DDevice9* device, const std::uint32_t* words, const std::uint32_t* current,
                    DWORD stage = 0) const;

private:
    void set(IDirect3DDevice9* device, DWORD stage, DWORD state, DWORD value) const;

    Target m_target;
    std::span<const Entry> m_entries;
};

} // namespace Render

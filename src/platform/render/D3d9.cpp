/*
 * Gives each counted object a handle on construction and takes it back on destruction, through one
 * process-wide table. AddRef and Release move the count, and the Release that reaches 0 deletes
 * the object, whose base destructor then frees the handle for reuse.
 */
#include "platform/render/D3d9.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Handles index a table of fixed-size chunks, so that a lookup never sees the table move. Freed
// handles are reused last in, first out; handle 0 stays unused.
class ObjectTable {
public:
    std::uint32_t add(IUnknown* object)
    {
        std::uint32_t handle;
        if (!m_free.empty()) {
            handle = m_free.back();
            m_free.pop_back();
        } else {
            handle = m_next++;
            // 4096 chunks of 4096 slots allow handles up to 16777215.
            if ((handle >> kChunkBits) >= kChunkCount) {
                std::fputs("render seam: out of object handles\n", stderr);
                std::abort();
            }
            auto& chunk = m_chunks[handle >> kChunkBits];
            if (!chunk) {
                chunk = std::make_unique<IUnknown*[]>(kChunkSize);
            }
        }
        // The upper bits choose the chunk, the low 12 the slot: handle 5000 is chunk 1, slot 904.
        m_chunks[handle >> kChunkBits][handle & kChunkMask] = object;
        ++m_live;
        return handle;
    }

    void remove(std::uint32_t handle)
    {
        // Clearing the slot makes find answer null until the handle is given out again. The chunk
        // itself stays allocated.
        m_chunks[handle >> kChunkBits][handle & kChunkMask] = nullptr;
        m_free.push_back(handle);
        --m_live;
    }

    IUnknown* find(std::uint32_t handle) const
    {
        // Handles from m_next on were never given out, and their chunk may not exist.
        if (handle == 0 || handle >= m_next) {
            return nullptr;
        }
        return m_chunks[handle >> kChunkBits][handle & kChunkMask];
    }

    std::size_t live() const { return m_live; }

private:
    static constexpr std::uint32_t kChunkBits = 12;
    static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr std::uint32_t kChunkMask = kChunkSize - 1;
    static constexpr std::uint32_t kChunkCount = 4096;

    std::array<std::unique_ptr<IUnknown*[]>, kChunkCount> m_chunks;
    std::vector<std::uint32_t> m_free;
    std::uint32_t m_next = 1;
    std::size_t m_live = 0;
};

ObjectTable& table()
{
    // Never destroyed: objects may be released by static destructors of other files.
    static ObjectTable* instance = new ObjectTable();
    return *instance;
}

} // namespace

IUnknown::IUnknown() : m_handle(table().add(this)) {}

IUnknown::~IUnknown() { table().remove(m_handle); }

ULONG IUnknown::AddRef() { return ++m_count; }

ULONG IUnknown::Release()
{
    if (m_count == 0) {
        std::fputs("render seam: release of an object without references\n", stderr);
        std::abort();
    }
    // Kept in a local because the members are gone after the delete.
    const ULONG left = --m_count;
    if (left == 0) {
        delete this;
    }
    return left;
}

DWORD IDirect3DBaseTexture9::SetLOD(DWORD lod)
{
    const DWORD levels = GetLevelCount();
    const DWORD previous = m_lod;
    // With 5 levels a request for 7 becomes 4. Without levels the value is kept as given, since
    // levels - 1 would wrap.
    m_lod = levels > 0 && lod >= levels ? levels - 1 : lod;
    return previous;
}

IUnknown* d3dObjectOfHandle(std::uint32_t handle) { return table().find(handle); }

std::size_t d3dLiveObjectCount() { return table().live(); }

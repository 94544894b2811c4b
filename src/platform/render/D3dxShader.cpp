/*
 * Hands out byte blocks and shader constant tables as D3DX objects. D3DXGetShaderConstantTableEx
 * has d3d::ShaderCode parse the container, and ConstantTable copies the table it found and turns
 * its records into descriptions. A caller takes the count from GetDesc, a handle from GetConstant
 * and trades that handle for a description in GetConstantDesc. Names, defaults and handles point
 * into the table object, so they last only as long as it does.
 */
#include "platform/render/D3dxShader.h"

#include "platform/render/ShaderCode.h"

#include <cstring>
#include <span>
#include <vector>

namespace {

// No method resizes the vector, so the pointer given out stays the same for the buffer's whole
// life.
class ByteBuffer : public ID3DXBuffer {
public:
    explicit ByteBuffer(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    void* GetBufferPointer() override { return m_bytes.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(m_bytes.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// The table keeps a copy of the "CTAB" comment's bytes; names, creator and defaults point into it.
class ConstantTable : public ID3DXConstantTable {
public:
    // `header` is where the table's header lies in the code that `table` was read from.
    ConstantTable(const std::uint8_t* header, const d3d::ShaderCode::ConstantTable& table)
        : m_bytes(header, header + table.size), m_version(table.version)
    {
        // An empty creator keeps the member's "" literal, so GetDesc does not report null.
        if (!table.creator.empty()) {
            m_creator = copied(header, table.creator.data());
        }
        for (const d3d::ShaderCode::Constant& constant : table.constants) {
            D3DXCONSTANT_DESC desc;
            desc.Name = copied(header, constant.name.data());
            desc.RegisterSet = constant.registerSet;
            desc.RegisterIndex = constant.registerIndex;
            desc.RegisterCount = constant.registerCount;
            desc.Class = constant.type.parameterClass;
            desc.Type = constant.type.parameterType;
            desc.Rows = constant.type.rows;
            desc.Columns = constant.type.columns;
            desc.Elements = constant.type.elements;
            desc.StructMembers = constant.type.structMembers;
            // Four bytes per component, and Elements 0 counts as one: a 4 x 4 matrix takes 64
            // bytes, an array of three 192.
            desc.Bytes = 4u * desc.Rows * desc.Columns * (desc.Elements > 0 ? desc.Elements : 1u);
            desc.DefaultValue = constant.defaultOffset != 0 ? m_bytes.data() + constant.defaultOffset : nullptr;
            m_constants.push_back(desc);
        }
    }

    void* GetBufferPointer() override { return m_bytes.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(m_bytes.size()); }

    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override
    {
        if (desc == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        desc->Creator = m_creator;
        desc->Version = m_version;
        desc->Constants = static_cast<UINT>(m_constants.size());
        return S_OK;
    }

    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override
    {
        if (parent != nullptr || index >= m_constants.size()) {
            return nullptr;
        }
        // The handle is the entry's address, not text to read. It stays valid because m_constants
        // does not change after the constructor.
        return reinterpret_cast<D3DXHANDLE>(&m_constants[index]);
    }

    HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) override
    {
        const D3DXCONSTANT_DESC* found = nullptr;
        // The handle is only compared, not followed, so one that belongs to another table ends in
        // D3DERR_INVALIDCALL.
        for (const D3DXCONSTANT_DESC& entry : m_constants) {
            if (reinterpret_cast<D3DXHANDLE>(&entry) == constant) {
                found = &entry;
            }
        }
        if (found == nullptr || count == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // A null desc asks how many descriptions there are and gets 1; a desc with no room gets 0
        // and is left unwritten.
        if (desc != nullptr && *count > 0) {
            *desc = *found;
            *count = 1;
        } else {
            *count = desc != nullptr ? 0 : 1;
        }
        return S_OK;
    }

private:
    // The text in the copy that stands where `text` stands in the code.
    const char* copied(const std::uint8_t* header, const char* text) const
    {
        return reinterpret_cast<const char*>(m_bytes.data()) + (text - reinterpret_cast<const char*>(header));
    }

    // Must not be resized or replaced after construction: m_creator and the entries of m_constants
    // hold raw pointers into it.
    std::vector<std::uint8_t> m_bytes;
    DWORD m_version;
    const char* m_creator = "";
    std::vector<D3DXCONSTANT_DESC> m_constants;
};

} // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer)
{
    if (buffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new ByteBuffer(std::vector<std::uint8_t>(size));
    return S_OK;
}

HRESULT D3DXGetShaderConstantTableEx(const DWORD* function, UINT bytes, DWORD, ID3DXConstantTable** table)
{
    if (table == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *table = nullptr;
    // The output is already null here, so the refusals below do not leave the caller an old
    // pointer.
    if (function == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const std::span<const std::uint8_t> code(reinterpret_cast<const std::uint8_t*>(function), bytes);
    const d3d::ShaderCode reader(code);
    if (!reader.hasSupportedVersion()) {
        return D3DERR_INVALIDCALL;
    }
    const auto read = reader.constantTable();
    if (!read) {
        return D3DERR_INVALIDCALL;
    }
    // A well-formed container without a table is told apart from a malformed one, which was
    // refused just above.
    if (!read.value.found) {
        return D3DXERR_INVALIDDATA;
    }
    const d3d::ShaderCode::ConstantTable& found = read.value.table;
    *table = new ConstantTable(code.data() + found.start, found);
    return S_OK;
}

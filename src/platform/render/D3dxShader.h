#pragma once
// The Direct3D extension library's shader calls, as far as the renderer uses them: compiling
// HLSL into a shader container and reading a container's constant table.
//
// The shader container is the shader-model-2/3 token stream (32-bit little-endian tokens):
//
//   version   0xFFFE0200 vertex (vs_2_0), 0xFFFF0200 pixel (ps_2_0); 0x0300 for the 3.0 profiles
//   comments  token 0xFFFE | (n << 16), then n tokens of data; the first data token names the
//             comment (a four-character code, first character in the lowest byte)
//   (hand-built containers may hold instructions here: token opcode in bits 0..15, the count of
//   the tokens that follow in bits 24..27; parameter tokens carry the register number in bits
//   0..10 and the register type in bits 28..30 and 11..12)
//   end       0x0000FFFF
//
// What the compiler writes, in this order:
//
//   "CTAB"  the constant table: a 28-byte header (Size 28, Creator offset, Version, Constants,
//           ConstantInfo offset 28, Flags 0, Target offset), then one 20-byte record per constant
//           (u32 Name offset, u16 RegisterSet, u16 RegisterIndex, u16 RegisterCount, u16 0,
//           u32 TypeInfo offset, u32 DefaultValue offset 0), the 16-byte type records (u16 Class,
//           Type, Rows, Columns, Elements, StructMembers, u32 0) and the names. Offsets count from
//           the header. Only the constants and samplers the stage uses are listed: constants
//           (register set 2) first, by register, then samplers (register set 3), by stage.
//           A constant's register is its slot: its byte offset in the shader's global constants
//           divided by 16, in declaration order; samplers take stages 0, 1, ... in the order
//           the code first samples them. Register relocation later rewrites RegisterIndex in
//           place; nothing else of the container moves.
//   "GLSL"  u32 byte count n, then the GLSL 330 core text (n bytes, a terminating 0, zero padding
//           to whole tokens). The stage's constants are one array `uniform vec4 vs_c[N]` (vertex)
//           or `ps_c[N]` (pixel) indexed by slot; the sampler compiled at stage k is the uniform
//           `vs_s<k>` or `ps_s<k>`. Vertex outputs and pixel inputs are named `v_<SEMANTIC>`
//           (e.g. v_TEXCOORD0), so a vertex and a pixel shader link by name. The vertex text
//           already turns Direct3D's clip space into GL's (depth range and y flip).
//   "ATTR"  vertex shaders only: u32 count, then per vertex input u32 usage (D3DDECLUSAGE
//           number), u32 usage index, u32 attribute location (`layout(location = n)` in the text):
//           the GL device's location of the usage (platform/render/gl/GlAttributes.h).
//   "SLOT"  u32 count (the CTAB's record count), then per CTAB record, in the same order, the
//           record's register as compiled: the `vs_c`/`ps_c` slot of a constant, the stage k of a
//           sampler's uniform. With the relocated CTAB this maps each slot to its device register.
#include "platform/render/D3d9.h"

#include <cstdint>

using D3DXHANDLE = const char*;

struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};

using D3DXINCLUDE_TYPE = std::uint32_t;
constexpr D3DXINCLUDE_TYPE D3DXINC_LOCAL = 0;
constexpr D3DXINCLUDE_TYPE D3DXINC_SYSTEM = 1;

// Supplies the text of an included file. Open hands out bytes that stay valid until Close.
class ID3DXInclude {
public:
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData, const void** data,
                         UINT* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    ~ID3DXInclude() = default;
};

// A counted block of bytes.
class ID3DXBuffer : public IUnknown {
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

// A new zero-filled buffer of the size.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

using D3DXREGISTER_SET = std::uint32_t;
constexpr D3DXREGISTER_SET D3DXRS_BOOL = 0;
constexpr D3DXREGISTER_SET D3DXRS_INT4 = 1;
constexpr D3DXREGISTER_SET D3DXRS_FLOAT4 = 2;
constexpr D3DXREGISTER_SET D3DXRS_SAMPLER = 3;

using D3DXPARAMETER_CLASS = std::uint32_t;
constexpr D3DXPARAMETER_CLASS D3DXPC_SCALAR = 0;
constexpr D3DXPARAMETER_CLASS D3DXPC_VECTOR = 1;
constexpr D3DXPARAMETER_CLASS D3DXPC_MATRIX_ROWS = 2;
constexpr D3DXPARAMETER_CLASS D3DXPC_MATRIX_COLUMNS = 3;
constexpr D3DXPARAMETER_CLASS D3DXPC_OBJECT = 4;

using D3DXPARAMETER_TYPE = std::uint32_t;
constexpr D3DXPARAMETER_TYPE D3DXPT_FLOAT = 3;
constexpr D3DXPARAMETER_TYPE D3DXPT_SAMPLER1D = 11;
constexpr D3DXPARAMETER_TYPE D3DXPT_SAMPLER2D = 12;
constexpr D3DXPARAMETER_TYPE D3DXPT_SAMPLER3D = 13;
constexpr D3DXPARAMETER_TYPE D3DXPT_SAMPLERCUBE = 14;

struct D3DXCONSTANTTABLE_DESC {
    const char* Creator = nullptr;
    DWORD Version = 0;
    UINT Constants = 0;
};

struct D3DXCONSTANT_DESC {
    const char* Name = nullptr;
    D3DXREGISTER_SET RegisterSet = 0;
    UINT RegisterIndex = 0;
    UINT RegisterCount = 0;
    D3DXPARAMETER_CLASS Class = 0;
    D3DXPARAMETER_TYPE Type = 0;
    UINT Rows = 0;
    UINT Columns = 0;
    UINT Elements = 0;
    UINT StructMembers = 0;
    UINT Bytes = 0;
    const void* DefaultValue = nullptr;
};

// The constant table of a shader container; its buffer is a copy of the "CTAB" comment's data.
class ID3DXConstantTable : public ID3DXBuffer {
public:
    virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) = 0;
    // The top-level constant of the index (parent null); null for a parent or an index past the end.
    virtual D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) = 0;
    // One description per handle; count is in: room, out: descriptions written.
    virtual HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) = 0;
};

constexpr DWORD D3DXCONSTTABLE_LARGEADDRESSAWARE = 0x20000;
constexpr DWORD D3DXSHADER_OPTIMIZATION_LEVEL3 = 0x8000;

// Reads the constant table of the container of `bytes` bytes. The container is outside input: it
// is read checked (tokens within the bytes, the table's offsets, lengths and counts within its
// comment, the records right after the header, constant registers within the profile's register
// file: 256 vertex, 32 pixel; sampler stages within 16), and refused with D3DERR_INVALIDCALL. A container without a "CTAB" comment
// answers D3DXERR_INVALIDDATA.
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);
HRESULT D3DXGetShaderConstantTableEx(const DWORD* function, UINT bytes, DWORD flags, ID3DXConstantTable** table);

// Compiles the HLSL text (entry point `functionName`, profile "vs_2_0", "ps_2_0", "vs_3_0" or
// "ps_3_0") into the container described above. The macros (closed by an entry with a null name)
// are defined before the text; includes are read through `include` (none: an include fails).
// On failure the error buffer holds the compiler's messages as text. The compile flags are
// accepted and do not change the code. `shader`, `errors` and `constantTable` may be null.
HRESULT D3DXCompileShader(const char* source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                          const char* functionName, const char* profile, DWORD flags, ID3DXBuffer** shader,
                          ID3DXBuffer** errors, ID3DXConstantTable** constantTable);

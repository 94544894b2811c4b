#include "render/Helpers/CbWriter_Dx9.h"

#include "render/CommandBuffer_Dx9.h"
#include "render/Device_Dx9.h"

namespace Render {

CbWriter_Dx9::CbWriter_Dx9(Device_Dx9* device) : m_device(device) {}

CbWriter_Dx9::~CbWriter_Dx9() = default;

void CbWriter_Dx9::add(CommandBuffer_Dx9* buffer, const char* name)
{
    if (m_writing || buffer == nullptr) {
        return;
    }
    m_buffers.emplace_back(name != nullptr ? name : "", buffer);
}

bool CbWriter_Dx9::writeStep()
{
    m_buffers.clear();
    return false;
}

} // namespace Render

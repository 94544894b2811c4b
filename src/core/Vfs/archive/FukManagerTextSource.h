#pragma once
#include "core/Vfs/archive/FukTextSource.h"

namespace Core {

class GenericManager;

// Requests each text from the generic resource manager, which reads it on the worker; the
// text is loaded or failed once the manager has finished with it.
class FukManagerTextSource : public FukTextSource {
public:
    explicit FukManagerTextSource(GenericManager& manager);
    RefPtr<FukText> request(std::uint32_t pathHash) override;

private:
    GenericManager& m_manager;
};

} // namespace Core

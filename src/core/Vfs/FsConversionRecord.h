#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/SpinInterLock.h"

#include <cstdint>
#include <vector>

namespace Core {

class FsConverter;

// What one converter made of one source: the converter, the source's path hash and the path
// hashes of the derived files. The provider data of every derived node made with it; the
// conversion provider and each of those nodes hold a count. Once its source is gone the record
// is detached: it keeps no converter, and its nodes open nothing.
class FsConversionRecord : public ReferencedObject {
public:
    FsConversionRecord(FsConverter* converter, std::uint32_t sourcePathHash);
    ~FsConversionRecord() override;

    // None once detached. Safe from any thread.
    RefPtr<FsConverter> converter() const;
    std::uint32_t sourcePathHash() const { return m_sourcePathHash; }
    const std::vector<std::uint32_t>& derivedPathHashes() const { return m_derivedPathHashes; }

private:
    friend class FsConversionProvider;

    void addDerived(std::uint32_t pathHash) { m_derivedPathHashes.push_back(pathHash); }
    // Drops the converter and the derived list.
    void detach();

    mutable SpinInterLock m_lock; // guards the converter: nodes are opened on any thread
    RefPtr<FsConverter> m_converter;
    std::uint32_t m_sourcePathHash;
    std::vector<std::uint32_t> m_derivedPathHashes;
};

} // namespace Core

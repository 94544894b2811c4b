#pragma once
#include "l10n/FileProxy.h"

namespace NL10nIntern {

// The file proxy over the C runtime's buffered files.
class CFileProxyStdio final : public CFileProxy {
public:
    FileHandle open(const char* path, unsigned mode) override;
    void close(FileHandle file) override;
    bool seek(FileHandle file, std::int64_t offset, int origin) override;
    std::int64_t size(FileHandle file) override;
    bool read(FileHandle file, void* buffer, std::size_t length) override;
    bool write(FileHandle file, const void* data, std::size_t length) override;
};

} // namespace NL10nIntern

/*
 * Ties an open file handle to a scope: the constructor opens, the destructor closes if the open
 * succeeded.
 */
#pragma once
#include "l10n/FileProxy.h"

namespace NL10nIntern {

// A file opened through a file proxy, closed when it goes.
class ProxyFile {
public:
    ProxyFile(CFileProxy& proxy, const char* path, unsigned mode) : m_proxy(proxy), m_file(proxy.open(path, mode)) {}
    ~ProxyFile()
    {
        if (m_file != nullptr) {
            m_proxy.close(m_file);
        }
    }
    // A copy would close the same handle twice.
    ProxyFile(const ProxyFile&) = delete;
    ProxyFile& operator=(const ProxyFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // Read, seek and size pass the handle on unchecked, so ask isOpen() first.
    bool read(void* buffer, std::size_t length) { return m_proxy.read(m_file, buffer, length); }
    bool seek(std::int64_t offset, int origin) { return m_proxy.seek(m_file, offset, origin); }
    std::int64_t size() { return m_proxy.size(m_file); }

private:
    // Must outlive this object, whose destructor calls it.
    CFileProxy& m_proxy;
    FileHandle m_file;
};

} // namespace NL10nIntern

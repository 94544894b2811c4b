// String tables are read from data files that may be damaged or changed by hand. Every table is
// loaded from memory and through the file proxy, and every key found in the input is looked up,
// its text read to the end and used as a template.
#include "l10n/L10nLib.h"
#include "l10n/Util.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace NL10nIntern;

// Serves the fuzzer's input as the one file "/table.res".
class InputProxy final : public CFileProxy {
public:
    InputProxy(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // Each handle is just the address of m_position, a non-null token that the other methods
    // ignore. The proxy therefore has one read position, and a second open rewinds it for every
    // handle.
    FileHandle open(const char* path, unsigned mode) override
    {
        if (std::strcmp(path, "/table.res") != 0 || mode != kRead) {
            return nullptr;
        }
        m_position = 0;
        return reinterpret_cast<FileHandle>(&m_position);
    }
    void close(FileHandle) override {}
    bool seek(FileHandle, std::int64_t offset, int origin) override
    {
        const std::int64_t base = origin == kFromStart ? 0
                                  : origin == kFromEnd ? static_cast<std::int64_t>(m_size)
                                                       : static_cast<std::int64_t>(m_position);
        // Only a position before the start is refused. With 10 bytes, kFromEnd and -4 give 6;
        // kFromEnd and +5 give 15, which is accepted here and makes the next read fail.
        if (base + offset < 0) {
            return false;
        }
        m_position = static_cast<std::size_t>(base + offset);
        return true;
    }
    std::int64_t size(FileHandle) override { return static_cast<std::int64_t>(m_size); }
    bool read(FileHandle, void* buffer, std::size_t length) override
    {
        // The position is compared first, since a seek may have left it past the end and the
        // unsigned subtraction would then wrap to a huge remainder. A refused read copies nothing
        // and leaves the position alone.
        if (m_position > m_size || length > m_size - m_position) {
            return false;
        }
        // An empty input may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (length != 0) {
            std::memcpy(buffer, m_data + m_position, length);
        }
        m_position += length;
        return true;
    }
    bool write(FileHandle, const void*, std::size_t) override { return false; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// Volatile, so that the compiler must keep the store of the sum and the text reads that feed it.
volatile std::uint32_t g_sink;

void readAll(const CHashStringListBase* table, const std::uint8_t* data, std::size_t size)
{
    if (table == nullptr) {
        return;
    }
    CUtil& util = CUtil::instance();
    util.clearArgs();
    util.pushArgText(u"first");
    util.pushArgText(u"second");
    std::uint32_t sum = 0;
    // At most 1024 keys are tried, and one to three bytes left at the end form no key.
    for (std::size_t at = 0; at + 4 <= size && at < 4096; at += 4) {
        // Little-endian: 78 56 34 12 gives 0x12345678. The top byte is widened to unsigned before
        // its shift, as it could reach the sign bit of an int.
        const std::uint32_t key = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                  static_cast<std::uint32_t>(data[at + 3]) << 24;
        const char16_t* text = table->getTextByHash(key);
        const int length = table->getLengthByHash(key);
        if (text == nullptr) {
            continue;
        }
        // The table's own length bounds the loop, not a terminator, so a length too large for the
        // text shows up as a bad read.
        for (int i = 0; i < length; ++i) {
            sum += text[i];
        }
        LibString formatted = util.formatCounted(text, length);
        sum += static_cast<std::uint32_t>(util.stringProxy().length(formatted));
        util.stringProxy().free(formatted);
    }
    for (const char* id : {"ID_TEST", "ID_SEAMAP_POS21", "abc"}) {
        sum += static_cast<std::uint32_t>(table->getLengthById(id));
    }
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CL10nLib& library = CL10nLib::instance();
    readAll(library.loadMemory(data, size), data, size);
    // The proxy keeps a pointer into the input, which is valid only during this call.
    library.setFileProxy(ReleasedPtr<CFileProxy>(new InputProxy(data, size)));
    readAll(library.loadFile("/table.res"), data, size);
    shutdown();
    return 0;
}

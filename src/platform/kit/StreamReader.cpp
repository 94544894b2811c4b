#include "platform/kit/StreamReader.h"

namespace kit {

void StreamReader::skip(std::size_t size)
{
    unsigned char scratch[4096];
    while (size > 0) {
        const std::size_t n = read(scratch, size < sizeof(scratch) ? size : sizeof(scratch));
        if (n == 0) {
            return;
        }
        size -= n;
    }
}

} // namespace kit

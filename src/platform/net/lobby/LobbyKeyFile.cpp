/*
 * Keeps one key pair from one start to the next by storing its secret key on disk. The exclusive
 * create decides the path: success writes a fresh pair, a name already taken leads on to the
 * reading part, and another error ends the call. The result carries either keys or an error text,
 * not both.
 */
#include "platform/net/lobby/LobbyKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace net::lobby2 {

namespace {

// Goes on after a short write, since write may take fewer bytes than offered.
bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

KeyFileResult loadOrCreateKeyFile(const std::string& path)
{
    KeyFileResult result;
    // Made only where nothing is: an existing file is never overwritten.
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made >= 0) {
        const KeyPair pair = KeyPair::generate();
        const bool written = writeAll(made, toHex(pair.secretKey) + "\n") && ::fsync(made) == 0;
        ::close(made);
        // A half-written file would be met as an existing one at the next start, so it is removed.
        if (!written) {
            ::unlink(path.c_str());
            result.error = "cannot write " + path;
            return result;
        }
        result.keys = pair;
        result.created = true;
        return result;
    }
    if (errno != EEXIST) {
        result.error = "cannot make " + path + ": " + std::strerror(errno);
        return result;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = "cannot read " + path + ": " + std::strerror(errno);
        return result;
    }
    struct stat status {};
    // Asks the open descriptor, so the answer is about the very file read below. Mode 0640 is
    // refused, 0600 passes.
    if (::fstat(fd, &status) != 0 || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        result.error = path + " may be read by others than its owner";
        return result;
    }
    // For 64 digits this is 66 bytes: the digits, the line end and one spare, so a longer file
    // still shows at least 65 characters once a line end is cut.
    char text[2 * kKeyBytes + 2] = {};
    std::size_t length = 0;
    for (;;) {
        const ssize_t got = ::read(fd, text + length, sizeof text - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
        if (length == sizeof text) {
            break;
        }
    }
    ::close(fd);
    std::string_view digits(text, length);
    if (!digits.empty() && digits.back() == '\n') {
        digits.remove_suffix(1);
    }
    const std::optional<SecretKey> secret = keyFromHex(digits);
    if (!secret) {
        result.error = path + " holds no key";
        return result;
    }
    result.keys = KeyPair::fromSecret(*secret);
    return result;
}

} // namespace net::lobby2

/*
 * Keeps one path text for the process behind a mutex; get returns a copy, so no caller reads the
 * shared string unlocked.
 */
#include "sound/MediaPath.h"

#include <cstring>
#include <mutex>

namespace Sound::MediaPath {

namespace {

std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

std::string& path()
{
    static std::string text;
    return text;
}

} // namespace

bool set(const char* text)
{
    // Exactly 128 characters pass, 129 fail.
    if (text == nullptr || std::strlen(text) > kMaxLength) {
        return false;
    }
    const std::lock_guard guard(lock());
    path() = text;
    return true;
}

std::string get()
{
    const std::lock_guard guard(lock());
    return path();
}

} // namespace Sound::MediaPath

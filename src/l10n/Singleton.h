#pragma once
#include <memory>

namespace NL10nIntern {

// A singleton of the localisation library: created on first use, destroyed by shutdown().
// T befriends TSingleton<T> so that only instance() constructs it.
template <class T>
class TSingleton {
public:
    static T& instance()
    {
        if (!s_instance) {
            s_instance.reset(new T());
        }
        return *s_instance;
    }
    static bool exists() { return s_instance != nullptr; }
    static void destroy() { s_instance.reset(); }

    TSingleton(const TSingleton&) = delete;
    TSingleton& operator=(const TSingleton&) = delete;

protected:
    TSingleton() = default;
    ~TSingleton() = default;

private:
    static inline std::unique_ptr<T> s_instance;
};

// Destroys the singletons of the library (the text utilities, then the tables).
void shutdown();

} // namespace NL10nIntern

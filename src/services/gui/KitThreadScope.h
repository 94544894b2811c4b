#pragma once
// Gives a thread of the movie runtime, which has no thread context of the system, one for the
// length of a call into the file tree (a router named "worker"), and takes it down again at the
// end. On a thread of the system it does nothing.

namespace NGFxGUI {

class KitThreadScope {
public:
    KitThreadScope();
    ~KitThreadScope();
    KitThreadScope(const KitThreadScope&) = delete;
    KitThreadScope& operator=(const KitThreadScope&) = delete;

    bool registered() const { return m_registered; }

private:
    bool m_registered = false;
};

} // namespace NGFxGUI

#pragma once
#include "client/View/View.h"
#include "core/RefPtr.h"

namespace Render {
class Context;
} // namespace Render

namespace Client {

// The view while no game scene is shown (menus, loading, front-end screens): one empty pass
// "NoSimView", so that a frame still has a pass for the GUI to draw over. Every operation but
// init, release and render answers neutrally.
class NoSimView : public View {
public:
    static constexpr const char* kPassName = "NoSimView";

    NoSimView();
    ~NoSimView() override;

    // Keeps the client and makes its pass through the client's device (none without a device).
    void init(ClientData* client) override;
    // Forgets the client; the pass stays until the view goes.
    void release() override;
    // Submits the pass to the client's device while a client is held.
    void render() override;

    ClientData* client() const { return m_client; }
    Render::Context* pass() const { return m_pass.get(); }

private:
    ClientData* m_client = nullptr;
    Core::RefPtr<Render::Context> m_pass;
};

} // namespace Client

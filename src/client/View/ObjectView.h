#pragma once
#include "core/ReferencedObject.h"

namespace Client {

class ClientData;
class GameCam;

// A preview of one object that a GUI screen shows (the shipyard's ship, the cart depot's
// cart): drawn into a render target of its own with a camera of its own.
class ObjectView : public Core::ReferencedObjectUnchecked {
public:
    ObjectView();
    ~ObjectView() override;

    void init(ClientData* client, const char* passName, const char* colourTargetPath, const char* depthTargetPath,
              GameCam* camera);
    void release();
    void update(float time);
    void render();
};

} // namespace Client

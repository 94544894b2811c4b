#pragma once
// The generated pages of the embedded web server that show the running world, registered under
// the server's directory of the file tree while a game runs.
namespace Core {
class FsNode;
}
namespace Database {
class World;
}

namespace Shared {

// Makes the world's pages under the directory; none are made yet.
void registerWebPages(Core::FsNode* directory, Database::World* world);
// Takes them out again.
void unregisterWebPages(Core::FsNode* directory);

} // namespace Shared

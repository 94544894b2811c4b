#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/WideString.h"

#include <cstdint>
#include <string_view>

namespace Core {
class Buffer;
class FsNode;
class FsReplacingWriter;
} // namespace Core

namespace Integration {

class ListGamesRequest_Win32;
class LoadGameRequest_Win32;
class SaveGameRequest_Win32;

// A user's save games: the files in "savegames" of the user folder.
class Saves : public Core::ReferencedObject {
public:
    static constexpr const char* kFolderName = "savegames";
    static constexpr const char* kFolderPath = "/user/savegames";

    // One listed save file.
    struct SaveGameInfo {
        enum Status : std::int32_t { kHeaderRead = 0, kHeaderDamaged = 1, kUnrecognised = 2 };
        static constexpr const char16_t* kUnknownDetails = u" ??? ";

        std::uint32_t pathHash = 0;
        // The file name until the header is read.
        Core::WideString displayName;
        Core::WideString details{kUnknownDetails};
        std::int32_t status = kHeaderRead;
    };

    // A writer of a file below the user folder (missing folders made) that replaces the file
    // only when committed; none when it cannot be made.
    virtual Core::RefPtr<Core::FsReplacingWriter> openForWrite(std::string_view path) = 0;
    // Deletes the file of a node of the user folder.
    virtual bool deleteGame(Core::FsNode& node) = 0;
    virtual Core::RefPtr<ListGamesRequest_Win32> listGames() = 0;
    virtual Core::RefPtr<LoadGameRequest_Win32> loadGame(std::string_view fileName) = 0;
    // Writes the file's start at once; none when the file cannot be opened.
    virtual Core::RefPtr<SaveGameRequest_Win32> saveGame(std::string_view fileName, const Core::WideString& displayName,
                                                         const Core::WideString& details,
                                                         Core::RefPtr<Core::Buffer> game) = 0;
};

} // namespace Integration

/*
 * Adds generated shader files to the file tree beside the sources they are compiled from.
 * registerShaders walks the directories and fills one ShaderParam per shader; registerHandle turns
 * it into a node whose factory creates ShaderHandle_Dx9 objects with a copy of those parameters.
 * Nothing is compiled here: that happens when a handle generates its content. The strings in the
 * parameters are plain pointers, so they have to stay valid as long as handles can be made.
 */
#include "render/Resources/ShaderNodes/ShaderRegistration.h"

#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "render/Resources/ShaderNodes/ShaderHandle_Dx9.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Render {

namespace {

constexpr const char* kInstancingDefine = "DO_INSTANCING";

const char* intern(const char* text)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    // Without a database the caller's pointer is passed on as it is, and the caller's text then
    // has to outlive the nodes.
    return strings != nullptr && text != nullptr ? strings->intern(text) : text;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // suffix. An empty suffix matches every name.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The three nodes beside one source file.
void registerSource(const ShaderRegistration& registration, Core::FsNode* directory, const Core::FsNode& source)
{
    const std::string_view name = source.name();
    // "water.fx" gives "water" and "a.b.fx" gives "a.b"; a name without a dot is kept whole, since
    // rfind then returns npos.
    const std::string base(name.substr(0, name.rfind('.')));

    ShaderParam parameters;
    parameters.sourcePathHash = source.pathHash();
    // Open continues this hash with an include's name, so the "/" has to be part of it already.
    parameters.folderKey = Core::hashString(directory->pathHash(), "/");
    parameters.compileFlags = registration.compileFlags;

    // Unlike the entry points, the profiles are not interned; the pointers are stored as given.
    parameters.profile = registration.vertexProfile;
    parameters.entryPoint = intern(registration.vertexEntryPoint);
    parameters.definitions = nullptr;
    // Both suffixes must be set, as a std::string cannot be joined with a null pointer. With
    // ".vsh", "water.fx" gets "water.vsh" and, when instanced, "water.vshi".
    const std::string vertexName = base + registration.vertexSuffix;
    registerHandle(parameters, directory, vertexName.c_str());

    if (registration.instanced) {
        // The vertex shader has no definitions of its own to extend.
        parameters.definitions = intern(kInstancingDefine);
        registerHandle(parameters, directory, (vertexName + "i").c_str());
        // The same parameters go on to the pixel shader, which must not be compiled with the
        // instancing define.
        parameters.definitions = nullptr;
    }

    parameters.profile = registration.pixelProfile;
    parameters.entryPoint = intern(registration.pixelEntryPoint);
    registerHandle(parameters, directory, (base + registration.pixelSuffix).c_str());
}

} // namespace

void registerShaders(const ShaderRegistration& registration, Core::FsNode* directory)
{
    if (directory == nullptr || !directory->isDirectory()) {
        return;
    }
    // The children as they are now: the nodes registered below join the same list.
    std::vector<Core::FsNode::Link> children;
    for (Core::FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
        children.emplace_back(child);
    }
    const std::string_view sourceSuffix = registration.sourceSuffix != nullptr ? registration.sourceSuffix : "";
    for (const Core::FsNode::Link& child : children) {
        if (child->isDirectory()) {
            // Only directories from the list taken above are entered, so the nodes added during
            // the walk are never taken for sources.
            registerShaders(registration, child.get());
        } else if (endsWith(child->name(), sourceSuffix)) {
            registerSource(registration, directory, *child);
        }
    }
}

// Takes the parameters by value, so filling in the node hash does not touch the caller's copy,
// which registerSource uses again for the next shader.
bool registerHandle(ShaderParam parameters, Core::FsNode* directory, const char* name)
{
    Core::FsRoot* root = Core::FsRoot::instance();
    Core::FsCustomHandleProvider* provider = root != nullptr ? root->customHandleProvider() : nullptr;
    if (provider == nullptr || directory == nullptr || name == nullptr) {
        return false;
    }
    // The hash of the name in the directory: the node's, or, behind a file of the same name,
    // the one it takes when that file goes.
    parameters.nodePathHash = Core::hashString(Core::hashString(directory->pathHash(), "/"), name);
    // The factory copies the parameters, so the node hash has to be filled in before this point.
    auto factory = Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
        new Core::FsCustomHandleFactory<ShaderHandle_Dx9, ShaderParam>(parameters));
    const Core::FsNode::Link node = Core::FsCustomHandleProvider::addFactory(provider, name, std::move(factory));
    if (!Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, directory)) {
        return false;
    }
    // Added only once the node is in the tree. Dependencies on included files follow later, when a
    // compilation first meets them.
    root->addDependency(parameters.nodePathHash, parameters.sourcePathHash);
    return true;
}

} // namespace Render

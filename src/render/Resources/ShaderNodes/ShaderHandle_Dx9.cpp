/*
 * Compiles shader source with D3DX, acting as the compiler's include handler so that included
 * files come from the resource system. Files load asynchronously, so a compilation may take
 * several attempts: the first asks for the source, and later ones may run into includes that are
 * not loaded yet. Open then fails the compilation and sets m_includePending, which makes compile
 * return none instead of reporting an error. An empty buffer, by contrast, is the final answer for
 * a source that is missing or does not compile.
 */
#include "render/Resources/ShaderNodes/ShaderHandle_Dx9.h"

#include "core/Hash.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/ComRefBuffer.h"
#include "core/Vfs/EmptyBuffer.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericResource.h"

#include <cctype>
#include <string_view>

namespace Render {

namespace {

constexpr const char* kFunction = "Render::ShaderHandle_Dx9::compile";

Core::RefPtr<Core::Buffer> emptyBuffer() { return Core::RefPtr<Core::Buffer>::adopt(new Core::EmptyBuffer()); }

// Drops every space, inner ones included, but leaves tabs and other white space alone.
std::string withoutBlanks(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        if (c != ' ') {
            result += c;
        }
    }
    return result;
}

const char* keep(const std::string& text, std::deque<std::string>& storage)
{
    if (Core::StringDatabase* strings = Core::StringDatabase::instance()) {
        return strings->intern(text.c_str());
    }
    // A deque does not move its elements when it grows at the end, so pointers returned earlier
    // stay valid. In a vector, short strings would move along with their characters.
    storage.push_back(text);
    return storage.back().c_str();
}

std::string nodePath(std::uint32_t pathHash)
{
    const Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* node = root != nullptr ? root->findNodeByHash(pathHash) : nullptr;
    return node != nullptr ? node->path() : std::string("(not found)");
}

} // namespace

ShaderHandle_Dx9::~ShaderHandle_Dx9() = default;

void ShaderHandle_Dx9::appendDefinitions(const char* definitions, std::vector<D3DXMACRO>& out,
                                         std::deque<std::string>& storage)
{
    if (definitions == nullptr) {
        return;
    }
    std::string_view rest = definitions;
    while (true) {
        // For "A = 2;;=3;B=1=2" this yields A as "2" and B as "1=2": the empty piece and "=3" have
        // no name and are passed over, and only the first "=" of a piece splits it.
        const std::size_t end = rest.find(';');
        const std::string_view piece = rest.substr(0, end);
        const std::size_t equals = piece.find('=');
        const std::string name = withoutBlanks(piece.substr(0, equals));
        if (!name.empty()) {
            const std::string value = equals == std::string_view::npos ? "1" : withoutBlanks(piece.substr(equals + 1));
            out.push_back(D3DXMACRO{keep(name, storage), keep(value, storage)});
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
}

Core::RefPtr<Core::Buffer> ShaderHandle_Dx9::compile(const Define* defines, std::size_t count)
{
    Core::GenericResource* source = includeFile(m_parameters.sourcePathHash);
    if (source == nullptr) {
        return emptyBuffer();
    }
    if (!inputReady(*source)) {
        return {};
    }
    const Core::RefPtr<Core::Buffer> text = source->buffer();
    if (!text) {
        return {};
    }

    // Has to outlive the compiler call, because the macros may point into it.
    std::deque<std::string> storage;
    std::vector<D3DXMACRO> macros;
    for (std::size_t i = 0; i < count; ++i) {
        macros.push_back(D3DXMACRO{defines[i].name, defines[i].value});
    }
    // The shader's own definitions follow the global ones in the list.
    appendDefinitions(m_parameters.definitions, macros, storage);
    // The compiler takes no count; the null entry marks the end of the list.
    macros.push_back(D3DXMACRO{nullptr, nullptr});

    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result =
        D3DXCompileShader(text->data(), text->size(), macros.data(), this, m_parameters.entryPoint,
                          m_parameters.profile, m_parameters.compileFlags, &code, &errors, nullptr);
    // The compiler has returned and no longer reads the include bytes, so the buffers can go,
    // whatever the result.
    m_opened.clear();
    if (SUCCEEDED(result) && code != nullptr) {
        safeRelease(errors);
        // The buffer takes over the reference to the code, which is why only the errors are
        // released on this path.
        return Core::RefPtr<Core::Buffer>::adopt(new Core::ComRefBuffer<ID3DXBuffer>(code));
    }
    safeRelease(code);
    // Checked before any report: a failure caused by an include that is still loading says nothing
    // about the source.
    if (m_includePending) {
        // Read again once the included file has loaded.
        m_includePending = false;
        safeRelease(errors);
        return {};
    }
    // The compiler can fail without giving an error buffer.
    const char* message = errors != nullptr && errors->GetBufferSize() > 0
                              ? static_cast<const char*>(errors->GetBufferPointer())
                              : "no error text";
    Core::raiseReport(kReportChannel, kSourceFile, kReportLine, kFunction, "Failed to compile shader %s with %s:\n%s",
                      nodePath(m_parameters.sourcePathHash).c_str(),
                      m_parameters.profile != nullptr ? m_parameters.profile : "", message);
    safeRelease(errors);
    return emptyBuffer();
}

HRESULT ShaderHandle_Dx9::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*, const void** data, UINT* bytes)
{
    if (fileName == nullptr || data == nullptr || bytes == nullptr) {
        return E_FAIL;
    }
    std::string name = fileName;
    // The hash depends on letter case, so the name is lowered before it is looked up. The cast to
    // unsigned char keeps tolower defined for characters above 127.
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The key already covers the source folder and its "/", so hashing goes on with the name
    // alone. Nested includes also resolve from the source's folder, since the parent data is
    // ignored.
    Core::GenericResource* include = includeFile(Core::hashString(m_parameters.folderKey, name.c_str()));
    if (include == nullptr) {
        // m_includePending stays as it was, so a file that does not exist ends in a report and not
        // in another attempt.
        return E_FAIL;
    }
    const Core::RefPtr<Core::Buffer> content = inputReady(*include) ? include->buffer() : Core::RefPtr<Core::Buffer>();
    if (!content) {
        m_includePending = true;
        return E_FAIL;
    }
    *data = content->data();
    *bytes = content->size();
    // The compiler gets a bare pointer; this reference keeps the bytes in place even if the
    // resource changes its buffer meanwhile.
    m_opened.push_back(content);
    return S_OK;
}

// Nothing is freed here, as compile drops all opened buffers together.
HRESULT ShaderHandle_Dx9::Close(const void*) { return S_OK; }

} // namespace Render

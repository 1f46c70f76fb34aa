// The desktop folder: parses absolute paths into item lists.
#include "win/shell/Shell_p.h"

#include <atomic>

namespace win::shellimpl {

namespace {

// Turns an absolute path into an item list the caller receives through ppidl, and reports which of
// the requested attributes the item has. The object counts itself in LiveFolders from construction
// until its last Release, which deletes it.
class DesktopFolder final : public IShellFolder {
public:
    DesktopFolder() { ++LiveFolders(); }
    ULONG AddRef() override { return static_cast<ULONG>(++FRefs); }
    ULONG Release() override {
        long n = --FRefs;
        if (n == 0) {
            --LiveFolders();
            delete this;
        }
        return static_cast<ULONG>(n);
    }
    HRESULT ParseDisplayName(HWND, IBindCtx*, LPCWSTR pszDisplayName, ULONG* pchEaten, LPITEMIDLIST* ppidl,
                             ULONG* pdwAttributes) override {
        if (!ppidl) return E_INVALIDARG;
        *ppidl = nullptr;
        if (!pszDisplayName) return E_INVALIDARG;
        std::size_t n = 0;
        while (pszDisplayName[n]) ++n;
        std::string path = WideToBytes(std::u16string_view(pszDisplayName, n));
        if (path.empty() || path[0] != '/') return E_INVALIDARG;
        std::string ids = ShellParsePath(path);
        if (ids.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *ppidl = AllocList(ids.data(), ids.size());
        if (!*ppidl) return E_OUTOFMEMORY;
        // Counts UTF-16 units of the input, not bytes of the converted path, and is written only
        // on success.
        if (pchEaten) *pchEaten = static_cast<ULONG>(n);
        if (pdwAttributes && *pdwAttributes) {
            // The caller's bits are a request, masked at the end: asking for SFGAO_FILESYSTEM and
            // SFGAO_FOLDER on a plain file leaves only SFGAO_FILESYSTEM.
            ULONG have = SFGAO_FILESYSTEM;
            if (IsDir(path)) {
                have |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
                // Children are looked for only when the caller asks about them.
                if ((*pdwAttributes & SFGAO_HASSUBFOLDER) && ShellHasChildren(*ppidl, SHCONTF_FOLDERS))
                    have |= SFGAO_HASSUBFOLDER;
            }
            *pdwAttributes &= have;
        }
        return S_OK;
    }

private:
    ~DesktopFolder() = default;
    // Starts at 1, the reference owned by whoever called NewDesktopFolder.
    std::atomic<long> FRefs{1};
};

}  // namespace

IShellFolder* NewDesktopFolder() { return new DesktopFolder; }

}  // namespace win::shellimpl

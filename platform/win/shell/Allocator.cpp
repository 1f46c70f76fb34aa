// The shell's allocator: every block it hands out is counted until it is
// freed, and references to it are counted as shell objects.
#include "win/shell/Shell_p.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace win::shellimpl {

namespace {

// Backs the shell's IMalloc with the C heap and a table of live blocks, so a pointer can be
// recognised, sized and counted. Alloc enters a block, Realloc replaces its entry, and Free
// removes the entry before releasing the memory; one mutex guards the table. References live in a
// separate atomic counter that does not control the object's lifetime.
struct ShellHeap {
    std::mutex lock;
    std::unordered_map<void*, SIZE_T> blocks;
};

ShellHeap& Heap() {
    static ShellHeap* heap = new ShellHeap;  // outlives every static that frees lists
    return *heap;
}

std::atomic<long> gMallocRefs{0};

class ShellMalloc final : public IMalloc {
public:
    ULONG AddRef() override { return static_cast<ULONG>(++gMallocRefs); }
    // The exchange loop keeps the count from going below zero: a surplus call at 0 returns 0.
    // Reaching 0 destroys nothing, as Malloc() keeps handing out the same object.
    ULONG Release() override {
        long n = gMallocRefs.load();
        while (n > 0 && !gMallocRefs.compare_exchange_weak(n, n - 1)) {
        }
        return static_cast<ULONG>(n > 0 ? n - 1 : 0);
    }
    LPVOID Alloc(SIZE_T cb) override {
        // A zero-byte request still gets a real block, while the table records its size as 0.
        void* p = std::malloc(cb ? cb : 1);
        if (!p) return nullptr;
        auto& h = Heap();
        std::lock_guard g(h.lock);
        h.blocks.emplace(p, cb);
        return p;
    }
    LPVOID Realloc(LPVOID pv, SIZE_T cb) override {
        if (!pv) return Alloc(cb);
        if (cb == 0) {
            Free(pv);
            return nullptr;
        }
        auto& h = Heap();
        std::lock_guard g(h.lock);
        auto it = h.blocks.find(pv);
        if (it == h.blocks.end()) return nullptr;
        void* p = std::realloc(pv, cb);
        if (!p) return nullptr;  // the old block stays valid
        // Erase first: when realloc keeps the address, emplace would leave the existing entry and
        // its old size in place.
        h.blocks.erase(it);
        h.blocks.emplace(p, cb);
        return p;
    }
    void Free(LPVOID pv) override {
        if (!pv) return;
        auto& h = Heap();
        {
            // The entry must go before the memory does, or malloc could give the address to
            // another thread while it is still listed.
            std::lock_guard g(h.lock);
            if (h.blocks.erase(pv) == 0) return;  // not ours, or freed already
        }
        std::free(pv);
    }
    SIZE_T GetSize(LPVOID pv) override {
        auto& h = Heap();
        std::lock_guard g(h.lock);
        auto it = h.blocks.find(pv);
        return it == h.blocks.end() ? static_cast<SIZE_T>(-1) : it->second;
    }
    int DidAlloc(LPVOID pv) override {
        if (!pv) return -1;
        auto& h = Heap();
        std::lock_guard g(h.lock);
        return h.blocks.count(pv) ? 1 : 0;
    }
    void HeapMinimize() override {}
};

}  // namespace

IMalloc& Malloc() {
    static ShellMalloc* m = new ShellMalloc;
    return *m;
}

long HeapBlocks() {
    auto& h = Heap();
    std::lock_guard g(h.lock);
    return static_cast<long>(h.blocks.size());
}

long MallocReferences() { return gMallocRefs.load(); }

std::atomic<long>& LiveFolders() {
    static std::atomic<long> folders{0};
    return folders;
}

}  // namespace win::shellimpl

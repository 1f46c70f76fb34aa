/*
 * Maps made-up HDC values to painters in one shared table. The table holds bare pointers, so
 * DeletePainterDC must run before the painter goes; ScopedPainterDC pairs the two calls.
 */
#include "win/qt/DeviceContext_p.h"

#include <unordered_map>

namespace win::qt {
namespace {

struct Table {
    std::unordered_map<std::uintptr_t, QPainter*> byHandle;
    std::uintptr_t next = 0x20010;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

HDC CreatePainterDC(QPainter* p) {
    if (!p) return nullptr;
    auto& t = table();
    std::uintptr_t id = t.next;
    // Ids count upwards, so a deleted handle is not given to the next painter.
    t.next += 4;
    t.byHandle[id] = p;
    return reinterpret_cast<HDC>(id);
}

QPainter* PainterOfDC(HDC dc) {
    auto& t = table();
    auto it = t.byHandle.find(reinterpret_cast<std::uintptr_t>(dc));
    return it == t.byHandle.end() ? nullptr : it->second;
}

void DeletePainterDC(HDC dc) { table().byHandle.erase(reinterpret_cast<std::uintptr_t>(dc)); }

}  // namespace win::qt

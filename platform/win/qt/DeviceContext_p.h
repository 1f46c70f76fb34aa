#pragma once
// Device contexts over painters: the HDC a window hands to a paint hook is
// a handle to the QPainter that paints it at that moment. Not installed.
#include <QPainter>

#include "win/WinGDI.h"

namespace win::qt {

// A new device context drawing through p, which stays its caller's; valid
// until DeletePainterDC.
HDC CreatePainterDC(QPainter* p);
// The painter behind a live device context, nullptr for any other handle.
QPainter* PainterOfDC(HDC dc);
void DeletePainterDC(HDC dc);

// A device context for the length of one paint.
class ScopedPainterDC {
public:
    explicit ScopedPainterDC(QPainter* p) : FDC(CreatePainterDC(p)) {}
    ~ScopedPainterDC() { DeletePainterDC(FDC); }
    ScopedPainterDC(const ScopedPainterDC&) = delete;
    ScopedPainterDC& operator=(const ScopedPainterDC&) = delete;
    HDC Handle() const { return FDC; }

private:
    HDC FDC;
};

}  // namespace win::qt

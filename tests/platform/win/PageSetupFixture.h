#pragma once
// Page setup tests start from the same printer: the PDF printer, A4 or the
// locale's paper as it comes, portrait, one copy, no output file, and the
// printer object's own DEVMODE block made before the window test counts
// global blocks (it lives as long as the printer object).
#include <QApplication>
#include <QWidget>

#include <cstring>

#include "WindowTest.h"
#include "vcl/Printers.h"
#include "win/CommDlg.h"
#include "win/WinBase.h"

namespace zeltest {

class PageSetupTest : public WindowTest {
protected:
    void SetUp() override {
        vcl::TPrinter* p = vcl::Printer();
        p->Refresh();
        p->SetPrinterIndex(p->Printers()->Count() - 1);
        p->SetOrientation(vcl::poPortrait);
        p->SetCopies(1);
        p->SetCollate(false);
        p->SetOutputFileName("");
        vcl::String device, driver, port;
        win::HGLOBAL own = nullptr;
        p->GetPrinter(device, driver, port, own);
        WindowTest::SetUp();
    }
    void TearDown() override {
        win::SetGlobalAllocHook(nullptr);
        WindowTest::TearDown();
    }

    static QWidget* Window() { return QApplication::activeModalWidget(); }
    template <class T>
    static T* Child(const char* name) {
        T* c = Window() ? Window()->findChild<T*>(name) : nullptr;
        EXPECT_TRUE(c) << name;
        return c;
    }
};

// The DEVMODE a block holds (zeros for 0).
inline win::DEVMODEA DevModeOf(win::HGLOBAL h) {
    win::DEVMODEA dm{};
    if (const void* p = h ? win::GlobalLock(h) : nullptr) {
        std::memcpy(&dm, p, sizeof dm);
        win::GlobalUnlock(h);
    }
    return dm;
}

struct Names {
    vcl::String driver, device, port;
    win::WORD isDefault = 0;
};
// The names a DEVNAMES block holds (empty for 0).
inline Names NamesOf(win::HGLOBAL h) {
    Names n;
    const auto* base = h ? static_cast<const char*>(win::GlobalLock(h)) : nullptr;
    if (!base) return n;
    const auto* dn = reinterpret_cast<const win::DEVNAMES*>(base);
    n.driver = base + dn->wDriverOffset;
    n.device = base + dn->wDeviceOffset;
    n.port = base + dn->wOutputOffset;
    n.isDefault = dn->wDefault;
    win::GlobalUnlock(h);
    return n;
}

// The printer object's settings as its DEVMODE block shows them.
inline win::DEVMODEA PrinterDevMode() {
    vcl::String device, driver, port;
    win::HGLOBAL h = nullptr;
    vcl::Printer()->GetPrinter(device, driver, port, h);
    return DevModeOf(h);
}

}  // namespace zeltest

// The general part's classes, registered by name for form files.
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "vcl/Printers.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/TypInfo.h"

namespace vcl {

// Passes class descriptions to RegisterClass, directly or through the register function of a group
// of controls. The flag is set before the work starts, so later calls return at once. The dialogs
// are listed singly here, so a new one needs its own line among them.
void RegisterVclClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterClass(TComponent::ClassInfo());
    RegisterClass(TStringList::ClassInfo());
    RegisterControlsClasses();
    RegisterFormsClasses();
    RegisterGraphicsClasses();
    RegisterClass(TOpenDialog::ClassInfo());
    RegisterClass(TSaveDialog::ClassInfo());
    RegisterClass(TFontDialog::ClassInfo());
    RegisterClass(TColorDialog::ClassInfo());
    RegisterClass(TPrintDialog::ClassInfo());
    RegisterMenusClasses();
    RegisterComCtrlsClasses();
    RegisterStdCtrlsClasses();
    RegisterButtonsClasses();
    RegisterExtCtrlsClasses();
}

}  // namespace vcl

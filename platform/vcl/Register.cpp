// The general part's classes, registered by name for form files.
#include "vcl/Graphics.h"
#include "vcl/TypInfo.h"

namespace vcl {

void RegisterVclClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterClass(TComponent::ClassInfo());
    RegisterClass(TStringList::ClassInfo());
    RegisterGraphicsClasses();
}

}  // namespace vcl

#pragma once
// What users of the common Linux desktops expect of a password field,
// added to a masked edit without touching its properties: a warning under
// the edit while Caps Lock is on, and a button at the edit's right end that
// shows the typed text while it is held down or toggled on.
#include "vcl/StdCtrls.h"

namespace vcl {

// Adds both to the edit. The button shows only while the edit has a
// PasswordChar (with none the text is shown anyway); PasswordChar itself is
// never changed, and hiding the window masks the text again.
void AddPasswordAids(TCustomEdit* Edit);

}  // namespace vcl

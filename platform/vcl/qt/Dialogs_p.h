#pragma once
// The standard boxes for the platform's own .cpp files: a message box over
// a given window (a dialog asking before it accepts). Not installed.
#include <QWidget>

#include "vcl/Dialogs.h"

namespace vcl::qt {

// MessageDlg's box, titled Title, over Parent when one is given (the box
// stays application-modal either way). Returns the clicked button's result.
TModalResult RunMessageBox(QWidget* Parent, const String& Title, const String& Msg, TMsgDlgType DlgType,
                           TMsgDlgButtons Buttons);

// The title of boxes that have none of their own: the application's title,
// else the program's name.
String ApplicationTitle();

}  // namespace vcl::qt

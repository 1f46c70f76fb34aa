#pragma once
// What the gallery knows about each component class beyond its RTTI: a
// one-line description, what the screenshot tour types into its dialog, and
// the details its events are logged with. Adding a component to the gallery
// is one object in gallery.zfm and one row in Catalog.cpp.

#include <string_view>
#include <vector>

#include "vcl/Classes.h"

namespace gallery {

struct TCatalogEntry {
    const char* ClassName;
    const char* Description;
    // Properties that hold a secret: the inspector masks them.
    std::vector<const char*> Secrets;
    // Screenshot tour: the property whose value is typed into the dialog's
    // focused edit before Enter is pressed; nullptr presses Enter only.
    const char* Answer = nullptr;
    // Notify events whose mere assignment changes what the component does
    // (a replaced button, an owner-drawn part): the gallery logs them only
    // when the form file assigns them.
    std::vector<const char*> LogOnlyWhenAssigned = {};
    // Screenshot tour: the window is an editor, where Enter adds a line; the
    // tour closes it with its close box instead.
    bool ClosedByCloseBox = false;
};

// The entry of a class (case-blind), or nullptr.
const TCatalogEntry* FindEntry(std::string_view className);

// What the log adds to an event of component (sent by sender): the path of
// a folder browser's OnPathChanged, the state of the tip window's check box
// for OnCheckClick; empty for the others.
vcl::String EventDetails(vcl::TObject* sender, vcl::TComponent* component, const vcl::String& event);

}  // namespace gallery

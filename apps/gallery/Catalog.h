#pragma once
// What the gallery knows about each component class beyond its RTTI: a
// one-line description, the properties worth editing beside it, and what
// the screenshot tour types into its dialog. Adding a component to the
// gallery is one object in gallery.zfm and one row in Catalog.cpp.

#include <string_view>
#include <vector>

namespace gallery {

struct TCatalogEntry {
    const char* ClassName;
    const char* Description;
    // Property paths shown with an editor ("Fonts.Name" reaches into a
    // sub-object); a leading '*' masks the editor, for secrets.
    std::vector<const char*> Properties;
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

}  // namespace gallery

#pragma once
// The gallery's demo database: an SQLite file in the user's data folder with
// a users table for the login dialog, a pictures table for the image viewer
// and a notes table for the memo viewer. It is made on first use.

#include <vector>

#include "vcl/Classes.h"

namespace gallery {

// $XDG_DATA_HOME/zeldlgs, else ~/.local/share/zeldlgs.
vcl::String DemoDatabaseFolder();
// The demo database file in that folder.
vcl::String DemoDatabasePath();

// Makes the demo database at Path unless a file is there already. The file
// appears whole or not at all (it is written under another name first), so
// two galleries starting at once cannot see half of it. Raises EInOutError
// naming the folder or file that could not be made.
void EnsureDemoDatabase(const vcl::String& Path);

// Points every table of Root that names no database at the demo database,
// made on first use, and opens it. Answers how many tables it pointed there;
// with none, no file is made.
int AttachDemoDatabase(vcl::TComponent* Root);

// The two sign-ins of the users table, as the gallery tells them: one whose
// password is stored as it is typed, one stored as a yescrypt hash.
struct DemoLogin {
    const char* UserName;
    const char* Password;
    bool Hashed;
};
const std::vector<DemoLogin>& DemoLogins();
// "sign in as admin / ... (stored as typed) or guest / ... (stored as a hash)"
vcl::String DemoLoginHint();

}  // namespace gallery

/*
 * Keeps a constant table of what is known about some component classes and answers two questions
 * from outside: which row belongs to a class name, and what text an event adds to its log line.
 * The table is built on first use and not changed afterwards, so the row pointers handed out stay
 * good for the rest of the run.
 */
#include "Catalog.h"

#include "ZELTFolderBrowser.h"
#include "ZELTTipTrickDlg.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

namespace gallery {

namespace {
const std::vector<TCatalogEntry>& Entries() {
    // Rows are filled by position: one that ends in true has to spell out the nullptr and the {}
    // before it, while shorter rows take the defaults of the struct.
    static const std::vector<TCatalogEntry> entries = {
        {"TZELPasswordDlg", "Asks for a password in a small window, with a number of attempts.", {"Password"},
         "Password"},
        {"TZELQueryAccess", "Asks once for an access code in an input box and says whether it matched.",
         {"AccessCode"}, "AccessCode"},
        {"TZELTipTricks", "Shows a tip of the day drawn at random from a list, with Next Tip, two buttons of the "
                          "application's own and a start-up check box.",
         {}},
        {"TZELFolderBrowser", "Asks for a folder in the shell's browse window, with a status line that follows the "
                              "selection.",
         {}},
        {"TZELPageSetupDialog", "Asks for the paper, its orientation and the margins in the system's page setup window "
                                "and hands them to the printer; the application paints the sample page.",
         {}},
        {"TZELShellAbout", "Shows the system's about box with the application's title, first line and text.", {}},
        {"TZELTextFileView", "Shows a text file in a small editor window with File and Options menus: new, open, "
                             "save, print, word wrap, font and background.",
         {}, nullptr, {}, true},
        {"TZELDBPasswordDlg", "Asks for a user name and a password and checks them against a users table; on the "
                              "demo database sign in as admin / zeldlgs (stored as typed) or guest / Welcome-2 "
                              "(stored as a yescrypt hash).",
         {}, nullptr, {}, true},
        {"TZELDBImageView", "Shows the picture field of the current record in a window of its own.", {}, nullptr, {},
         true},
        {"TZELDBMemoView", "Shows the text field of the current record for editing; closing the window posts it.", {},
         nullptr, {}, true},
    };
    return entries;
}
}  // namespace

// Goes through the rows in order and takes the first whose name matches. A class without a row,
// TTable for one, gives nullptr, so callers test the result.
const TCatalogEntry* FindEntry(std::string_view className) {
    for (const TCatalogEntry& e : Entries())
        if (vcl::SameText(e.ClassName, className)) return &e;
    return nullptr;
}

vcl::String EventDetails(vcl::TObject* sender, vcl::TComponent* component, const vcl::String& event) {
    // The folder browser is told by the component, but the tip window below by the sender, since
    // its check box belongs to the window. A failed cast, also of a null sender, falls through to
    // the empty string.
    if (auto* browser = dynamic_cast<TZELFolderBrowser*>(component)) {
        if (vcl::SameText(event, "OnPathChanged"))
            return "path " + vcl::QuoteFormString(browser->BrowseCurrentPath());
        if (vcl::SameText(event, "AfterBrowse")) return "path " + vcl::QuoteFormString(browser->BrowseReturnPath());
    }
    if (vcl::SameText(event, "OnCheckClick"))
        if (auto* window = dynamic_cast<TTipDialog*>(sender); window && window->CheckBox1)
            return window->CheckBox1->Checked() ? "check box ticked" : "check box cleared";
    return {};
}

}  // namespace gallery

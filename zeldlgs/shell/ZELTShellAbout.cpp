/*
 * Shows the system's about box from three texts kept as properties.
 */
#include "ZELTShellAbout.h"

#include "win/ShellAPI.h"

const vcl::TClassInfo& TZELShellAbout::ClassInfo() {
    static const auto info = vcl::describe<TZELShellAbout, TZELDialogComponent>("TZELShellAbout")
        .prop("TitleLine", &TZELShellAbout::FTitleLine)
        .prop("InfoLine", &TZELShellAbout::FInfoLine)
        .prop("FirstLine", &TZELShellAbout::FFirstLine)
        .build();
    return info;
}

bool TZELShellAbout::Execute() {
    TZELDialogComponent::Execute();
    // ShellAbout splits this text at "#": "Editor" and "Build 2" become "Editor#Build 2", title
    // bar first, then first line.
    const vcl::String app = FTitleLine + "#" + FFirstLine;
    win::ShellAboutA(nullptr, app.c_str(), FInfoLine.c_str(), nullptr);
    return true;
}

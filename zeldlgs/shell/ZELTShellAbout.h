#pragma once
// Unit ZELTShellAbout: the system's about box with three texts of the
// application's.
#include "ZELDialogs.h"

class TZELShellAbout : public TZELDialogComponent {
    VCL_CLASS(TZELShellAbout)
public:
    explicit TZELShellAbout(vcl::TComponent* AOwner) : TZELDialogComponent(AOwner) {}

    // Plays Sound and shows the about box: TitleLine in its title bar,
    // FirstLine as its first line, InfoLine below the system's lines, the
    // system's default icon. A "#" inside TitleLine is passed on as it is,
    // so the box then splits the title at it. Returns true once the box
    // has closed.
    bool Execute() override;

    const vcl::String& TitleLine() const { return FTitleLine; }
    void SetTitleLine(const vcl::String& v) { FTitleLine = v; }
    const vcl::String& InfoLine() const { return FInfoLine; }
    void SetInfoLine(const vcl::String& v) { FInfoLine = v; }
    const vcl::String& FirstLine() const { return FFirstLine; }
    void SetFirstLine(const vcl::String& v) { FFirstLine = v; }

private:
    vcl::String FTitleLine;
    vcl::String FInfoLine;
    vcl::String FFirstLine;
};

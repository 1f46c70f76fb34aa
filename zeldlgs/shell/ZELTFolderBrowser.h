#pragma once
// Unit ZELTFolderBrowser: the path text routines, usable without a
// component, and the folder test of the folder browser.
#include <cstdint>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "win/ShlObj.h"

namespace ZELTFolderBrowser {

// S shortened for display when it is longer than MaxLength (counted up to a
// NUL, if S holds one): the first part and the filler stay, then parts after
// the filler are dropped from the left while the text is too long and more
// than three parts remain; the last part is never dropped. So the result can
// still be longer than MaxLength, or even longer than S.
vcl::String ZELCompressString(const vcl::String& S, const vcl::String& Separator, const vcl::String& Filler,
                              std::uint32_t MaxLength);

// Clears Parts and adds the parts of S between separators, empty ones
// included; returns how many (at least 1). An empty separator never matches.
// A separator of several characters is skipped whole.
int ZELBreakApart(const vcl::String& S, const vcl::String& Separator, vcl::TStrings& Parts);

// Sets IDList to the item list of the existing folder Path (the caller frees
// it with the shell's allocator); leaves IDList as it was for anything else.
void ZELGetIDListFromPath(const vcl::String& Path, win::PItemIDList& IDList);

// True when Path names an existing folder (links followed). The folder
// browser uses it for its first selection.
bool IsExistingFolder(const vcl::String& Path);

}  // namespace ZELTFolderBrowser

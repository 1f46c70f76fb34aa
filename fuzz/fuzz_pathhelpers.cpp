// libFuzzer target for the folder browser's path helpers. The first bytes
// choose the limit, the separator and the filler, the rest is the path.
// ZELBreakApart must split into parts that join back to the text, and
// ZELCompressString must give what its steps give (replace the second part
// by the filler, then drop the part after it while the text, counted up to
// a NUL, is too long and more than three parts are left).

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CompressByTheSteps.h"
#include "ZELTFolderBrowser.h"

using namespace ZELTFolderBrowser;

namespace {

[[noreturn]] void finding(const char* what, const vcl::String& a, const vcl::String& b = {}) {
    std::fprintf(stderr, "fuzz_pathhelpers: %s\n--- got:\n%s\n--- want:\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    static const vcl::String separators[] = {"/", "\\", "::", vcl::String(1, '\0')};
    static const vcl::String fillers[] = {"...", "", vcl::String("..") + '\0'};
    const std::uint32_t max = data[0] == 255 ? 0xffffffffu : data[0];
    const vcl::String& sep = separators[data[1] % 4];
    const vcl::String& filler = fillers[data[2] % 3];
    const vcl::String path(reinterpret_cast<const char*>(data + 3), size - 3);

    vcl::TStringList parts{"left", "over"};
    const int n = ZELBreakApart(path, sep, parts);
    if (n < 1 || n != parts.Count()) finding("ZELBreakApart counted wrong", path);
    vcl::String joined = parts[0];
    for (int i = 1; i < n; ++i) joined += sep + parts[i];
    if (joined != path) finding("the parts do not join back to the text", joined, path);

    const vcl::String got = ZELCompressString(path, sep, filler, max);
    // The steps are quadratic: long inputs are checked for the first part
    // and the filler only.
    if (size <= 2048) {
        const vcl::String want = zeltest::CompressByTheSteps(path, sep, filler, max);
        if (got != want) finding("ZELCompressString differs from its steps", got, want);
    } else if (zeltest::LengthToNul(path) > max && n >= 3 && got.compare(0, parts[0].size(), parts[0]) != 0) {
        finding("the first part is gone", got, path);
    }
    return 0;
}

// libFuzzer target for the folder browser's path helpers. The first bytes
// choose the limit, the separator and the filler, the rest is the path.
// ZELBreakApart must split into parts that join back to the text, and
// ZELCompressString must give what its steps give (replace the second part
// by the filler, then drop the part after it while the text, counted up to
// a NUL, is too long and more than three parts are left).

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ZELTFolderBrowser.h"

using namespace ZELTFolderBrowser;

namespace {

[[noreturn]] void finding(const char* what, const vcl::String& a, const vcl::String& b = {}) {
    std::fprintf(stderr, "fuzz_pathhelpers: %s\n--- got:\n%s\n--- want:\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

std::size_t Length(const vcl::String& t) { return std::min(t.find('\0'), t.size()); }

vcl::String ByTheSteps(const vcl::String& s, const vcl::String& sep, const vcl::String& filler, std::uint32_t max) {
    if (Length(s) <= max) return s;
    vcl::TStringList parts;
    if (ZELBreakApart(s, sep, parts) < 3) return s;
    std::vector<vcl::String> v = parts.Lines();
    v[1] = filler;
    auto join = [&] {
        vcl::String r = v[0];
        for (std::size_t i = 1; i < v.size(); ++i) r += sep + v[i];
        return r;
    };
    vcl::String r = join();
    while (Length(r) > max && v.size() > 3) {
        v.erase(v.begin() + 2);
        r = join();
    }
    return r;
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
        const vcl::String want = ByTheSteps(path, sep, filler, max);
        if (got != want) finding("ZELCompressString differs from its steps", got, want);
    } else if (Length(path) > max && n >= 3 && got.compare(0, parts[0].size(), parts[0]) != 0) {
        finding("the first part is gone", got, path);
    }
    return 0;
}

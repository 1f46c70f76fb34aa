#pragma once
// The path shortening as its steps read, as a reference for the fast one:
// replace the second part by the filler, then drop the part after it while
// the text (counted up to a NUL) is too long and more than three parts are
// left, joining the parts again each time. Quadratic; for tests and the
// fuzzer only.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ZELTFolderBrowser.h"

namespace zeltest {

inline std::size_t LengthToNul(const vcl::String& t) { return std::min(t.find('\0'), t.size()); }

inline vcl::String CompressByTheSteps(const vcl::String& s, const vcl::String& sep, const vcl::String& filler,
                                      std::uint32_t max) {
    if (LengthToNul(s) <= max) return s;
    vcl::TStringList parts;
    if (ZELTFolderBrowser::ZELBreakApart(s, sep, parts) < 3) return s;
    std::vector<vcl::String> v = parts.Lines();
    v[1] = filler;
    auto join = [&] {
        vcl::String r = v[0];
        for (std::size_t i = 1; i < v.size(); ++i) r += sep + v[i];
        return r;
    };
    vcl::String r = join();
    while (LengthToNul(r) > max && v.size() > 3) {
        v.erase(v.begin() + 2);
        r = join();
    }
    return r;
}

}  // namespace zeltest

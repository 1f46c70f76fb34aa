// A database client library that vcldb does not link but opens with the
// first database of its engine (engines/*/…Loader.cpp define the functions
// the engine calls, each finding its counterpart here on first use).
#pragma once

#include <mutex>
#include <string>

namespace vcl::dbengine {

class ClientLibrary {
public:
    // soname: what dlopen looks for; title: how errors name the library.
    ClientLibrary(const char* soname, const char* title) : FSoname(soname), FTitle(title) {}

    // The library's function `name`; throws EDatabaseError when the library
    // cannot be loaded or has no such function.
    void* Symbol(const char* name);
    template <class F>
    F Function(const char* name) {
        return reinterpret_cast<F>(Symbol(name));
    }

private:
    const char* FSoname;
    const char* FTitle;
    std::once_flag FOnce;
    void* FHandle = nullptr;
    std::string FWhy;
};

}  // namespace vcl::dbengine

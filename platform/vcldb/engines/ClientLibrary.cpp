/*
 * Loads a client library on first use and looks up its functions by name, turning either failure
 * into an exception.
 */
#include "engines/ClientLibrary_p.h"

#include <dlfcn.h>

#include "vcl/DB.h"

namespace vcl::dbengine {

void* ClientLibrary::Symbol(const char* name) {
    // Tried once for all threads; a failed load is remembered and reported again, not retried.
    std::call_once(FOnce, [this] {
        FHandle = dlopen(FSoname, RTLD_NOW | RTLD_LOCAL);
        if (!FHandle) {
            const char* e = dlerror();
            FWhy = e ? e : "not found";
        }
    });
    if (!FHandle) throw EDatabaseError(std::string(FTitle) + " " + FSoname + " cannot be loaded: " + FWhy);
    void* p = dlsym(FHandle, name);
    if (!p) throw EDatabaseError(std::string(FTitle) + " has no " + name);
    return p;
}

}  // namespace vcl::dbengine

// Loading a shared library and its functions at run time.
#include "song/LoadedLibrary.h"

#include <dlfcn.h>

bool LoadLibraryFunctions(const char* pszSoname, std::span<const LibraryFunction> functions,
                          std::string& strError) {
    void* pHandle = ::dlopen(pszSoname, RTLD_NOW | RTLD_LOCAL);
    if (!pHandle) {
        const char* pszWhy = ::dlerror();
        strError = pszWhy ? pszWhy : pszSoname;
        return false;
    }
    std::string strMissing;
    for (const LibraryFunction& function : functions) {
        *function.ppAddress = ::dlsym(pHandle, function.pszName);
        if (!*function.ppAddress) {
            strMissing += (strMissing.empty() ? "" : ", ") + std::string(function.pszName);
        }
    }
    if (!strMissing.empty()) {
        // An older library without some function: it stays loaded (harmless) but is not used.
        strError = std::string(pszSoname) + ": undefined symbol: " + strMissing;
        return false;
    }
    return true;
}

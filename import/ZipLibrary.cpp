// Loading the zip reader on first use.
#include "import/ZipLibrary.h"

#include "song/LoadedLibrary.h"

#include <mutex>

const ZipLibrary* LoadZipLibrary(std::string& strError) {
    static std::once_flag s_once;
    static ZipLibrary s_library;
    static bool s_bLoaded = false;
    static std::string s_strError;
    std::call_once(s_once, [] {
#define MELVORA_ZIP_ENTRY(name) MELVORA_LIBRARY_FUNCTION(s_library, name),
        const LibraryFunction aFunctions[] = {MELVORA_ZIP_FUNCTIONS(MELVORA_ZIP_ENTRY)};
#undef MELVORA_ZIP_ENTRY
        // The library this program was built against (its soname, from the build).
        s_bLoaded = LoadLibraryFunctions(MELVORA_LIBZIP_SONAME, aFunctions, s_strError);
    });
    if (!s_bLoaded) {
        strError = s_strError;
        return nullptr;
    }
    return &s_library;
}

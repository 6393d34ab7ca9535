// Loading the zip reader on first use.
#include "import/ZipLibrary.h"

#include "song/LoadedLibrary.h"

namespace {

std::vector<LibraryFunction> Entries(ZipLibrary& library) {
#define MELVORA_ZIP_ENTRY(name) MELVORA_LIBRARY_FUNCTION(library, name),
    return {MELVORA_ZIP_FUNCTIONS(MELVORA_ZIP_ENTRY)};
#undef MELVORA_ZIP_ENTRY
}

} // namespace

const ZipLibrary* LoadZipLibrary(std::string& strError) {
    // The library this program was built against (its soname, from the build).
    return LoadLibraryTable(MELVORA_LIBZIP_SONAME, Entries, strError);
}

// Loading the FluidSynth library on first use.
#include "playback/FluidSynthLibrary.h"

#include "song/LoadedLibrary.h"

#include <mutex>

const FluidSynthLibrary* LoadFluidSynth(std::string& strError) {
    static std::once_flag s_once;
    static FluidSynthLibrary s_library;
    static bool s_bLoaded = false;
    static std::string s_strError;
    std::call_once(s_once, [] {
#define MELVORA_FLUIDSYNTH_ENTRY(name) MELVORA_LIBRARY_FUNCTION(s_library, name),
        const LibraryFunction aFunctions[] = {
            MELVORA_FLUIDSYNTH_FUNCTIONS(MELVORA_FLUIDSYNTH_ENTRY)};
#undef MELVORA_FLUIDSYNTH_ENTRY
        // The library this program was built against (its soname, from the build).
        s_bLoaded = LoadLibraryFunctions(MELVORA_FLUIDSYNTH_SONAME, aFunctions, s_strError);
    });
    if (!s_bLoaded) {
        strError = s_strError;
        return nullptr;
    }
    return &s_library;
}

// Loading the FluidSynth library on first use.
#include "playback/FluidSynthLibrary.h"

#include "song/LoadedLibrary.h"

namespace {

std::vector<LibraryFunction> Entries(FluidSynthLibrary& library) {
#define MELVORA_FLUIDSYNTH_ENTRY(name) MELVORA_LIBRARY_FUNCTION(library, name),
    return {MELVORA_FLUIDSYNTH_FUNCTIONS(MELVORA_FLUIDSYNTH_ENTRY)};
#undef MELVORA_FLUIDSYNTH_ENTRY
}

} // namespace

const FluidSynthLibrary* LoadFluidSynth(std::string& strError) {
    // The library this program was built against (its soname, from the build).
    return LoadLibraryTable(MELVORA_FLUIDSYNTH_SONAME, Entries, strError);
}

// Libraries loaded on first use: the library and every function must be there, else the reason
// names what is missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "import/ZipLibrary.h"
#include "playback/FluidSynthLibrary.h"
#include "song/LoadedLibrary.h"

using ::testing::HasSubstr;

TEST(LoadedLibrary, NeedsTheLibraryAndEachFunction) {
    struct {
        decltype(&std::strlen) strlen = nullptr;
        decltype(&std::strlen) melvora_no_such_function = nullptr;
    } c;
    std::string strError;
    const LibraryFunction aFound[] = {MELVORA_LIBRARY_FUNCTION(c, strlen)};
    ASSERT_TRUE(LoadLibraryFunctions("libc.so.6", aFound, strError)) << strError;
    EXPECT_EQ(c.strlen("piano"), 5u);

    const LibraryFunction aMissing[] = {MELVORA_LIBRARY_FUNCTION(c, strlen),
                                        MELVORA_LIBRARY_FUNCTION(c, melvora_no_such_function)};
    // A single unresolved function makes the whole load fail, even though strlen itself resolves.
    EXPECT_FALSE(LoadLibraryFunctions("libc.so.6", aMissing, strError));
    // The error text carries the dynamic loader's message, which names the field used as the
    // symbol name.
    EXPECT_THAT(strError, HasSubstr("undefined symbol: melvora_no_such_function"));

    // A library that cannot be opened fails before any function lookup, and its name appears in
    // the reason.
    EXPECT_FALSE(LoadLibraryFunctions("libmelvora-missing.so.0", aFound, strError));
    EXPECT_THAT(strError, HasSubstr("libmelvora-missing.so.0"));
}

// Loads the real synthesizer and zip libraries, so it needs them installed wherever the test runs.
TEST(LoadedLibrary, TheSynthesizerAndTheZipReaderLoadWithAllTheirFunctions) {
    std::string strError;
    EXPECT_NE(LoadFluidSynth(strError), nullptr) << strError;
    EXPECT_NE(LoadZipLibrary(strError), nullptr) << strError;
}

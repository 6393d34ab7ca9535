// libFuzzer target: song files read, compiled, exported, written back and played.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    FuzzSongFile({pData, uSize});
    return 0;
}

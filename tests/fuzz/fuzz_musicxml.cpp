// libFuzzer target: MusicXML scores (plain and compressed) imported as songs and checked.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    FuzzMusicXml({pData, uSize});
    return 0;
}

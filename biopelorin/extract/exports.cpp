// Exported entries of the extraction stage.
#include "biopelorin.h"

#include "extract/extract.h"
#include "state.h"

extern "C" {

BIOPELORIN_API int AlgoInit(void)
{
    pelorin::buildAlgorithmTables();
    pelorin::state().security = {};
    pelorin::state().algorithmReady = true;
    return 1;
}

BIOPELORIN_API int ExtractFt(const unsigned char *image, unsigned char *feature)
{
    if (!image || !feature)
        return -1;
    // The tables are built on first use as well, so a caller that forgot
    // AlgoInit still gets a correct record rather than garbage.
    pelorin::buildAlgorithmTables();
    const pelorin::Extraction e = pelorin::extractFeatures(image, feature);
    return e.minutiae > 0 ? 1 : 0;
}

} // extern "C"

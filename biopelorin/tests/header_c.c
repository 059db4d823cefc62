/* The public header compiled as C: every declaration must be valid C, and a
 * C caller can use the entries that need no sensor. */
#include "biopelorin.h"

#include <stddef.h>

/* sizeof does not evaluate its operand, so this names every entry without
 * needing the stages that define them. */
size_t pelorin_c_entry_bytes(void)
{
    return sizeof(&GetImgWidth) + sizeof(&GetImgHeight) + sizeof(&GetImgSize) +
           sizeof(&GetFeatSize) + sizeof(&OpenPelorinDevice) + sizeof(&ClosePelorinDevice) +
           sizeof(&GetDeviceStatus) + sizeof(&IsOperatingUsbMode) +
           sizeof(&IsOperatingClockMode) + sizeof(&IsOperatingELVoltageMode) +
           sizeof(&GetPelorinImage) + sizeof(&GetSDKVersion) + sizeof(&AlgoInit) +
           sizeof(&ExtractFt) + sizeof(&CompareFt404vs404) + sizeof(&CompareFt404vs9052) +
           sizeof(&CompareFt9052vs9052) + sizeof(&PutSecurityLevel9052vs9052) +
           sizeof(&PutSecurityLevel404vs9052) + sizeof(&PutSecurityLevel404vs404) +
           sizeof(&GetSecurityLevel9052vs9052) + sizeof(&GetSecurityLevel404vs9052) +
           sizeof(&GetSecurityLevel404vs404) + sizeof(&Enroll_SingleTemplate) +
           sizeof(&Enroll_MultiTemplate);
}

long pelorin_c_image_size(void)
{
    return (long)GetImgWidth() * (long)GetImgHeight();
}

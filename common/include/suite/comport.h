// Where a Windows COM port number lives on this system: COM n is the device
// that the link "dosdevices/com<n>" in the program's folder points to when
// that link exists (a USB adapter, a pseudo-terminal), else /dev/ttyS<n-1>.
#pragma once

#include <string>

namespace suite {

std::string serialDevicePath(const std::string &programFolder, long comNumber);

} // namespace suite

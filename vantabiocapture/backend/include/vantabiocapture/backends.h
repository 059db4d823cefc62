// The two reader back ends loaded from their shared libraries and adapted to
// the capture sequences.
#pragma once

#include "vantabiocapture/readers.h"
#include "vantabiocapture/reader_window.h"

#include <functional>
#include <memory>
#include <string>

namespace vbc {

// The image panel's rectangle in its window: left, top, width, height.
struct PanelRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The Kelvane server of the first back end found, its live image shown in
// `window`; null, with the reason in `failure`, when no library loads, one
// lacks a function, or the server cannot be created.
std::unique_ptr<KelvaneReader> loadKelvaneReader(const std::string &programFolder, ReaderWindow *window,
                                                 std::string *failure);

// The Suprema reader library; draws into `window` within the rectangle
// `panel` gives at the time of drawing.
std::unique_ptr<SupremaReader> loadSupremaReader(const std::string &programFolder, ReaderWindow *window,
                                                 std::function<PanelRect()> panel, std::string *failure);

} // namespace vbc

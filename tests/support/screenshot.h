// Pictures of windows for the documentation: the tools that make them save
// each window through here, so every one reports alike.
#pragma once

class QString;
class QWidget;

namespace suitetest {

// Lets pending layout and paint events run, saves the widget's picture to
// `path` (the format follows the ending) and prints "wrote <path>" or
// "could not write <path>". True when the picture was written.
bool saveScreenshot(QWidget &widget, const QString &path);

} // namespace suitetest

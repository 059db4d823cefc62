// The real dialogs of the image operations, which WidgetDialogs shows: the
// capture prompt and the image file dialogs.
#pragma once

#include <QString>

class QWidget;

// "Waiting": true on OK.
bool runWaitingPrompt(QWidget *parent);
// The image file dialog (filter and default name of the image files): a
// path, or empty when cancelled.
QString runImageFileDialog(QWidget *parent, bool save);

// "Caption(*.x)|*.x|...|All files|*.*|" as a file dialog's name filters.
QString imageNameFilters(const char *filter);

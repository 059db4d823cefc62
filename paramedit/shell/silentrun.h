// "/ns": the parameter file and the functions file written with the
// defaults and no display at all. Messages go to the standard error.
#pragma once

#include "paramedit/controlshost.h"

#include <QStringList>

// The program's exit status: 0 when both files were written.
int runSilent(paramedit::Editor editor, const QStringList &arguments, const QString &programFolder);

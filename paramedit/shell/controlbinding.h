// The named controls of a window as the core's values, and back; the rules'
// effects applied by name. Choice groups, combo boxes, check boxes and spin
// boxes hold numbers; line edits and time or date fields hold texts
// (Windows-1252 in the core). A caption label whose buddy is a control
// follows that control's visibility and enabling.
#pragma once

#include "paramedit/controls.h"

#include <QString>

#include <string>

class QWidget;

paramedit::Controls readControls(const QWidget *root);
// Sets the controls named in `c` without emitting their change signals.
void writeControls(QWidget *root, const paramedit::Controls &c);
void applyEffects(QWidget *root, const paramedit::Effects &effects);

// Texts between the window (UTF-8) and the files (Windows-1252).
std::string toFileText(const QString &text);
QString fromFileText(const std::string &bytes);

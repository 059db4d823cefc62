// Small makers of the editors' named controls and captions.
#pragma once

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QDateEdit;
class QWidget;

namespace form {

// A tab page, named.
QWidget *page(const QString &name);

QComboBox *combo(const QString &name, const QStringList &items, int index = 0);
QSpinBox *spin(const QString &name, int min, int max, int value);
QCheckBox *check(const QString &name, const QString &caption, bool checked = false);
QLineEdit *edit(const QString &name, const QString &text = {}, int maxLength = 0);
// Digits only, at most `maxLength`, possibly empty.
QLineEdit *numberEdit(const QString &name, const QString &text, int maxLength);
// Four octets of up to three digits.
QLineEdit *ipEdit(const QString &name, const QString &text);
QTimeEdit *timeEdit(const QString &name, const QString &hhmm);
QDateEdit *dayMonthEdit(const QString &name, const QString &ddmm);
QPushButton *button(const QString &name, const QString &caption);
QGroupBox *group(const QString &name, const QString &title);
// A caption to the left of `control` in `grid` at `row`, column pair `col`.
QLabel *row(QGridLayout *grid, int row, const QString &caption, QWidget *control, int col = 0);
// "1 a N", then "1" .. "N".
QStringList digits(int n);
// The grid of relay outputs: rows "Fluxo Entrada", "Fluxo Saída", "Fluxo
// Irrelevante", columns "Saída 1" .. "Saída 4", check boxes named
// "chkSaida<suffix>_<row><column>" in a group named `name`.
QGroupBox *outputs(const QString &name, const QString &suffix);

} // namespace form

// Parts of the editor windows that both editors lay out alike: the serial
// and Ethernet panels, the memory groups, the presentation message lines,
// the days of the automatic download.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace pages {

struct EthernetDefaults {
    QString collectorIp;
    QString pcIp;
    int portMinimum;
};
// "Porta serial:" (Com1 .. Com12) and the line's speed, of `baudRates`;
// rows 0 and 1 of its grid are used, the caller may add below.
QGroupBox *serialPanel(const QStringList &baudRates, int baudIndex = 0);
// Four address fields and the two TCP ports; rows 0 to 3 of its grid are
// used, the caller may add below.
QGroupBox *ethernetPanel(const EthernetDefaults &defaults);
QGridLayout *gridOf(QGroupBox *group);

// " Autonomia do coletor " and " Alocação de recursos ", one under the other.
QWidget *memoryGroups();

// "Dia(s):" of the automatic download: each day of the week, then the
// three ranges of days; "Segunda à sexta" chosen.
QComboBox *downloadDays();
// A line of the presentation message: 16 characters, no ';'.
QLineEdit *messageLine(const QString &name);

} // namespace pages

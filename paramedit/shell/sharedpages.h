// Parts of the editor windows that both editors lay out alike: the Ethernet
// panel, the memory groups, the presentation message lines.
#pragma once

#include <QString>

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
// Four address fields and the two TCP ports; rows 0 to 3 of its grid are
// used, the caller may add below.
QGroupBox *ethernetPanel(const EthernetDefaults &defaults);
QGridLayout *gridOf(QGroupBox *group);

// " Autonomia do coletor " and " Alocação de recursos ", one under the other.
QWidget *memoryGroups();

// A line of the presentation message: 16 characters, no ';'.
QLineEdit *messageLine(const QString &name);

} // namespace pages

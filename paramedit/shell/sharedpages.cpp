#include "sharedpages.h"

#include "formbuilder.h"
#include "textfilters.h"

#include "paramedit/q2form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace paramedit::q2;

namespace pages {
namespace {

QString n(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

} // namespace

QGridLayout *gridOf(QGroupBox *group)
{
    return static_cast<QGridLayout *>(group->layout());
}

QGroupBox *serialPanel(const QStringList &baudRates, int baudIndex)
{
    auto *serial = form::group(n(kSerialPanel), "Interface Serial RS-232");
    auto *sg = new QGridLayout(serial);
    QStringList ports;
    for (int k = 1; k <= 12; ++k)
        ports << QString("Com%1").arg(k);
    form::row(sg, 0, "Porta serial:", form::combo(n(kSerialPort), ports));
    form::row(sg, 1, "Baud-rate, tamanho, paridade e stop bit:", form::combo(n(kBaud), baudRates, baudIndex));
    return serial;
}

QGroupBox *ethernetPanel(const EthernetDefaults &d)
{
    auto *ethernet = form::group(n(kEthernetPanel), "Interface Ethernet TCP/IP");
    auto *eg = new QGridLayout(ethernet);
    form::row(eg, 0, QString::fromUtf8("Endereço IP do Coletor:"), form::ipEdit(n(kCollectorIp), d.collectorIp));
    form::row(eg, 1, QString::fromUtf8("Endereço IP do Computador:"), form::ipEdit(n(kPcIp), d.pcIp));
    form::row(eg, 2, QString::fromUtf8("Endereço IP do Gateway:"), form::ipEdit(n(kGateway), "0.0.0.0"));
    form::row(eg, 3, QString::fromUtf8("Máscara de sub-rede:"), form::ipEdit(n(kMask), "255.255.255.0"));
    form::row(eg, 0, "Porta TCP do coletor:", form::spin(n(kCollectorPort), d.portMinimum, 65535, 2051), 2);
    form::row(eg, 1, "Porta TCP do computador:", form::spin(n(kPcPort), d.portMinimum, 65535, 2050), 2);
    return ethernet;
}

QWidget *memoryGroups()
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *autonomy = form::group(n(kAutonomyGroup), " Autonomia do coletor ");
    auto *ag = new QGridLayout(autonomy);
    auto *perCard = form::spin(n(kRecordsPerCard), 1, 6, 4);
    auto *percent = form::spin(n(kPercentCards), 1, 100, 100);
    for (auto *s : {perCard, percent})
        s->findChild<QLineEdit *>()->setReadOnly(true);   // changed by the arrows only
    form::row(ag, 0, QString::fromUtf8("Estimativa diária de registros/cartão:"), perCard);
    form::row(ag, 1, QString::fromUtf8("Estimativa diária de registros (% de cartões/dia):"), percent);
    auto *records = form::edit(n(kCapacityRecords));
    auto *days = form::edit(n(kCapacityDays));
    records->setReadOnly(true);
    days->setReadOnly(true);
    form::row(ag, 2, "Capacidade de armazenamento (em registros):", records);
    form::row(ag, 3, "Capacidade de armazenamento (em dias):", days);
    layout->addWidget(autonomy);

    auto *allocation = form::group(n(kAllocationGroup), QString::fromUtf8(" Alocação de recursos "));
    auto *lg = new QGridLayout(allocation);
    form::row(lg, 0, QString::fromUtf8("Capacidade de memória (KBytes):"), form::combo(n(kMemory), {"128", "256", "512"}));
    form::row(lg, 1, QString::fromUtf8("Total de cartões:"), form::numberEdit(n(kTotalCards), "100", 5));
    form::row(lg, 2, "Total de tabelas de jornadas:", form::numberEdit(n(kTotalSchedules), "100", 3));
    form::row(lg, 3, "Total de toques do sinaleiro:", form::numberEdit(n(kTotalBells), "100", 3));
    form::row(lg, 4, QString::fromUtf8("Total de mensagens programáveis:"), form::numberEdit(n(kTotalMessages), "100", 3));
    layout->addWidget(allocation);
    return w;
}

QComboBox *downloadDays()
{
    auto u = [](const char *utf8) { return QString::fromUtf8(utf8); };
    return form::combo(n(kDownloadDays),
                       {"Domingo", "Segunda-feira", u("Terça-feira"), "Quarta-feira", "Quinta-feira", "Sexta-feira",
                        u("Sábado"), u("Segunda à sexta"), u("Segunda à sábado"), u("Segunda à domingo")},
                       7);
}

QLineEdit *messageLine(const QString &name)
{
    auto *e = form::edit(name);
    e->setValidator(new MessageTextValidator(16, true, e));
    return e;
}

} // namespace pages

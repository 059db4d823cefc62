#include "packettracewindow.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

PacketTraceWindow::PacketTraceWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName("CPacketTraceDlg");
    setWindowTitle("Packet Trace");
    setModal(false);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("lstTrace");
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({"DIR", "COMMAND", "PARAM1", "PARAM2", "DATA SIZE", "ERR CODE"});
    m_list->setColumnWidth(0, 35);
    for (int c = 1; c < 6; ++c)
        m_list->setColumnWidth(c, 85);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    resize(35 + 5 * 85 + 30, 300);
}

void PacketTraceWindow::add(bool sent, const corvex::Packet &packet)
{
    const corvex::TraceRow row = corvex::traceRow(sent, packet);
    if (m_rows.add(row))
        delete m_list->takeTopLevelItem(0);
    auto *item = new QTreeWidgetItem;
    const QColor ink(0, 10, 50);
    for (int c = 0; c < 6; ++c) {
        item->setText(c, QString::fromStdString(row[static_cast<std::size_t>(c)]));
        item->setForeground(c, ink);
    }
    m_list->addTopLevelItem(item);
    m_list->scrollToItem(item);
}

int PacketTraceWindow::rowCount() const { return m_list->topLevelItemCount(); }

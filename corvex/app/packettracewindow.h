// "Packet Trace": every General packet sent or received while the window is
// open, one row each, at most a thousand rows.
#pragma once

#include "corvex/trace.h"

#include <QDialog>

class QTreeWidget;

class PacketTraceWindow : public QDialog {
    Q_OBJECT
public:
    explicit PacketTraceWindow(QWidget *parent);
    void add(bool sent, const corvex::Packet &packet);
    int rowCount() const;

private:
    QTreeWidget *m_list;
    corvex::TraceList m_rows;
};

#include "functionlist.h"

#include "controlbinding.h"
#include "textfilters.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

class MessageDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setValidator(new MessageTextValidator(32, false, e));
        return w;
    }
};

} // namespace

FunctionList::FunctionList(QWidget *parent)
    : QTableWidget(10, 2, parent)
{
    setObjectName("grdFuncoes");
    setHorizontalHeaderLabels({QString::fromUtf8("Número"), "Mensagem"});
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setItemDelegateForColumn(1, new MessageDelegate(this));
    for (int r = 0; r < 10; ++r) {
        auto *number = new QTableWidgetItem(QString::number(r + 1));
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignCenter);
        setItem(r, 0, number);
        setItem(r, 1, new QTableWidgetItem());
    }
    setColumnWidth(0, 60);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
}

std::array<std::string, 10> FunctionList::messages() const
{
    std::array<std::string, 10> out;
    for (int r = 0; r < 10; ++r)
        out[r] = toFileText(item(r, 1)->text());
    return out;
}

void FunctionList::setMessages(const std::array<std::string, 10> &messages)
{
    for (int r = 0; r < 10; ++r)
        item(r, 1)->setText(fromFileText(messages[r]));
}

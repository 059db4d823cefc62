#include "logview.h"

LogView::LogView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName("memLog");
    setReadOnly(true);
}

void LogView::mouseDoubleClickEvent(QMouseEvent *)
{
    clear();
}

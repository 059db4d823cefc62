#include "textfilters.h"

#include <QApplication>

MessageTextValidator::MessageTextValidator(int length, bool refuseSemicolon, QObject *parent)
    : QValidator(parent), m_length(length), m_refuseSemicolon(refuseSemicolon)
{
}

QValidator::State MessageTextValidator::validate(QString &input, int &) const
{
    if (m_refuseSemicolon && input.contains(';')) {
        QApplication::beep();
        return Invalid;
    }
    return input.size() > m_length ? Invalid : Acceptable;
}

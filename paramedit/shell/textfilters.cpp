#include "textfilters.h"

#include <QApplication>
#include <QLineEdit>

MessageTextValidator::MessageTextValidator(int length, bool refuseSemicolon, QLineEdit *edit)
    : QValidator(edit), m_length(length), m_refuseSemicolon(refuseSemicolon), m_previous(edit->text().size())
{
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_previous = text.size(); });
}

QValidator::State MessageTextValidator::validate(QString &input, int &) const
{
    if (m_refuseSemicolon && input.contains(';')) {
        QApplication::beep();
        return Invalid;
    }
    qsizetype limit = std::max<qsizetype>(m_length, m_previous);
    return input.size() > limit ? Invalid : Acceptable;
}

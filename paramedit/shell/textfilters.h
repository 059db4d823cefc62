// What the operator may type into the editors' text fields.
#pragma once

#include <QValidator>

class QLineEdit;

// At most `length` characters typed, and never ';' (the field separator of
// the collector line) when `refuseSemicolon`: a refused ';' beeps. A longer
// text set by the program (read from a file) stays whole and may be
// shortened, but not lengthened.
class MessageTextValidator final : public QValidator {
public:
    MessageTextValidator(int length, bool refuseSemicolon, QLineEdit *edit);
    State validate(QString &input, int &pos) const override;

private:
    int m_length;
    bool m_refuseSemicolon;
    qsizetype m_previous = 0;   // the length before the change being checked
};

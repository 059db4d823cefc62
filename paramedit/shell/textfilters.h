// What the operator may type into the editors' text fields.
#pragma once

#include <QValidator>

// At most `length` characters, and never ';' (the field separator of the
// collector line): a refused ';' beeps. Text set by the program is not
// checked, so a longer text read from a file stays whole.
class MessageTextValidator final : public QValidator {
public:
    MessageTextValidator(int length, bool refuseSemicolon, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;

private:
    int m_length;
    bool m_refuseSemicolon;
};

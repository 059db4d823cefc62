// The list of the ten programmable messages: columns "Número" and
// "Mensagem", rows "1" to "10"; a message typed is limited to 32
// characters, one read from a file stays whole.
#pragma once

#include <QTableWidget>

#include <array>
#include <string>

class FunctionList final : public QTableWidget {
    Q_OBJECT
public:
    explicit FunctionList(QWidget *parent = nullptr);

    // Windows-1252 texts, as the files hold them.
    std::array<std::string, 10> messages() const;
    void setMessages(const std::array<std::string, 10> &messages);
};

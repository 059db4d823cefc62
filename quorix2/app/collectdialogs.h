// The two dialogs of the indexed collections: frmColetadata (a date) and
// frmColetacartao (a card number). Only "Continuar" proceeds.
#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLineEdit;

class DateDialog final : public QDialog {
    Q_OBJECT
public:
    explicit DateDialog(QWidget *parent = nullptr);
    // Preset to today each time it opens.
    int exec() override;
    QDate date() const;

private:
    QCalendarWidget *m_calendar = nullptr;
};

class CardDialog final : public QDialog {
    Q_OBJECT
public:
    explicit CardDialog(QWidget *parent = nullptr);
    QString number() const;

private:
    QLineEdit *m_number = nullptr;
};

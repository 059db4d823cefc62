// A group of exclusive choices under a caption, told by position: index -1
// when none is chosen. One choice can be hidden or disabled on its own.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class RadioGroup final : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString &name, const QString &title, const QStringList &items, int columns = 1,
               QWidget *parent = nullptr);

    int index() const;
    void setIndex(int index);
    QRadioButton *button(int index) const;
    int count() const { return static_cast<int>(m_buttons.size()); }

signals:
    // Only when the operator picks a choice.
    void picked(int index);

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};

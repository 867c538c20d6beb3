#ifndef COUNTER_H
#define COUNTER_H

#include <QObject>

// Holds one integer and announces it only when it changes: the read and write loops
// report progress on every pass, the bar hears of each percentage once.
class Counter : public QObject
{
    Q_OBJECT

public:
    Counter() = default;
    int value() const { return m_value; }

public slots:
    void setValue(int value);

signals:
    void valueChanged(int newValue);

private:
    int m_value = 0;
};

#endif // COUNTER_H

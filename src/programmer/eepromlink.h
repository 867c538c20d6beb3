#ifndef EEPROMLINK_H
#define EEPROMLINK_H

// The connection the 25xx and 93Cxx sessions own, and the one way they move traffic over it:
// a run of transfers (32-byte packets, each with the IN packets it answers) kept in flight
// together, so a long read runs at the adapter's pace rather than a USB frame per round trip.

#include "programmer/ch341connection.h"
#include "programmer/chipresult.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

class EepromLink
{
public:
    struct Transfer
    {
        QByteArray out;
        QVector<int> inLengths;
    };

    ChipResult open(const QString &device, const std::function<void(const QString &)> &line);
    void close(const std::function<void(const QString &)> &line);
    bool isOpen() const { return m_connection.isOpen(); }

    // Sends every transfer and collects every IN packet, in order. On failure *in is empty.
    ChipResult run(const QVector<Transfer> &transfers, QVector<QByteArray> *in);
    template <typename T> ChipResult runAll(const QVector<T> &transfers, QVector<QByteArray> *in)
    {
        QVector<Transfer> all;
        all.reserve(transfers.size());
        for (const T &t : transfers)
            all.append({t.out, t.inLengths});
        return run(all, in);
    }
    // The last failure was the adapter going away.
    bool adapterGone() const { return m_adapterGone; }

private:
    Ch341Connection m_connection;
    bool m_adapterGone = false;
};

#endif // EEPROMLINK_H

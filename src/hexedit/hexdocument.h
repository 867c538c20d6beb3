#ifndef HEXDOCUMENT_H
#define HEXDOCUMENT_H

#include "bytestore.h"
#include "edithistory.h"

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>

class SourceWatcher;

// The editor's document without its view: the bytes (a piece table over the source, which
// may be a file far larger than memory), their edit history, the source file and the watch
// on it, loading and saving. No widget: it can be used and tested on its own.
class HexDocument : public QObject
{
    Q_OBJECT

public:
    explicit HexDocument(QObject *parent = nullptr);
    ~HexDocument() override;

    static constexpr qint64 MaxDataSize = 0x7fffffff - 64;

    // Both clear the history. setData(QIODevice &) takes a regular file as the source of the
    // unchanged bytes through a handle of its own (a file the caller holds open included)
    // and reads any other device whole; false, with an empty document, when it cannot.
    void setData(const QByteArray &ba);
    bool setData(QIODevice &device);
    QByteArray data() const;
    QByteArray dataAt(qint64 pos, qint64 count = -1) const;
    bool write(QIODevice &device, qint64 pos = 0, qint64 count = -1);

    bool isSourceTrusted() const;
    QString sourceFileName() const;
    // The program saved the document to path. True when that was the source file written in
    // place: the document reads its new content now and the history is cleared.
    bool sourceSaved(const QString &path);
    // Looks at the source file now rather than at the next watcher event.
    void checkSource();

    qint64 size() const;
    bool isModified() const;
    void setModified(bool modified);

    ByteStore &store() { return m_store; }
    const ByteStore &store() const { return m_store; }
    EditHistory &history() { return m_history; }

signals:
    void sourceFileChanged();

private:
    ByteStore m_store;
    EditHistory m_history{&m_store};
    SourceWatcher *m_watcher;
};

#endif // HEXDOCUMENT_H

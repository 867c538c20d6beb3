#ifndef BOOKMARKS_H
#define BOOKMARKS_H

#include <QColor>
#include <QObject>
#include <QString>
#include <QVector>

#include <map>

class QPainter;
class HexGeometry;

// Byte addresses the user marked in a document, each with an optional name. A bookmark
// keeps its address when bytes are inserted or removed before it: in a chip image an
// address means a place on the chip, not a byte that moves with edits. Bookmarks past the
// end of the document stay, but are neither shown nor stepped to.
class Bookmarks : public QObject
{
    Q_OBJECT

public:
    // Enough for any chip's layout; a menu longer than this would be of no use.
    static constexpr int MaxCount = 256;
    static constexpr int MaxNameLength = 100;
    // Orange: apart from the selection, change and difference colours.
    static constexpr QRgb Color = 0xffe06c00;

    struct Mark
    {
        qint64 address = 0;
        QString name;
        bool operator==(const Mark &o) const { return address == o.address && name == o.name; }
    };

    using QObject::QObject;

    bool contains(qint64 address) const { return m_marks.count(address) != 0; }
    QString name(qint64 address) const;
    int count() const { return int(m_marks.size()); }
    bool isEmpty() const { return m_marks.empty(); }
    // In address order.
    QVector<Mark> marks() const;

    // False, changing nothing, when MaxCount bookmarks are already set elsewhere. A name
    // longer than MaxNameLength is cut; an existing bookmark gets the new name.
    bool set(qint64 address, const QString &name = QString());
    // Removes the bookmark at address, or sets one there; false when it was removed or when
    // none can be set (the count is at MaxCount).
    bool toggle(qint64 address);
    void remove(qint64 address);
    void clear();
    // Replaces all of them at once (a file's bookmarks restored): negative addresses and
    // those beyond MaxCount are left out. One changed() at most.
    void setMarks(const QVector<Mark> &marks);

    // The first bookmark after address (before it), below size; when there is none that way
    // the search wraps around to the other end. -1 when no bookmark lies below size.
    qint64 next(qint64 address, qint64 size) const;
    qint64 previous(qint64 address, qint64 size) const;

    // Draws the marks of the bookmarks among the bytes [first, first + count): a frame round
    // the byte's hex and character cells and a tab at the left of the address column. Costs
    // one lookup and one small drawing per bookmark in view, whatever the document's size.
    void paint(QPainter &painter, const HexGeometry &geometry, qint64 first, qint64 count,
               int xOffset) const;

signals:
    void changed();

private:
    std::map<qint64, QString> m_marks;
};

#endif // BOOKMARKS_H

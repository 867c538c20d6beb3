/*
 * Reads built-in PNG images with the format fixed, as pixmaps or icons.
 */
#include "pictures.h"

#include <QImageReader>

QPixmap builtInPixmap(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon builtInIcon(const QString &path)
{
    return QIcon(builtInPixmap(path));
}

#ifndef PICTURES_H
#define PICTURES_H

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own pictures: PNG files in its resources. They are read as PNG straight
// away; left to detect the format, Qt loads every image plugin installed, with its libraries,
// to ask each whether it knows the file, which costs the start time and memory.
QPixmap builtInPixmap(const QString &path);
QIcon builtInIcon(const QString &path);

#endif // PICTURES_H

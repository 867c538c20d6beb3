// A window with the editor over 65,536 bytes of 0xff, for trying it by hand.
#include "qhexedit.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QHexEdit editor;
    editor.setWindowTitle(QStringLiteral("QHexEdit"));
    editor.setFont(QFont(QStringLiteral("Monospace"), 10));
    editor.setData(QByteArray(65536, char(0xff)));
    editor.resize(760, 460);
    editor.show();
    return app.exec();
}

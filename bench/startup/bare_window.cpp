// The yardstick for the start-up benchmark: a bare Qt 5 program showing a main window of the
// size Chipquill's window has on its first start, with what any such window has: a menu bar,
// a status bar with a label, and one line of text painted in its middle, so that both programs
// load and lay out fonts.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QWidget>

namespace {
class TextLine : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("00000000  ff ff ff ff ff ff ff ff  ........"));
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("Ready")));
    window.setCentralWidget(new TextLine);
    window.resize(610, 460);
    window.show();
    return app.exec();
}

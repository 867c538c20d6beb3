#ifndef DIFFERENCEACTIONS_H
#define DIFFERENCEACTIONS_H

#include <QString>

class QHexEdit;
class QMainWindow;
class QMenu;

// Compare Document with File and the steps through the differences it marks: the actions
// go into menu, their reports into the window's status bar.
namespace DifferenceActions {

void install(QMainWindow *window, QHexEdit *hexEdit, QMenu *menu);

// Marks where the document differs from the image and returns the report for the status
// bar: how many bytes differ in how many places, and by how much the sizes differ.
QString compare(QHexEdit *hexEdit, const QByteArray &image);
// compare, with its report in the window's status bar until the next message: the user steps
// through the differences with it in view.
void markDifferences(QMainWindow *window, QHexEdit *hexEdit, const QByteArray &image);

} // namespace DifferenceActions

#endif // DIFFERENCEACTIONS_H

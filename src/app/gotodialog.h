#ifndef GOTODIALOG_H
#define GOTODIALOG_H

#include <QDialog>

class QHexEdit;
class QLabel;
class QLineEdit;

// Edit > Go to Address: moves the editor's cursor to an address typed in hex or decimal, or
// by a step from the cursor (see GoToAddress for what it takes). Text that names no byte of
// the document is answered in the dialog, which stays open and moves nothing.
class GoToDialog : public QDialog
{
    Q_OBJECT

public:
    GoToDialog(QHexEdit *hexEdit, QWidget *parent = nullptr);

    // Opens the dialog (window-modal) with the last text selected.
    void present();

    // The dialog's Go: moves the cursor and closes, or says why it cannot.
    void accept() override;

private:
    // What the text points at, or what is wrong with it.
    void explain();

    QHexEdit *m_hexEdit;
    QLineEdit *m_address;
    QLabel *m_message;
};

#endif // GOTODIALOG_H

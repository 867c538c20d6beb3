#ifndef MODALANSWERER_H
#define MODALANSWERER_H

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// While alive, answers the modal dialogs that the code under test opens, so a test can run
// code that would otherwise block, and records what each dialog said. Each dialog gets the
// next answer of the script; dialogs beyond it get the fallback answer.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QDialog *)>;

    explicit ModalAnswerer(QList<Answer> script, Answer fallback = escape());

    // Clicks one standard button of a message box (any other dialog is rejected).
    static Answer press(QMessageBox::StandardButton button);
    // Presses Escape, as a user closing the dialog would.
    static Answer escape();
    // Confirms message boxes with OK, gives file dialogs fileName (cancels them when it is
    // empty) and rejects any other dialog.
    static Answer confirm(const QString &fileName = QString());

    struct SeenBox
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    // Every message box seen, in order.
    QList<SeenBox> boxes;
    // "title|text" of every message box seen and the class name of every other dialog.
    QStringList seen;
    int fileDialogs = 0;
    QString fileDialogCaption;

    // The texts of the message boxes seen.
    QStringList texts() const;

private:
    void answer();

    QList<Answer> m_script;
    Answer m_fallback;
    QTimer m_timer;
};

// Confirms every message box and gives file dialogs fileToChoose (or cancels them).
class ModalCloser : public ModalAnswerer
{
public:
    explicit ModalCloser(const QString &fileToChoose = QString())
        : ModalAnswerer({}, confirm(fileToChoose))
    {}
};

using SeenBox = ModalAnswerer::SeenBox;

#endif // MODALANSWERER_H

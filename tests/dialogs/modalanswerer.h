#ifndef MODALANSWERER_H
#define MODALANSWERER_H

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

// Answers the modal dialogs a piece of code opens, one scripted answer per dialog, and
// records what each dialog said. A dialog beyond the script gets Escape, so a test that
// meets an unexpected box fails on its record instead of hanging.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QDialog *)>;

    explicit ModalAnswerer(QList<Answer> script) : m_script(std::move(script))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::answer);
        m_timer.start(5);
    }

    // Clicks one standard button of a message box.
    static Answer press(QMessageBox::StandardButton button)
    {
        return [button](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (box && box->button(button))
                box->button(button)->click();
            else
                dialog->reject();
        };
    }

    // Presses Escape, as a user closing the dialog would.
    static Answer escape()
    {
        return [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
    }

    // "title|text" of every message box seen, in order; other dialogs by class name.
    QStringList seen;

private:
    void answer()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            seen << box->windowTitle() + '|' + box->text();
        else
            seen << dialog->metaObject()->className();
        if (m_script.isEmpty())
            escape()(dialog);
        else
            m_script.takeFirst()(dialog);
    }

    QList<Answer> m_script;
    QTimer m_timer;
};

#endif // MODALANSWERER_H

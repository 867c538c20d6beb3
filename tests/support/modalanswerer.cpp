#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QTest>

ModalAnswerer::ModalAnswerer(QList<Answer> script, Answer fallback)
    : m_script(std::move(script)), m_fallback(std::move(fallback))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::answer);
    m_timer.start(5);
}

ModalAnswerer::Answer ModalAnswerer::press(QMessageBox::StandardButton button)
{
    return [button](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box && box->button(button))
            box->button(button)->click();
        else
            dialog->reject();
    };
}

ModalAnswerer::Answer ModalAnswerer::escape()
{
    return [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
}

ModalAnswerer::Answer ModalAnswerer::confirm(const QString &fileName)
{
    return [fileName](QDialog *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        } else if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            if (fileName.isEmpty()) {
                files->reject();
            } else {
                files->selectFile(fileName);
                static_cast<QDialog *>(files)->accept(); // QFileDialog hides it
            }
        } else {
            dialog->reject();
        }
    };
}

QStringList ModalAnswerer::texts() const
{
    QStringList list;
    for (const SeenBox &box : boxes)
        list << box.text;
    return list;
}

void ModalAnswerer::answer()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        boxes.append({box->windowTitle(), box->text(), box->icon()});
        seen << box->windowTitle() + QLatin1Char('|') + box->text();
    } else {
        seen << QString::fromLatin1(dialog->metaObject()->className());
        if (qobject_cast<QFileDialog *>(dialog)) {
            ++fileDialogs;
            fileDialogCaption = dialog->windowTitle();
        }
    }
    if (m_script.isEmpty())
        m_fallback(dialog);
    else
        m_script.takeFirst()(dialog);
}

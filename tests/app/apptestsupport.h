#ifndef APPTESTSUPPORT_H
#define APPTESTSUPPORT_H

// Shared by the main window suites: a private settings store and a hand that answers the
// modal boxes the window opens, so a test can run code that would otherwise block.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

inline void initAppResources()
{
    Q_INIT_RESOURCE(qhexedit);
}

// Points the settings of "Chipquill"/"Chipquill" at a fresh directory for the whole run.
class TestSettingsStore
{
public:
    TestSettingsStore()
    {
        QApplication::setOrganizationName(QStringLiteral("Chipquill"));
        QApplication::setApplicationName(QStringLiteral("Chipquill"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    static void clear()
    {
        QSettings settings;
        settings.clear();
        settings.sync();
    }

private:
    QTemporaryDir m_dir;
};

struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

// While alive, closes every modal dialog that opens: message boxes are recorded and
// confirmed; file dialogs get fileToChoose (or are cancelled when it is empty).
class ModalCloser : public QObject
{
public:
    explicit ModalCloser(QString fileToChoose = QString()) : m_fileToChoose(std::move(fileToChoose))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalCloser::closeActive);
        m_timer.start(5);
    }

    QList<SeenBox> boxes;
    int fileDialogs = 0;
    QString fileDialogCaption;

    QStringList texts() const
    {
        QStringList list;
        for (const SeenBox &box : boxes)
            list << box.text;
        return list;
    }

private:
    void closeActive()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.append({box->windowTitle(), box->text(), box->icon()});
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            ++fileDialogs;
            fileDialogCaption = dialog->windowTitle();
            if (m_fileToChoose.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(m_fileToChoose);
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
            }
        } else if (auto *other = qobject_cast<QDialog *>(modal)) {
            other->reject();
        }
    }

    QString m_fileToChoose;
    QTimer m_timer;
};

#endif // APPTESTSUPPORT_H

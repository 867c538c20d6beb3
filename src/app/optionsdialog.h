#ifndef OPTIONSDIALOG_H
#define OPTIONSDIALOG_H

#include <QColor>
#include <QDialog>

namespace Ui {
class OptionsDialog;
}

// Moves the editor's eleven display options between the settings store and its controls.
// It applies nothing to the editor: the main window does that when it hears accepted().
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    // Reloads the controls from the store, so unconfirmed choices are dropped, then shows
    // the dialog without modality.
    void show();

public slots:
    void accept() override;

private slots:
    void on_pbHighlightingColor_clicked();
    void on_pbAddressAreaColor_clicked();
    void on_pbSelectionColor_clicked();
    void on_pbWidgetFont_clicked();

private:
    void readSettings();
    void writeSettings();
    void setColor(QWidget *widget, QColor color);
    void pickColor(QWidget *swatch);

    Ui::OptionsDialog *ui;
};

#endif // OPTIONSDIALOG_H

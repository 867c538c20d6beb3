/*
 * Moves the editor's display options between QSettings and the dialog's controls, driven by the
 * editorSettings() table, where each entry gives a control's object name, a store key and a type
 * that picks how the value is read and written. The constructor sets the spin box ranges, then
 * reads and writes once. show() reloads the controls, and accept() stores them and emits
 * accepted(). Colour swatches keep their colour in the Window palette role: setColor puts it there
 * and writeSettings reads it back.
 */
#include "optionsdialog.h"
#include "ui_optionsdialog.h"

#include "app/settingsvalues.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QSettings>
#include <QSpinBox>

OptionsDialog::OptionsDialog(QWidget *parent) : QDialog(parent), ui(new Ui::OptionsDialog)
{
    ui->setupUi(this);
    // Ranges are set before readSettings so that out-of-range stored values get clamped. Say a
    // setting runs from 1 to 64 and the store holds 100: the box shows 64, and the writeSettings
    // call below stores 64.
    for (const EditorSetting &setting : editorSettings()) {
        if (setting.type == EditorSetting::Int)
            findChild<QSpinBox *>(QLatin1String(setting.control))
                ->setRange(setting.min, setting.max);
    }
    // Seed the store: from now on every editor key exists, and values the spin boxes had
    // to clamp are stored corrected.
    readSettings();
    writeSettings();
}

OptionsDialog::~OptionsDialog()
{
    delete ui;
}

void OptionsDialog::show()
{
    readSettings();
    QDialog::show();
}

void OptionsDialog::accept()
{
    writeSettings();
    // The values are stored first, so whatever reacts to accepted() reads the new ones from the
    // store.
    emit accepted();
    hide();
}

void OptionsDialog::readSettings()
{
    QSettings settings;
    for (const EditorSetting &setting : editorSettings()) {
        const QVariant value = readEditorSetting(settings, setting, palette());
        // Controls are found by the object names in the table, and the casts below rely on each
        // control's widget type matching its setting's type.
        QWidget *control = findChild<QWidget *>(QLatin1String(setting.control));
        switch (setting.type) {
        case EditorSetting::Bool:
            static_cast<QCheckBox *>(control)->setChecked(value.toBool());
            break;
        case EditorSetting::Color:
            setColor(control, value.value<QColor>());
            break;
        case EditorSetting::Font:
            control->setFont(value.value<QFont>());
            break;
        case EditorSetting::Int:
            static_cast<QSpinBox *>(control)->setValue(value.toInt());
            break;
        }
    }
}

void OptionsDialog::writeSettings()
{
    QSettings settings;
    for (const EditorSetting &setting : editorSettings()) {
        const QWidget *control = findChild<QWidget *>(QLatin1String(setting.control));
        QVariant value;
        switch (setting.type) {
        case EditorSetting::Bool:
            value = static_cast<const QCheckBox *>(control)->isChecked();
            break;
        case EditorSetting::Color:
            // The swatches hold the chosen colours in their background role.
            value = control->palette().color(QPalette::Window);
            break;
        case EditorSetting::Font:
            value = control->font();
            break;
        case EditorSetting::Int:
            value = static_cast<const QSpinBox *>(control)->value();
            break;
        }
        // An unchanged store is left alone: every start seeds it, and rewriting the file
        // each time costs a visible part of the start.
        const QString key = QLatin1String(setting.key);
        // QSettings values compare as QVariant, so a colour or font equal to the stored one counts
        // as unchanged.
        if (!settings.contains(key) || settings.value(key) != value)
            settings.setValue(key, value);
    }
    // Pushes the pending writes to permanent storage now rather than at some later point.
    settings.sync();
}

void OptionsDialog::setColor(QWidget *widget, QColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // Without autoFillBackground the label would not paint its Window colour, and the swatch would
    // look unchanged.
    widget->setAutoFillBackground(true);
}

void OptionsDialog::pickColor(QWidget *swatch)
{
    const QColor color = QColorDialog::getColor(swatch->palette().color(QPalette::Window), this);
    // A cancelled colour dialog returns an invalid colour, and the swatch keeps its old one.
    if (color.isValid())
        setColor(swatch, color);
}

void OptionsDialog::on_pbHighlightingColor_clicked()
{
    pickColor(ui->lbHighlightingColor);
}

void OptionsDialog::on_pbAddressAreaColor_clicked()
{
    pickColor(ui->lbAddressAreaColor);
}

void OptionsDialog::on_pbSelectionColor_clicked()
{
    pickColor(ui->lbSelectionColor);
}

void OptionsDialog::on_pbWidgetFont_clicked()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, ui->leWidgetFont->font(), this);
    // A cancelled font dialog leaves ok false, and the line edit keeps its font.
    if (ok)
        ui->leWidgetFont->setFont(font);
}

#include "optionsdialog.h"
#include "ui_optionsdialog.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QSettings>

namespace {

constexpr QRgb defaultHighlightingColor = 0xffffff99;
constexpr int defaultFontPointSize = 10;
constexpr int defaultAddressAreaWidth = 4;
constexpr int defaultBytesPerLine = 16;

QFont defaultWidgetFont()
{
    return QFont(QStringLiteral("Monospace"), defaultFontPointSize);
}

// A hand-edited or damaged store may hold anything under a key; a value that is no colour
// must not reach the editor as an invalid (black) one.
QColor readColor(const QSettings &settings, const QString &key, const QColor &fallback)
{
    QVariant value = settings.value(key, fallback);
    if (!value.convert(QMetaType::QColor))
        return fallback;
    const QColor color = value.value<QColor>();
    return color.isValid() ? color : fallback;
}

QFont readFont(const QSettings &settings, const QString &key, const QFont &fallback)
{
    const QVariant value = settings.value(key, fallback);
    QFont font;
    if (value.userType() == QMetaType::QFont)
        font = value.value<QFont>();
    else if (value.userType() != QMetaType::QString || !font.fromString(value.toString()))
        return fallback;
    return font.family().isEmpty() ? fallback : font;
}

} // namespace

OptionsDialog::OptionsDialog(QWidget *parent) : QDialog(parent), ui(new Ui::OptionsDialog)
{
    ui->setupUi(this);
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
    emit accepted();
    hide();
}

void OptionsDialog::readSettings()
{
    QSettings settings;

    ui->cbAddressArea->setChecked(settings.value("AddressArea", true).toBool());
    ui->cbAsciiArea->setChecked(settings.value("AsciiArea", true).toBool());
    ui->cbHighlighting->setChecked(settings.value("Highlighting", true).toBool());
    ui->cbOverwriteMode->setChecked(settings.value("OverwriteMode", true).toBool());
    ui->cbReadOnly->setChecked(settings.value("ReadOnly").toBool());

    setColor(ui->lbHighlightingColor,
             readColor(settings, "HighlightingColor", QColor(defaultHighlightingColor)));
    setColor(ui->lbAddressAreaColor,
             readColor(settings, "AddressAreaColor", palette().alternateBase().color()));
    setColor(ui->lbSelectionColor,
             readColor(settings, "SelectionColor", palette().highlight().color()));
    ui->leWidgetFont->setFont(readFont(settings, "WidgetFont", defaultWidgetFont()));

    // The spin boxes clamp to their ranges; text that is no number reads as 0.
    ui->sbAddressAreaWidth->setValue(
        settings.value("AddressAreaWidth", defaultAddressAreaWidth).toInt());
    ui->sbBytesPerLine->setValue(settings.value("BytesPerLine", defaultBytesPerLine).toInt());
}

void OptionsDialog::writeSettings()
{
    QSettings settings;

    settings.setValue("AddressArea", ui->cbAddressArea->isChecked());
    settings.setValue("AsciiArea", ui->cbAsciiArea->isChecked());
    settings.setValue("Highlighting", ui->cbHighlighting->isChecked());
    settings.setValue("OverwriteMode", ui->cbOverwriteMode->isChecked());
    settings.setValue("ReadOnly", ui->cbReadOnly->isChecked());

    // The swatches hold the chosen colours in their background role.
    settings.setValue("HighlightingColor",
                      ui->lbHighlightingColor->palette().color(QPalette::Window));
    settings.setValue("AddressAreaColor",
                      ui->lbAddressAreaColor->palette().color(QPalette::Window));
    settings.setValue("SelectionColor", ui->lbSelectionColor->palette().color(QPalette::Window));
    settings.setValue("WidgetFont", ui->leWidgetFont->font());

    settings.setValue("AddressAreaWidth", ui->sbAddressAreaWidth->value());
    settings.setValue("BytesPerLine", ui->sbBytesPerLine->value());

    settings.sync();
}

void OptionsDialog::setColor(QWidget *widget, QColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void OptionsDialog::pickColor(QWidget *swatch)
{
    const QColor color = QColorDialog::getColor(swatch->palette().color(QPalette::Window), this);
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
    if (ok)
        ui->leWidgetFont->setFont(font);
}

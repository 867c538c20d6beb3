#ifndef DEFERREDICONSTYLE_H
#define DEFERREDICONSTYLE_H

#include <QProxyStyle>

// The application's style with one change: the standard icons that every start asks for
// (the dialogs' OK and Cancel buttons, the menu and tool bars' overflow arrows) are looked up
// when first drawn or measured, not when the buttons are made. The lookup searches the
// desktop's icon theme and decodes each picture in several sizes, a large part of the start,
// while all the dialogs are built before the window shows and most are never opened.
class DeferredIconStyle : public QProxyStyle
{
public:
    // Wraps base and takes it over (null: the platform's default style).
    explicit DeferredIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    // Whether which is looked up late; the others are answered by the wrapped style at once.
    static bool isDeferred(StandardPixmap which);
};

#endif // DEFERREDICONSTYLE_H

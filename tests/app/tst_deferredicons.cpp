// The application style's late standard icons: the same pictures as the wrapped style's, looked
// up on first use and once for all copies.
#include "testsupport.h"

#include "app/deferrediconstyle.h"

#include <QIcon>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

namespace {

// Counts the icons the wrapped style is asked for.
class CountingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        ++calls;
        return QProxyStyle::standardIcon(which, option, widget);
    }
    mutable int calls = 0;
};

} // namespace

class TestDeferredIcons : public QObject
{
    Q_OBJECT

private slots:
    void drawsWhatTheWrappedStyleDraws_data();
    void drawsWhatTheWrappedStyleDraws();
    void looksUpOnFirstUseOnly();
    void iconOutlivesItsStyle();
};

void TestDeferredIcons::drawsWhatTheWrappedStyleDraws_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("OK") << int(QStyle::SP_DialogOkButton) << false;
    QTest::newRow("Cancel") << int(QStyle::SP_DialogCancelButton) << false;
    QTest::newRow("No") << int(QStyle::SP_DialogNoButton) << false;
    QTest::newRow("tool bar overflow") << int(QStyle::SP_ToolBarHorizontalExtensionButton) << false;
    QTest::newRow("tool bar overflow, right to left")
        << int(QStyle::SP_ToolBarHorizontalExtensionButton) << true;
    QTest::newRow("vertical overflow") << int(QStyle::SP_ToolBarVerticalExtensionButton) << false;
    QTest::newRow("not deferred: warning") << int(QStyle::SP_MessageBoxWarning) << false;
}

void TestDeferredIcons::drawsWhatTheWrappedStyleDraws()
{
    QFETCH(int, which);
    QFETCH(bool, rightToLeft);
    const auto sp = QStyle::StandardPixmap(which);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("fusion")));
    DeferredIconStyle deferred(QStyleFactory::create(QStringLiteral("fusion")));
    QStyleOption option;
    option.direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;

    const QIcon expected = plain->standardIcon(sp, &option);
    const QIcon icon = deferred.standardIcon(sp, &option);
    QVERIFY(!expected.isNull());
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), expected.availableSizes());
    for (int size : {16, 32}) {
        QCOMPARE(icon.actualSize(QSize(size, size)), expected.actualSize(QSize(size, size)));
        QCOMPARE(icon.pixmap(size).toImage(), expected.pixmap(size).toImage());
        QCOMPARE(icon.pixmap(size, QIcon::Disabled).toImage(),
                 expected.pixmap(size, QIcon::Disabled).toImage());
    }
}

void TestDeferredIcons::looksUpOnFirstUseOnly()
{
    auto *counting = new CountingStyle(QStyleFactory::create(QStringLiteral("fusion")));
    DeferredIconStyle deferred(counting);

    const QIcon ok = deferred.standardIcon(QStyle::SP_DialogOkButton);
    QVERIFY(!ok.isNull());
    QCOMPARE(counting->calls, 0);
    const QIcon copy = ok;
    QVERIFY(!ok.pixmap(16).isNull());
    QVERIFY(!copy.pixmap(32).isNull());
    QCOMPARE(counting->calls, 1);

    deferred.standardIcon(QStyle::SP_MessageBoxWarning);
    QCOMPARE(counting->calls, 2);
}

void TestDeferredIcons::iconOutlivesItsStyle()
{
    // Replacing the application's style deletes the old one; icons it handed out but never
    // drew must not reach for it.
    auto *deferred = new DeferredIconStyle(QStyleFactory::create(QStringLiteral("fusion")));
    const QIcon cancel = deferred->standardIcon(QStyle::SP_DialogCancelButton);
    delete deferred;
    QVERIFY(cancel.pixmap(16).isNull());
    QVERIFY(cancel.isNull());
}

CHIPQUILL_TEST_MAIN(TestDeferredIcons)
#include "tst_deferredicons.moc"

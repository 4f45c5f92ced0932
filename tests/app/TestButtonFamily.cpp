#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <functional>
#include <memory>

#include "app/WKLeftTipButton.h"
#include "platform/Cursor.h"
#include "platform/InterfaceLoader.h"
#include "platform/NotificationCenter.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Records every notification of the family's names, in order, as "name:objectName".
class Recorder
{
public:
    Recorder()
    {
        for (const char *name :
            { "WKLeftTipButtonMouseEntered", "WKLeftTipButtonMouseExited", "WKLeftButtonMouseDown",
                "JXLeftButtonMouseEntered", "JXLeftButtonMouseExited", "JXLeftButtonMouseDown",
                "PBypeButtonMouseEntered", "PBypeButtonMouseExited", "PBypeButtonMouseDown" }) {
            platform::NotificationCenter::defaultCenter().addObserver(
                this, QLatin1String(name), [this](const platform::Notification &n) {
                    posts.append(n.name + QLatin1Char(':')
                        + (n.object ? n.object->objectName() : QStringLiteral("-")));
                });
        }
    }
    ~Recorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    QStringList posts;
};

using Maker = std::function<NotifyingButton *()>;

} // namespace

Q_DECLARE_METATYPE(Maker)

class TestButtonFamily : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachClassPostsItsNames_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("exited");
        QTest::addColumn<QString>("pressed");
        QTest::newRow("WKLeftTipButton")
            << Maker([] { return new WKLeftTipButton; }) << "WKLeftTipButtonMouseEntered"
            << "WKLeftTipButtonMouseExited"
            << "WKLeftButtonMouseDown";
        QTest::newRow("JXLeftButton")
            << Maker([] { return new JXLeftButton; }) << "JXLeftButtonMouseEntered"
            << "JXLeftButtonMouseExited"
            << "JXLeftButtonMouseDown";
        QTest::newRow("JXTypeButton")
            << Maker([] { return new JXTypeButton; }) << "PBypeButtonMouseEntered"
            << "PBypeButtonMouseExited"
            << "PBypeButtonMouseDown";
    }

    // One press is one post with the button as its object, whatever the interface file connected;
    // the release, other mouse buttons and the keyboard post nothing and send nothing.
    void eachClassPostsItsNames()
    {
        QFETCH(Maker, make);
        QFETCH(QString, entered);
        QFETCH(QString, exited);
        QFETCH(QString, pressed);

        std::unique_ptr<NotifyingButton> button(make());
        button->setObjectName(QStringLiteral("pressMe"));
        button->resize(80, 30);
        button->show();
        int clicks = 0;
        connect(button.get(), &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
        Recorder recorder;

        QTest::mousePress(button.get(), Qt::LeftButton);
        QCOMPARE(recorder.posts, QStringList { pressed + QStringLiteral(":pressMe") });
        QVERIFY(!button->isDown());
        QTest::mouseRelease(button.get(), Qt::LeftButton);
        QTest::mouseClick(button.get(), Qt::RightButton);
        QTest::keyClick(button.get(), Qt::Key_Space);
        QCOMPARE(recorder.posts.size(), 1);
        QCOMPARE(clicks, 0);
        QVERIFY(!button->isChecked());

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button.get(), &enter);
        QCOMPARE(platform::currentCursor(), platform::CursorKind::PointingHand);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button.get(), &leave);
        QCOMPARE(platform::currentCursor(), platform::CursorKind::Arrow);
        QCOMPARE(recorder.posts.mid(1),
            QStringList(
                { entered + QStringLiteral(":pressMe"), exited + QStringLiteral(":pressMe") }));
    }

    // An observer of one class hears every button of it and picks its own by the object.
    void observerRunsOnlyTheBranchOfItsOwnButton()
    {
        WKLeftTipButton mine;
        WKLeftTipButton other;
        JXLeftButton otherClass;
        QStringList branches;
        const int token = platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("WKLeftButtonMouseDown"), [&](const platform::Notification &n) {
                branches.append(
                    n.object == &mine ? QStringLiteral("mine") : QStringLiteral("none"));
            });
        QTest::mousePress(&other, Qt::LeftButton);
        QTest::mousePress(&otherClass, Qt::LeftButton);
        QTest::mousePress(&mine, Qt::LeftButton);
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        QCOMPARE(branches, QStringList({ QStringLiteral("none"), QStringLiteral("mine") }));
    }

    // The interface file gives a button its first image by name; a missing image shows the title.
    void imageNamedInTheInterfaceFileIsShown()
    {
        WKLeftTipButton button;
        button.setText(QStringLiteral("Connect"));
        button.setProperty("imageName", QStringLiteral("connectnombtn.png"));
        QCOMPARE(button.imageName(), QStringLiteral("connectnombtn.png"));
        QVERIFY(!button.image().isNull());
        QCOMPARE(button.sizeHint(), button.image().size());
        button.setImageNamed(QStringLiteral("no-such-image.png"));
        QVERIFY(button.image().isNull());
        QCOMPARE(button.sizeHint(), QPushButton(QStringLiteral("Connect")).sizeHint());
    }
};

DOVREL_TEST_MAIN(TestButtonFamily)
#include "TestButtonFamily.moc"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/OpenFilesChannel.h"
#include "platform/PathCodec.h"
#include "tests/support/ForeignSocket.h"
#include "tests/support/TestEnvironment.h"

namespace {

const QString kIdentifier = QStringLiteral("com.Quarnix.Channel");

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(platform::encodePath(path).constData(), &info) == 0 ? info.st_mode & 07777
                                                                       : mode_t(-1);
}

void setMode(const QString &path, mode_t mode)
{
    QVERIFY(::chmod(platform::encodePath(path).constData(), mode) == 0);
}

// Hands the paths over from another thread, as a second start would, while this thread runs the
// listener's events; the hand-over's answer.
bool handOverWhileListening(const QString &channel, const QStringList &paths)
{
    std::atomic<int> handedOver { -1 };
    std::thread second(
        [&] { handedOver = platform::handOpenFilesToRunningInstance(channel, paths) ? 1 : 0; });
    const bool answered = QTest::qWaitFor([&] { return handedOver.load() >= 0; }, 20000);
    second.join();
    return answered && handedOver.load() == 1;
}

} // namespace

// The channel through which a second start reaches the running copy lies in a folder only its
// user can reach: a private runtime folder, else a folder of the user's own in the temporary
// folder, passing over names that others hold.
class TestOpenFilesChannel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_temporary;
    QByteArray m_previousRuntime;
    QByteArray m_previousTemporary;

    QString temporaryFolderName(int n) const
    {
        const QString base
            = QStringLiteral("%1/%2-%3").arg(m_temporary->path(), kIdentifier).arg(getuid());
        return n == 0 ? base : base + QStringLiteral(".%1").arg(n);
    }

private Q_SLOTS:
    void init()
    {
        m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_previousTemporary = qgetenv("TMPDIR");
        m_runtime = std::make_unique<QTemporaryDir>();
        // The temporary folder as /tmp is: anyone may write, only the owner of an entry remove it.
        m_temporary = std::make_unique<QTemporaryDir>();
        setMode(m_temporary->path(), 01777);
        qputenv("XDG_RUNTIME_DIR", platform::encodePath(m_runtime->path()));
        qputenv("TMPDIR", platform::encodePath(m_temporary->path()));
    }

    void cleanup()
    {
        qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
        qputenv("TMPDIR", m_previousTemporary);
        m_runtime.reset();
        m_temporary.reset();
    }

    void privateRuntimeFolderHoldsTheChannel()
    {
        QCOMPARE(modeOf(m_runtime->path()), mode_t(0700));
        QCOMPARE(platform::openFilesChannelName(kIdentifier),
            m_runtime->path() + QLatin1Char('/') + kIdentifier + QStringLiteral(".openfiles"));
    }

    // A runtime folder that is not this user's private one is passed over for a folder of the
    // user's own in the temporary folder, made with mode 0700 whatever the umask.
    void runtimeFolderThatIsNotPrivateIsPassedOver_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("not set") << QString();
        QTest::newRow("open to others") << "open";
        QTest::newRow("a link to a private folder") << "link";
        QTest::newRow("missing") << "missing";
        QTest::newRow("relative") << "relative";
    }

    void runtimeFolderThatIsNotPrivateIsPassedOver()
    {
        QFETCH(QString, runtime);
        const QString folder = m_runtime->path() + QStringLiteral("/runtime");
        if (runtime.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else if (runtime == QLatin1String("open")) {
            QVERIFY(QDir().mkdir(folder));
            setMode(folder, 0755);
        } else if (runtime == QLatin1String("link")) {
            QVERIFY(QFile::link(m_runtime->path(), folder));
        } else if (runtime == QLatin1String("relative")) {
            qputenv("XDG_RUNTIME_DIR", "runtime");
        }
        if (!runtime.isEmpty() && runtime != QLatin1String("relative"))
            qputenv("XDG_RUNTIME_DIR", platform::encodePath(folder));

        const mode_t previousMask = ::umask(0);
        const QString channel = platform::openFilesChannelName(kIdentifier);
        ::umask(previousMask);
        QCOMPARE(channel,
            temporaryFolderName(0) + QLatin1Char('/') + kIdentifier + QStringLiteral(".openfiles"));
        QCOMPARE(modeOf(temporaryFolderName(0)), mode_t(0700));
        // The second start finds the same folder.
        QCOMPARE(platform::openFilesChannelName(kIdentifier), channel);
    }

    // A name in the temporary folder that is no private folder of this user's is passed over for
    // the next; both starts walk the names alike, so they meet at the same one.
    void namesThatOthersHoldArePassedOver_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("another user's folder") << "foreign";
        QTest::newRow("this user's folder, open to others") << "open";
        QTest::newRow("a link to a private folder") << "link";
        QTest::newRow("a file") << "file";
    }

    void namesThatOthersHoldArePassedOver()
    {
        QFETCH(QString, planted);
        qunsetenv("XDG_RUNTIME_DIR");
        const QString first = temporaryFolderName(0);
        std::unique_ptr<testsupport::ForeignSocket> foreign;
        if (planted == QLatin1String("foreign")) {
            if (geteuid() != 0)
                QSKIP("only root can make a folder of another user's");
            // A folder of another user's, holding a socket that answers nothing.
            foreign = std::make_unique<testsupport::ForeignSocket>(QStringList { first },
                QStringList {
                    first + QLatin1Char('/') + kIdentifier + QStringLiteral(".openfiles") });
            QVERIFY(foreign->started());
        } else if (planted == QLatin1String("open")) {
            QVERIFY(QDir().mkdir(first));
            setMode(first, 0777);
        } else if (planted == QLatin1String("link")) {
            QVERIFY(QFile::link(m_runtime->path(), first));
        } else {
            QFile file(first);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString channel = platform::openFilesChannelName(kIdentifier);
        QCOMPARE(channel,
            temporaryFolderName(1) + QLatin1Char('/') + kIdentifier + QStringLiteral(".openfiles"));
        QCOMPARE(modeOf(temporaryFolderName(1)), mode_t(0700));
        platform::OpenFilesListener listener(channel);
        QVERIFY(listener.isListening());
        QVERIFY(handOverWhileListening(platform::openFilesChannelName(kIdentifier), {}));
    }

    // In a temporary folder where others could replace the channel's folder, there is no channel:
    // the program runs on its own, and the log says why.
    void temporaryFolderOthersCanRearrangeGivesNoChannel()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        setMode(m_temporary->path(), 0777);
        platform::LogCapture capture;
        QCOMPARE(platform::openFilesChannelName(kIdentifier), QString());
        QCOMPARE(capture.lines().size(), 1);
        QVERIFY(!QFileInfo::exists(temporaryFolderName(0)));
        platform::OpenFilesListener listener({});
        QVERIFY(!listener.isListening());
        QVERIFY(!platform::handOpenFilesToRunningInstance({}, {}));
    }

    // A socket left by a copy that ended is replaced; one that a live copy listens on is kept.
    void leftOverSocketIsReplacedAndALiveOneKept()
    {
        const QString channel = platform::openFilesChannelName(kIdentifier);
        QVERIFY(testsupport::makeSocket(channel));
        platform::OpenFilesListener running(channel);
        QVERIFY(running.isListening());
        platform::OpenFilesListener second(channel);
        QVERIFY(!second.isListening());
        QVERIFY(handOverWhileListening(channel, { QStringLiteral("/a") }));
    }

    // The socket goes with the listener, and when the application's event loop ends (the program
    // ends without running destructors).
    void socketIsRemovedAtTheEnd()
    {
        const QString channel = platform::openFilesChannelName(kIdentifier);
        {
            platform::OpenFilesListener listener(channel);
            QVERIFY(listener.isListening() && QFileInfo::exists(channel));
        }
        QVERIFY(!QFileInfo::exists(channel));

        platform::OpenFilesListener listener(channel);
        QVERIFY(listener.isListening());
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        QVERIFY(!QFileInfo::exists(channel));
    }
};

DOVREL_TEST_MAIN(TestOpenFilesChannel)
#include "TestOpenFilesChannel.moc"

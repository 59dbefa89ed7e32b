// The main window's status bar shows a recording problem while there is
// one, and goes again once recording has taken up.
#include <QFile>
#include <QStatusBar>

#include "record/recorder.h"
#include "shell_fixture.h"
#include "tests/record/record_fixture.h"

class TestMdiFrmRecording : public QObject {
    Q_OBJECT
private slots:
    void statusBarWhileRecordingFails()
    {
        Shell s;
        QVERIFY(s.open(9));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("recordings"));
        QVERIFY(BlockFolder(folder));
        BenchEvents hub;
        Recorder recorder({folder, QStringLiteral("b"), {}});
        recorder.attach(&hub);
        connect(&recorder, &Recorder::problemChanged, s.window.get(), &MDIFrm::showRecordingProblem);
        auto bar = [&] { return s.window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly); };
        QVERIFY(!bar() || !bar()->isVisible());

        hub.reportReading({SingleSupplyName(), BenchNowMs(), 1, 1, true});
        QTRY_VERIFY_WITH_TIMEOUT(bar() && bar()->isVisible(), 3000);
        QVERIFY2(bar()->currentMessage().contains(folder), qPrintable(bar()->currentMessage()));
        QVERIFY(QFile::remove(folder));
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->isVisible(), 12000);
        QVERIFY(bar()->currentMessage().isEmpty());
    }
};

QTEST_MAIN(TestMdiFrmRecording)
#include "test_mdifrm_recording.moc"

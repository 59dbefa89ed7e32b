// The main window's status bar shows a recording problem while there is
// one, and goes again once recording has taken up.
#include <QFile>
#include <QStatusBar>

#include "shell_fixture.h"
#include "tests/record/record_fixture.h"

class TestMdiFrmRecording : public QObject {
    Q_OBJECT
private slots:
    void statusBarWhileRecordingFails()
    {
        Shell s;
        QVERIFY(s.open(9));
        BlockedRecording b;
        QVERIFY(b.blocked);
        connect(&b.recorder, &Recorder::problemChanged, s.window.get(), &MDIFrm::showRecordingProblem);
        auto bar = [&] { return s.window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly); };
        QVERIFY(!bar() || !bar()->isVisible());

        b.hub.reportReading({SingleSupplyName(), BenchNowMs(), 1, 1, true});
        QTRY_VERIFY_WITH_TIMEOUT(bar() && bar()->isVisible(), 5000);
        QVERIFY2(bar()->currentMessage().contains(b.folder), qPrintable(bar()->currentMessage()));
        QVERIFY(b.unblock());
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->isVisible(), 12000);
        QVERIFY(bar()->currentMessage().isEmpty());
    }
};

QTEST_MAIN(TestMdiFrmRecording)
#include "test_mdifrm_recording.moc"

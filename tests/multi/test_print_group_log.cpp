// The group printout: one chart page per picked supply, from the roster's
// own samples and scales, rendered to PDF and read back with pdftotext;
// and the console's action 17 through the selection dialog.
#include <QPushButton>
#include <QTemporaryDir>

#include "paint/print_page.h"
#include "multi/outputfrm.h"
#include "multi/print_group_log.h"
#include "multi_fixture.h"
#include "tests/common/pdf_text.h"

namespace {

const QDateTime Now(QDate(2026, 1, 2), QTime(13, 14, 15));

// "ID: nn  (location)"; the text reader may close up the two blanks.
QRegularExpression idLine(int slot)
{
    return QRegularExpression(QStringLiteral("ID: %1 +\\(Rack %2\\)").arg(slot, 2, 10, QLatin1Char('0')).arg(slot));
}

QString stamp(const QDateTime& when)
{
    return QLocale::system().toString(when.date(), QLocale::ShortFormat) + when.time().toString(QStringLiteral(" hh:mm:ss"));
}

// A roster whose slot i reads i volts and 0.1 x i amperes for `count` samples.
std::array<SupplySlot, MaxSupplies> roster(int count)
{
    std::array<SupplySlot, MaxSupplies> r{};
    for (int i = 0; i < MaxSupplies; ++i) {
        SupplySlot& s = r[std::size_t(i)];
        s.ID = SlotId(i);
        s.Location = QStringLiteral("Rack %1").arg(i);
        s.Description = QStringLiteral("unit %1").arg(i);
        for (int k = 0; k < count; ++k)
            s.Samples[k] = {float(i), 0.1f * float(i)};
        if (count < LogCapacity)
            s.Samples.markEnd(count);
        s.MaxV = 40;
        s.MaxC = 4;
        s.MaxW = 160;
        s.MaxT = 600;
        s.MinT = 0;
    }
    return r;
}

} // namespace

class TestPrintGroupLog : public QObject {
    Q_OBJECT
private slots:
    void pagesFollowTheSlots();
    void onePagePerPickedSupply();
    void printActionThroughTheDialog();
};

void TestPrintGroupLog::pagesFollowTheSlots()
{
    auto r = roster(10);
    r[7].MinV = 10;
    r[7].MaxT = 660;
    r[7].MinT = 60;
    SlotSelection picked{};
    picked[7] = picked[3] = true;
    const GroupPrintContent c = GroupPrintOf(r.data(), picked, 6, Now);
    QCOMPARE(c.supplies.size(), std::size_t(2));
    QCOMPARE(c.supplies[0].slot, 3);
    QCOMPARE(c.supplies[1].slot, 7);
    QCOMPARE(c.supplies[1].samples.dataCount(), 10);

    const LogPrintPage p = GroupLogPrintPage(c.supplies[1], 6, Now, 287, 200);
    QCOMPARE(p.frame, QRectF(20, 40, 232, 115));
    QCOMPARE(p.locationLine, QStringLiteral("ID: 07  (Rack 7)"));
    QCOMPARE(p.samplingLine, QStringLiteral("Sampling Time: 6S"));
    QCOMPARE(p.description, QStringLiteral("unit 7"));
    QCOMPARE(p.interval, 6.0f);
    QCOMPARE(p.log, &c.supplies[1].samples);
    const std::vector<PrintLabel> labels = LogPrintLabels(p, 287);
    QCOMPARE(labels[0].text, QStringLiteral("10.0V"));
    QCOMPARE(labels[10].text, QStringLiteral("40.0V"));
    QCOMPARE(labels[21].text, QStringLiteral("4.00A"));
    // Power in whole watts.
    QCOMPARE(labels[23].text, QStringLiteral("16W"));
    QCOMPARE(labels[33].text, QStringLiteral("60S"));
    QCOMPARE(labels[43].text, QStringLiteral("660S"));
    // Nothing picked: no printout.
    QVERIFY(!GroupLogPrintJob(GroupPrintOf(r.data(), SlotSelection{}, 6, Now)).render);
}

void TestPrintGroupLog::onePagePerPickedSupply()
{
    const auto r = roster(LogCapacity);
    SlotSelection picked{};
    picked[0] = picked[5] = picked[31] = true;
    const PrintJob job = GroupLogPrintJob(GroupPrintOf(r.data(), picked, 6, Now));
    QCOMPARE(job.title, QStringLiteral("Print Data Log"));
    QCOMPARE(job.proposedPdf, QStringLiteral("Now-Group-20260102-131415.pdf"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("group.pdf"));
    QString reason;
    QVERIFY2(RenderPdf(job, pdf, &reason), qPrintable(reason));
    QCOMPARE(PdfPages(pdf), 3);
    const int ids[3] = {0, 5, 31};
    const char* descriptions[3] = {"unit 0", "unit 5", "unit 31"};
    for (int page = 1; page <= 3; ++page) {
        const QString text = PdfPageText(pdf, page);
        QVERIFY2(text.contains(idLine(ids[page - 1])), qPrintable(text));
        QVERIFY(text.contains(QLatin1String(descriptions[page - 1])));
        for (const char* expected : {"Log Description:", "Sampling Time: 6S", "Voltage", "Current", "Watt", "0.0V",
                                     "40.0V", "0.00A", "4.00A", "0W", "160W", "0S", "600S"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        QVERIFY(text.contains(QStringLiteral("Now Time: ") + stamp(Now)));
    }
}

void TestPrintGroupLog::printActionThroughTheDialog()
{
    QList<PrintJob> jobs;
    SetPrintPreviewHook([&jobs](QWidget*, const PrintJob& job) { jobs.append(job); });
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    QVERIFY(f.pass());
    MultiFrm* c = f.console;
    c->printLogClicked();
    OutPutFrm* d = c->groupDialog();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("Print Data Log"));
    QCOMPARE(d->findChild<QPushButton*>(QStringLiteral("CmdOK"))->text(), QStringLiteral("Print"));
    QVERIFY(!c->session().pollingOn());
    d->FGrid_Click(0, 3);
    d->FGrid_Click(2, 3);
    d->findChild<QPushButton*>(QStringLiteral("CmdOK"))->click();
    QTRY_COMPARE(jobs.size(), 1);
    // Polling comes back while the preview is up.
    QTRY_VERIFY(c->session().pollingOn());
    SetPrintPreviewHook({});

    const QString pdf = f.dir.filePath(QStringLiteral("picked.pdf"));
    QVERIFY(RenderPdf(jobs[0], pdf));
    QCOMPARE(PdfPages(pdf), 2);
    QVERIFY(PdfPageText(pdf, 1).contains(idLine(0)));
    QVERIFY(PdfPageText(pdf, 2).contains(idLine(2)));
}

QTEST_MAIN(TestPrintGroupLog)
#include "test_print_group_log.moc"

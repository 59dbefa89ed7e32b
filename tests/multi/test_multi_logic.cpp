// The multi-supply console's widget-free rules: roster rows and slots,
// addresses, the poll schedule, samples and panel texts, setpoint rules,
// the connect grid's toggles and the thumbnail arrangement and curves.
#include <QtTest>

#include <cmath>

#include "multi/connect_grid.h"
#include "multi/digit_panel.h"
#include "multi/digit_panel_strokes.h"
#include "multi/session/pass_mode.h"
#include "multi/session/poll_schedule.h"
#include "multi/session/scale_choice.h"
#include "multi/session/setpoint_entry.h"
#include "multi/session/supply_slot.h"
#include "multi/thumbnail_chart.h"
#include "multi/thumbnail_layout.h"
#include "store/record_set.h"

class TestMultiLogic : public QObject {
    Q_OBJECT
private slots:
    void slotIds_data();
    void slotIds();
    void rosterWalk();
    void ports_data();
    void ports();
    void usableAddress_data();
    void usableAddress();
    void gallRating_data();
    void gallRating();
    void getdSample_data();
    void getdSample();
    void panelText_data();
    void panelText();
    void panelStrokesAdvance();
    void panelDrawsTheMinus();
    void panelTextStaysOnThePanel_data();
    void panelTextStaysOnThePanel();
    void storedScalesBounded();
    void rosterViewSize_data();
    void rosterViewSize();
    void slotHealth();
    void rearm_data();
    void sharedAddresses_data();
    void sharedAddresses();
    void rearm();
    void samplePeriods();
    void passPlan();
    void setpointEnter_data();
    void setpointEnter();
    void setpointLeave_data();
    void setpointLeave();
    void typingColourAndToolTip();
    void connectGridFlags();
    void connectGridEdits();
    void arrangement();
    void curves();
    void scaleChoice_data();
    void scaleChoice();
    void scaleLabels();
};

void TestMultiLogic::slotIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("slot");
    QTest::newRow("first") << "00" << 0;
    QTest::newRow("last") << "31" << 31;
    QTest::newRow("beyond") << "32" << -1;
    QTest::newRow("one digit") << "7" << -1;
    QTest::newRow("three digits") << "007" << -1;
    QTest::newRow("blank") << " 7" << -1;
    QTest::newRow("sign") << "-1" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestMultiLogic::slotIds()
{
    QFETCH(QString, id);
    QFETCH(int, slot);
    QCOMPARE(SlotIndexForId(id).value_or(-1), slot);
    if (slot >= 0)
        QCOMPARE(SlotId(slot), id);
}

// The roster walk that loading, the connect set-up's "Close" and the connect
// grid share: rows in table order, unknown IDs skipped, the first row of an
// ID wins.
void TestMultiLogic::rosterWalk()
{
    const QStringList ids{"03", "xx", "00", "03", "32", "31", "", "00"};
    QList<Record> rows;
    for (int i = 0; i < ids.size(); ++i) {
        Record r;
        r.rowId = i;
        r.names = {"ID"};
        r.values = {ids[i]};
        rows.append(r);
    }
    QList<int> filled, rowIds;
    for (const RosterEntry& e : RosterEntries(rows)) {
        filled.append(e.slot);
        rowIds.append(int(e.row->rowId));
    }
    QCOMPARE(filled, (QList<int>{3, 0, 31}));
    QCOMPARE(rowIds, (QList<int>{0, 2, 5}));
}

void TestMultiLogic::ports_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port"); // -1: empty
    QTest::newRow("default") << "4001" << 4001;
    QTest::newRow("blanks around") << " 4001 " << 4001;
    QTest::newRow("beyond 15 bits") << "32768" << 32768;
    QTest::newRow("highest") << "65535" << 65535;
    QTest::newRow("beyond 16 bits") << "65536" << -1;
    QTest::newRow("zero") << "0" << -1;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("mixed") << "40a1" << -1;
    QTest::newRow("sign") << "-5" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestMultiLogic::ports()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    const std::optional<quint16> parsed = PortFromText(text);
    QCOMPARE(parsed ? int(*parsed) : -1, port);
    const ConnectGrid::CellEdit edit = ConnectGrid::EditCell(ConnectGrid::ColPort, text);
    QCOMPARE(edit.cellText, port < 0 ? QString() : QString::number(port));
    QCOMPARE(edit.fieldValue.isValid(), port >= 0);
    // A number out of range is refused, not stored as "no port".
    const bool outOfRange = text == QLatin1String("65536") || text == QLatin1String("0");
    QCOMPARE(edit.refused.isEmpty(), !outOfRange);
}

void TestMultiLogic::usableAddress_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("usable");
    QTest::newRow("good") << "192.168.1.20" << 4001 << true;
    QTest::newRow("empty address") << "" << 4001 << false;
    QTest::newRow("shortened") << "127.1" << 4001 << false;
    QTest::newRow("leading zero") << "10.0.0.01" << 4001 << false;
    QTest::newRow("host name") << "supply.local" << 4001 << false;
    QTest::newRow("no port") << "10.0.0.1" << 0 << false;
    QTest::newRow("high port") << "10.0.0.1" << 50000 << true;
}

void TestMultiLogic::usableAddress()
{
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(bool, usable);
    SupplySlot s;
    s.Remote_IP = ip;
    s.Remote_Port = quint16(port);
    QCOMPARE(HasUsableAddress(s), usable);
}

void TestMultiLogic::gallRating_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<float>("ratedV");
    QTest::addColumn<float>("ratedC");
    QTest::addColumn<int>("vul");
    const QString tail = QString(51, QLatin1Char('0')) + QStringLiteral("\rOK\r");
    QTest::newRow("range 0") << "00" + QStringLiteral("1600") + tail << 16.0f << 5.0f << 16;
    QTest::newRow("range 1") << "01" + QStringLiteral("2700") + tail << 27.0f << 3.0f << 27;
    QTest::newRow("range 2") << "02" + QStringLiteral("3600") + tail << 36.0f << 2.2f << 36;
    QTest::newRow("a letter") << "0X" + QStringLiteral("1000") + tail << 36.0f << 2.2f << 10;
    QTest::newRow("half to even down") << "001250" << 16.0f << 5.0f << 12;
    QTest::newRow("half to even up") << "001350" << 16.0f << 5.0f << 14;
    QTest::newRow("six characters, bad limit") << "00x2.5" << 16.0f << 5.0f << 0;
    QTest::newRow("five characters") << "0OK\r\r" << 0.0f << 0.0f << 0;
    QTest::newRow("nothing") << "" << 0.0f << 0.0f << 0;
}

void TestMultiLogic::gallRating()
{
    QFETCH(QString, reply);
    QFETCH(float, ratedV);
    QFETCH(float, ratedC);
    QFETCH(int, vul);
    const MultiRating r = RatingFromGall(reply);
    QCOMPARE(r.ratedV, ratedV);
    QCOMPARE(r.ratedC, ratedC);
    QCOMPARE(int(r.vulValue), vul);
}

void TestMultiLogic::getdSample_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<float>("volts");
    QTest::addColumn<float>("amps");
    QTest::newRow("reading") << "125003200\rOK\r" << 12.5f << 0.32f;
    QTest::newRow("twelve characters") << "125003200\rOK" << 12.5f << 0.32f;
    QTest::newRow("zero") << "000000000\rOK\r" << 0.0f << 0.0f;
    QTest::newRow("no OK") << "125003200\rKO\r" << -1.0f << -1.0f;
    QTest::newRow("short") << "1250\rOK\r" << -1.0f << -1.0f;
    QTest::newRow("not digits") << "12.503200\rOK\r" << -1.0f << -1.0f;
    QTest::newRow("empty") << "" << -1.0f << -1.0f;
}

void TestMultiLogic::getdSample()
{
    QFETCH(QString, reply);
    QFETCH(float, volts);
    QFETCH(float, amps);
    const MultiSample s = SampleFromGetd(reply);
    QCOMPARE(s.voltage, volts);
    QCOMPARE(s.current, amps);
}

void TestMultiLogic::panelText_data()
{
    QTest::addColumn<float>("volts");
    QTest::addColumn<float>("amps");
    QTest::addColumn<QString>("text");
    QTest::newRow("reading") << 5.2f << 0.25f << "03_ 5.20V_0.250A";
    QTest::newRow("two-digit volts") << 12.5f << 1.5f << "03_12.50V_1.500A";
    QTest::newRow("zero") << 0.0f << 0.0f << "03_ 0.00V_0.000A";
    QTest::newRow("no reading") << -1.0f << -1.0f << "03_    V_    A";
    QTest::newRow("end marker shown") << -2.0f << -2.0f << "03_-2.00V_-2.000A";
}

void TestMultiLogic::panelText()
{
    QFETCH(float, volts);
    QFETCH(float, amps);
    QFETCH(QString, text);
    QCOMPARE(DigitPanelText(QStringLiteral("03"), MultiSample{volts, amps}), text);
}

void TestMultiLogic::panelStrokesAdvance()
{
    // "1" at the start cursor 3: its stroke is the right side x = 8.
    QList<GlyphStroke> s = DigitPanelStrokes(QStringLiteral("1"));
    QCOMPARE(s.size(), 1);
    QCOMPARE(s[0].from, QPointF(8, 2));
    QCOMPARE(s[0].to, QPointF(8, 12));
    // "_" advances 7, a blank 9, a digit 9; the dot sits 2 left of the cursor.
    s = DigitPanelStrokes(QStringLiteral("_ 1."));
    QCOMPARE(s.size(), 2);
    QCOMPARE(s[0].from.x(), 3.0 + 7 + 9 + 5);
    QCOMPARE(s[1].kind, GlyphStroke::Dot);
    QCOMPARE(s[1].from, QPointF(3.0 + 7 + 9 + 9 - 2, 12));
    // "V" and "A" draw inside their cell and advance like a digit.
    for (const GlyphStroke& g : DigitPanelStrokes(QStringLiteral("VA"))) {
        QVERIFY(g.from.x() >= 3 && g.to.x() <= 3 + 9 + 5);
        QVERIFY(g.from.y() >= 2 && g.to.y() <= 12);
    }
    QCOMPARE(DigitPanelStrokes(QStringLiteral("V1")).last().from.x(), 3.0 + 9 + 5);
}

void TestMultiLogic::panelDrawsTheMinus()
{
    // The minus is a bar across the middle of its cell and advances 9.
    const QList<GlyphStroke> minus = DigitPanelStrokes(QStringLiteral("-1"));
    QCOMPARE(minus.size(), 2);
    QCOMPARE(minus[0].from, QPointF(3, 7));
    QCOMPARE(minus[0].to, QPointF(8, 7));
    QCOMPARE(minus[1].from.x(), 3.0 + 9 + 5);

    // What is drawn: the end marker's panel lights the sign's cell, so it
    // never looks like a reading of 2.00 V / 2.000 A.
    DigitPanel panel;
    panel.resize(int(kDigitPanelWidth * 2), int(kDigitPanelHeight * 2));
    auto lit = [&](const QString& text, double x, double y) {
        panel.setText(text);
        const QImage image = panel.grab().toImage();
        return qGray(image.pixel(int(x * 2), int(y * 2))) > 64;
    };
    // "13_" puts the voltage's sign at x = 28..33, the current's after
    // "-2.00V_" at 28 + 9 * 5 + 7 = 80..85; the text, 130 long, is narrowed
    // to end at 121.
    const auto narrowed = [](double x) { return 3 + (x - 3) * (121.0 - 3) / (130 - 3); };
    for (double x : {narrowed(30.5), narrowed(82.5)}) {
        QVERIFY(lit(QStringLiteral("13_-2.00V_-2.000A"), x, 7));
        QVERIFY(!lit(QStringLiteral("13_ 2.00V_ 2.000A"), x, 7));
    }
}

void TestMultiLogic::panelTextStaysOnThePanel_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("reading") << QStringLiteral("13_12.50V_1.500A");
    QTest::newRow("end marker") << QStringLiteral("13_-2.00V_-2.000A");
    QTest::newRow("wide reading") << QStringLiteral("31_100.00V_-10.000A");
}

void TestMultiLogic::panelTextStaysOnThePanel()
{
    // The unit letter closes the text: its cross bar (the last stroke, at
    // y = 7) is lit on the panel, and nothing reaches past its edges.
    QFETCH(QString, text);
    const QList<GlyphStroke> strokes = DigitPanelStrokes(text);
    for (const GlyphStroke& s : strokes)
        for (const double x : {s.from.x(), s.to.x()})
            QVERIFY2(x >= 2 && x <= kDigitPanelWidth - 2, qPrintable(QString::number(x)));
    const GlyphStroke bar = strokes.last();
    QCOMPARE(bar.from.y(), 7.0);
    DigitPanel panel;
    panel.resize(int(kDigitPanelWidth * 2), int(kDigitPanelHeight * 2));
    panel.setText(text);
    const QImage image = panel.grab().toImage();
    const QPoint middle = (QPointF((bar.from.x() + bar.to.x()) / 2, 7) * 2).toPoint();
    QVERIFY(image.rect().contains(middle));
    QVERIFY(qGray(image.pixel(middle)) > 64);
    // A text that fits keeps its cells: the letter's bar spans one glyph.
    if (QTest::currentDataTag() == QLatin1String("reading"))
        QCOMPARE(bar.to.x() - bar.from.x(), kGlyphWidth);
}

void TestMultiLogic::storedScalesBounded()
{
    // A damaged roster row: reals beyond a single's range, not a number.
    Record row;
    row.names = {QStringLiteral("ID"), QStringLiteral("MaxV"), QStringLiteral("MinV"), QStringLiteral("MaxC"),
                 QStringLiteral("MaxW")};
    row.values = {QStringLiteral("00"), 1e300, -1e300, std::nan(""), 250.0};
    SupplySlot slot;
    CopyRosterRow(row, slot);
    QCOMPARE(slot.MaxV, 1e6f);
    QCOMPARE(slot.MinV, -1e6f);
    QCOMPARE(slot.MaxC, 0.0f);
    QCOMPARE(slot.MaxW, 250.0f);
}

void TestMultiLogic::rosterViewSize_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSizeF>("available");
    QTest::addColumn<QSizeF>("view");
    // Frames of 65 x 40 mm: the fewest columns whose rows fit the height.
    QTest::newRow("8 in 2 columns") << 8 << QSizeF(300, 200) << QSizeF(2 * 65 + 3 + 1, 4 * 40 + 3 * 2 + 6);
    QTest::newRow("1 alone") << 1 << QSizeF(300, 200) << QSizeF(65 + 1, 40 + 6);
    QTest::newRow("none: room for one") << 0 << QSizeF(300, 200) << QSizeF(65 + 1, 40 + 6);
    // Too many for the height: as wide as allowed, no higher than the room.
    QTest::newRow("32 beyond the room") << 32 << QSizeF(300, 200) << QSizeF(4 * 65 + 3 * 3 + 1, 200);
}

void TestMultiLogic::rosterViewSize()
{
    QFETCH(int, count);
    QFETCH(QSizeF, available);
    QFETCH(QSizeF, view);
    QCOMPARE(RosterViewSize(QSizeF(65, 40), count, available), view);
}

void TestMultiLogic::slotHealth()
{
    SupplySlot s;
    s.ID = QStringLiteral("03");
    QCOMPARE(HealthOf(s), SlotHealth::Answering);
    CountPoll(s, true);
    CountPoll(s, false); // one pass missed: late, not gone
    QCOMPARE(HealthOf(s), SlotHealth::Late);
    CountPoll(s, true);
    QCOMPARE(HealthOf(s), SlotHealth::Answering);
    for (int i = 0; i < SilentAfterMissedPolls; ++i)
        CountPoll(s, false);
    QCOMPARE(HealthOf(s), SlotHealth::Silent);
    QCOMPARE(SlotHealthText(s), QStringLiteral("ID 03: not answering for 3 passes; 4 of 6 passes without a reading"));
}

void TestMultiLogic::rearm_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("next");
    QTest::newRow("short pass") << 6 << qint64(1000) << 4970;
    QTest::newRow("long pass: a fifth") << 4 << qint64(6400) << 770;
    QTest::newRow("exactly the fifth") << 10 << qint64(8000) << 1970;
    QTest::newRow("clock went back: at most the period") << 6 << qint64(-5000) << 5970;
    QTest::newRow("zero period from a file: 1 s") << 0 << qint64(0) << 970;
}

void TestMultiLogic::rearm()
{
    QFETCH(int, period);
    QFETCH(qint64, elapsed);
    QFETCH(int, next);
    QCOMPARE(NextPollIntervalMs(period, elapsed), next);
}

void TestMultiLogic::samplePeriods()
{
    const QStringList e = SamplePeriodEntries();
    QCOMPARE(e.size(), 8);
    QCOMPARE(e[0], QStringLiteral("  4S"));
    QCOMPARE(e[1], QStringLiteral("  6S"));
    QCOMPARE(e[7], QStringLiteral("60S"));
    QCOMPARE(SamplePeriodFromText(e[0]), 4);
    QCOMPARE(SamplePeriodFromText(QStringLiteral("45S")), 45);
    QCOMPARE(SamplePeriodFromText(QStringLiteral("0S")), 1);
    QCOMPARE(SamplePeriodFromText(QStringLiteral("junk")), 1);
    QCOMPARE(SamplePeriodEntryFor(12), 3);
    QCOMPARE(SamplePeriodEntryFor(7), DefaultSamplePeriodEntry);
    QCOMPARE(SamplePeriodEntryFor(0), DefaultSamplePeriodEntry);
}

// Slots whose replies could not be told apart in a pass all at once: the
// same address (however written) and port, among connected slots only.
void TestMultiLogic::sharedAddresses_data()
{
    QTest::addColumn<QStringList>("ips"); // slot k's address, "-" not connected
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<QString>("text");
    QTest::newRow("all apart") << QStringList{"127.0.0.1", "127.0.0.1", "127.0.0.2"} << QList<int>{4001, 4002, 4001}
                               << QString();
    QTest::newRow("two") << QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.1"} << QList<int>{4001, 4001, 4001}
                         << "00 and 02 (127.0.0.1:4001)";
    QTest::newRow("blanks around") << QStringList{"10.0.0.5", " 10.0.0.5 "} << QList<int>{20, 20}
                                   << "00 and 01 (10.0.0.5:20)";
    QTest::newRow("three and two") << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.1", "10.0.0.2", "10.0.0.1"}
                                   << QList<int>{7, 7, 7, 7, 7}
                                   << "00, 02 and 04 (10.0.0.1:7); 01 and 03 (10.0.0.2:7)";
    QTest::newRow("not connected") << QStringList{"127.0.0.1", "-"} << QList<int>{4001, 4001} << QString();
    // A slot that is sent nothing cannot take another's reply.
    QTest::newRow("unusable") << QStringList{"127.1", "127.1", "127.0.0.1", "127.0.0.1"} << QList<int>{9, 9, 0, 0}
                              << QString();
}

void TestMultiLogic::sharedAddresses()
{
    QFETCH(QStringList, ips);
    QFETCH(QList<int>, ports);
    QFETCH(QString, text);
    std::array<SupplySlot, 33> roster;
    for (int k = 0; k < ips.size(); ++k) {
        roster[size_t(k)].Connect = ips[k] != QLatin1String("-");
        roster[size_t(k)].Remote_IP = roster[size_t(k)].Connect ? ips[k] : QStringLiteral("127.0.0.1");
        roster[size_t(k)].Remote_Port = quint16(ports[k]);
    }
    QCOMPARE(SharedAddressText(roster.data(), 32), text);
}

void TestMultiLogic::passPlan()
{
    std::array<SupplySlot, 33> roster;
    for (int i : {0, 5, 31, 32})
        roster[size_t(i)].Connect = true;
    QCOMPARE(PollPassPlan(roster.data(), 32), (QList<int>{0, 5, 31}));
}

void TestMultiLogic::setpointEnter_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("ratedC");
    QTest::addColumn<QString>("sent");   // command + parameter, empty when refused
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    const QString vMsg = QStringLiteral("Voltage must be 1 - 36.8 and 1 digit of precision .");
    QTest::newRow("12.5") << 0 << "12.5" << 2.2f << "VOLT1250" << "12.5V" << "";
    QTest::newRow("12.5v") << 0 << "12.5v" << 2.2f << "VOLT1250" << "12.5V" << "";
    QTest::newRow("5") << 0 << "5" << 2.2f << "VOLT0500" << "5.0V" << "";
    QTest::newRow("36.8") << 0 << "36.8" << 2.2f << "VOLT3680" << "36.8V" << "";
    QTest::newRow("0 is sent") << 0 << "0" << 2.2f << "VOLT0000" << "0.0V" << "";
    QTest::newRow("36.9") << 0 << "36.9" << 2.2f << "" << "0.00V" << vMsg;
    QTest::newRow("negative") << 0 << "-1" << 2.2f << "" << "0.00V" << vMsg;
    QTest::newRow("2.2 of 2.2") << 1 << "2.2" << 2.2f << "CURR220" << "2.20A" << "";
    QTest::newRow("1.5") << 1 << "1.5A" << 5.0f << "CURR150" << "1.50A" << "";
    QTest::newRow("0.05") << 1 << "0.05" << 5.0f << "CURR005" << "0.05A" << "";
    QTest::newRow("2.21 of 2.2") << 1 << "2.21" << 2.2f << "" << "0.00A"
                                 << "Current must be 0.01 - 2.2 and 2 digit of precision .";
    QTest::newRow("empty") << 1 << "" << 5.0f << "" << "0.00A"
                           << "Current must be 0.01 - 5 and 2 digit of precision .";
    QTest::newRow("would send 000") << 1 << "0.004" << 5.0f << "" << "0.00A"
                                    << "Current must be 0.01 - 5 and 2 digit of precision .";
    QTest::newRow("not identified") << 1 << "1" << 0.0f << "" << "0.00A"
                                    << "Current must be 0.01 - 0 and 2 digit of precision .";
}

void TestMultiLogic::setpointEnter()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(float, ratedC);
    QFETCH(QString, sent);
    QFETCH(QString, box);
    QFETCH(QString, message);
    const SetpointOutcome out = SetpointEnter(index, text, ratedC);
    QCOMPARE(out.accepted, !sent.isEmpty());
    QCOMPARE(out.command + out.parameter, sent);
    QCOMPARE(out.boxText, box);
    QCOMPARE(out.message, message);
}

void TestMultiLogic::setpointLeave_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("vul");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    QTest::newRow("12.5") << 0 << "12.5" << 16 << "12.5V" << "";
    QTest::newRow("5") << 0 << "5" << 16 << "05.0V" << "";
    QTest::newRow("0 rejected") << 0 << "0" << 16 << "0.00V"
                                << "Voltage must be 1 - 16 and 1 digit of precision .";
    QTest::newRow("above the limit") << 0 << "16.5" << 16 << "0.00V"
                                     << "Voltage must be 1 - 16 and 1 digit of precision .";
    QTest::newRow("current") << 1 << "1.5" << 16 << "1.50A" << "";
    QTest::newRow("current too high") << 1 << "6" << 16 << "0.00A"
                                      << "Current must be 0.01 - 5 and 2 digit o precision .";
}

void TestMultiLogic::setpointLeave()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, vul);
    QFETCH(QString, box);
    QFETCH(QString, message);
    const SetpointOutcome out = SetpointLeave(index, text, qint16(vul), 5.0f);
    QCOMPARE(out.boxText, box);
    QCOMPARE(out.message, message);
    QCOMPARE(out.colour, message.isEmpty() ? SetpointColour::InRange : SetpointColour::WindowText);
    QVERIFY(out.command.isEmpty());
}

void TestMultiLogic::typingColourAndToolTip()
{
    QCOMPARE(SetpointTypingColour("12", "1", 16, 5.0f), SetpointColour::InRange);
    QCOMPARE(SetpointTypingColour("12", "", 16, 5.0f), SetpointColour::Neutral);
    QCOMPARE(SetpointTypingColour("17", "1", 16, 5.0f), SetpointColour::Neutral);
    QCOMPARE(SetpointTypingColour("12", "5.1", 16, 5.0f), SetpointColour::Neutral);
    QCOMPARE(SetpointToolTip(0, 3), QStringLiteral("Set ID 03 PS Voltage"));
    QCOMPARE(SetpointToolTip(1, 12), QStringLiteral("Set ID 12 PS Current"));
}

void TestMultiLogic::connectGridFlags()
{
    using namespace ConnectGrid;
    const QString Y = QStringLiteral("Y");
    QCOMPARE(ClickConnect({"", ""}), (Flags{Y, ""}));
    QCOMPARE(ClickConnect({Y, Y}), (Flags{"", ""}));
    QCOMPARE(ClickVisible({"", ""}), (Flags{"", ""}));
    QCOMPARE(ClickVisible({Y, ""}), (Flags{Y, Y}));
    QCOMPARE(ClickVisible({Y, Y}), (Flags{Y, ""}));
    QVERIFY(IsTinted(Y, Y));
    QVERIFY(!IsTinted(Y, ""));
    QCOMPARE(Headers()[ColIp], QStringLiteral("Remote_IP"));
    QCOMPARE(Headers()[ColDescription], QStringLiteral("Description"));
    for (int c : {ColId, ColConnect, ColVisible})
        QVERIFY(!IsEditable(c));
    for (int c : {ColIp, ColPort, ColLocation, ColDescription})
        QVERIFY(IsEditable(c));
}

void TestMultiLogic::connectGridEdits()
{
    using namespace ConnectGrid;
    // The editor never stores more than the field holds.
    const CellEdit longText = EditCell(ColLocation, QString(30, QLatin1Char('x')));
    QCOMPARE(longText.cellText.size(), 20);
    QCOMPARE(longText.fieldValue.toString().size(), 20);
    QCOMPARE(EditCell(ColIp, QStringLiteral("10.0.0.7")).fieldValue.toString(), QStringLiteral("10.0.0.7"));
}

void TestMultiLogic::arrangement()
{
    std::array<bool, MaxSupplies> visible{};
    for (int i = 0; i < 7; ++i)
        visible[size_t(i * 2)] = true; // slots 0, 2, ... 12
    // A view three frames wide: 3 columns, 3 rows, the seventh alone.
    ThumbnailArrangement a = ArrangeThumbnails(QSizeF(3 * 65 + 2 * 3 + 1, 300), QSizeF(65, 30), visible, 0);
    QCOMPARE(a.columns, 3);
    QCOMPARE(a.rows, 3);
    QCOMPARE(a.framePos[12], QPointF(0.2, 2 * (30 + 2) + 2));
    QCOMPARE(a.framePos[4], QPointF(2 * (65 + 3) + 0.2, 2));
    QCOMPARE(a.scrollMax, 0.0);
    // (200 + 3) / (65 + 3): 2 columns; centred across.
    a = ArrangeThumbnails(QSizeF(200, 50), QSizeF(65, 30), visible, 0);
    QCOMPARE(a.columns, 2);
    QCOMPARE(a.rows, 4);
    QCOMPARE(a.panel.width(), 2 * 65 + 3 + 0.3);
    QCOMPARE(a.panelPos.x(), (200 - a.panel.width()) / 2);
    QCOMPARE(a.panelPos.y(), 0.0);
    QCOMPARE(a.scrollMax, std::floor(a.panel.height() - 50));
    // No visible supply: the row count stays.
    a = ArrangeThumbnails(QSizeF(200, 50), QSizeF(65, 30), {}, 4);
    QCOMPARE(a.rows, 4);
    QCOMPARE(a.columns, 3 - 1);
}

void TestMultiLogic::curves()
{
    SupplySlot s;
    s.MaxV = 40;
    s.MinV = 0;
    s.MaxC = 10;
    s.MinC = 0;
    s.MaxW = 200;
    s.MinW = 0;
    s.MaxT = 600;
    s.MinT = 0;
    for (int k = 0; k < LogCapacity; ++k)
        s.Samples[k] = {20.0f, 5.0f};
    ThumbnailCurves c;
    // 6 s per sample in a 600 s window: the last 100 samples.
    ThumbnailChartCurves(s, 6, c);
    QCOMPARE(int(c.voltage.size()), 100);
    QCOMPARE(c.voltage[0], QLineF(0, 0.5, 6, 0.5));
    QCOMPARE(c.power[0].y1(), 0.5);
    // A -1 sample leaves two segments out; the -2 marker ends the curves
    // (the pair before it has no reading to join): pairs 0, 1, 4 .. 8.
    s.Samples[3] = {-1, -1};
    s.Samples[10].voltage = LogEndMarker;
    ThumbnailChartCurves(s, 6, c);
    QCOMPARE(int(c.voltage.size()), 7);
    QCOMPARE(int(c.current.size()), 7);
    // A scale whose maximum is not above its minimum draws no curve.
    s.MaxC = s.MinC;
    ThumbnailChartCurves(s, 6, c);
    QVERIFY(c.current.empty());
    QCOMPARE(int(c.voltage.size()), 7);
}

void TestMultiLogic::scaleChoice_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<QString>("minText");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::addColumn<QString>("maxShown");
    QTest::addColumn<QString>("minShown");
    const int V = int(ScaleFamily::Volts), A = int(ScaleFamily::Amps), W = int(ScaleFamily::Watts),
              T = int(ScaleFamily::Time);
    const int LMax = int(ScaleEdit::LeaveMax), LMin = int(ScaleEdit::LeaveMin), CMax = int(ScaleEdit::ClickMax),
              CMin = int(ScaleEdit::ClickMin);
    QTest::newRow("V fine") << V << CMax << "40V" << "0V" << 40.0 << 0.0 << "40V" << "0V";
    QTest::newRow("V typed max too low") << V << LMax << "3" << "5V" << 6.0 << 5.0 << "6" << "5V";
    QTest::newRow("V typed min too high") << V << LMin << "10V" << "10" << 10.0 << 9.0 << "10V" << "9";
    QTest::newRow("A typed max rewrites both") << A << LMax << "0.05" << "0" << 0.1 << 0.0 << "0.1A" << "0.0A";
    QTest::newRow("V chosen min moves down") << V << CMin << "10V" << "10V" << 10.0 << 5.0 << "10V" << "5V";
    QTest::newRow("V chosen max moves up") << V << CMax << "5V" << "10V" << 15.0 << 10.0 << "15V" << "10V";
    QTest::newRow("W chosen max moves up") << W << CMax << "50W" << "100W" << 150.0 << 100.0 << "150W" << "100W";
    QTest::newRow("V beyond every entry") << V << CMax << "60V" << "60V" << 61.0 << 60.0 << "61" << "60V";
    QTest::newRow("T window") << T << CMin << "600S" << "60S" << 660.0 << 60.0 << "600S" << "60S";
    QTest::newRow("T length at least 1") << T << LMax << "0S" << "0S" << 1.0 << 0.0 << "0S" << "0S";
}

void TestMultiLogic::scaleChoice()
{
    QFETCH(int, family);
    QFETCH(int, edit);
    QFETCH(QString, maxText);
    QFETCH(QString, minText);
    QFETCH(double, max);
    QFETCH(double, min);
    QFETCH(QString, maxShown);
    QFETCH(QString, minShown);
    const ScaleRange r = ChooseScale(ScaleFamily(family), ScaleEdit(edit), maxText, minText);
    QCOMPARE(r.max, max);
    QCOMPARE(r.min, min);
    QCOMPARE(r.maxText, maxShown);
    QCOMPARE(r.minText, minShown);
}

void TestMultiLogic::scaleLabels()
{
    QCOMPARE(ScaleLabelText(ScaleFamily::Time, 60, 660, 2, 2), QStringLiteral("660S"));
    QCOMPARE(ScaleLabelText(ScaleFamily::Time, 60, 660, 1, 2), QStringLiteral("360S"));
    QCOMPARE(ScaleLabelText(ScaleFamily::Time, 60, 660, 0, 2), QStringLiteral("60S"));
    QCOMPARE(ScaleLabelText(ScaleFamily::Volts, 0, 40, 3, 10), QStringLiteral("12.0V"));
    QCOMPARE(ScaleLabelText(ScaleFamily::Amps, 0, 10, 10, 10), QStringLiteral("10.00A"));
    // Watts and seconds are whole numbers in their fields.
    SupplySlot s;
    SetSlotScale(s, ScaleFamily::Watts, 1e9, -1e9);
    QCOMPARE(s.MaxW, 32767.0f);
    QCOMPARE(s.MinW, -32768.0f);
    SetSlotScale(s, ScaleFamily::Time, 660.4, 60);
    QCOMPARE(s.MaxT, 660);
    QCOMPARE(SlotScale(s, ScaleFamily::Time).maxText, QStringLiteral("600S"));
}

QTEST_MAIN(TestMultiLogic)
#include "test_multi_logic.moc"

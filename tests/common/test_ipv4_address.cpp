#include <QTest>

#include "common/ipv4_address.h"

class TestIpv4Address : public QObject {
    Q_OBJECT
private slots:
    void dottedIpv4_data();
    void dottedIpv4();
};

void TestIpv4Address::dottedIpv4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<quint32>("address");
    QTest::newRow("private address") << "192.168.1.20" << true << 0xC0A80114u;
    QTest::newRow("loopback") << "127.0.0.1" << true << 0x7F000001u;
    QTest::newRow("all zero") << "0.0.0.0" << true << 0u;
    QTest::newRow("all 255") << "255.255.255.255" << true << 0xFFFFFFFFu;
    QTest::newRow("blanks around") << " 10.0.0.9\r\n" << true << 0x0A000009u;
    QTest::newRow("three parts") << "192.168.1" << false << 0u;
    QTest::newRow("two parts") << "127.1" << false << 0u;
    QTest::newRow("one part") << "10" << false << 0u;
    QTest::newRow("one 32-bit number") << "2130706433" << false << 0u;
    QTest::newRow("five parts") << "1.2.3.4.5" << false << 0u;
    QTest::newRow("trailing dot") << "1.2.3.4." << false << 0u;
    QTest::newRow("leading dot") << ".1.2.3.4" << false << 0u;
    QTest::newRow("empty part") << "1..3.4" << false << 0u;
    QTest::newRow("part above 255") << "192.168.1.256" << false << 0u;
    QTest::newRow("four digits") << "192.168.1.0001" << false << 0u;
    QTest::newRow("leading zero") << "192.168.01.1" << false << 0u;
    QTest::newRow("octal-looking") << "010.0.0.1" << false << 0u;
    QTest::newRow("hexadecimal") << "0x7f.0.0.1" << false << 0u;
    QTest::newRow("sign") << "+1.2.3.4" << false << 0u;
    QTest::newRow("negative part") << "1.2.-3.4" << false << 0u;
    QTest::newRow("blank inside") << "192.168. 1.2" << false << 0u;
    QTest::newRow("blank inside a part") << "192.16 8.1.2" << false << 0u;
    QTest::newRow("host name") << "localhost" << false << 0u;
    QTest::newRow("IPv6") << "::1" << false << 0u;
    QTest::newRow("other digits") << QString::fromUtf8("١٢٧.0.0.1") << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
}

void TestIpv4Address::dottedIpv4()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(quint32, address);
    QCOMPARE(IsDottedIpv4(text), accepted);
    const std::optional<quint32> parsed = ParseDottedIpv4(text);
    QCOMPARE(parsed.has_value(), accepted);
    if (accepted)
        QCOMPARE(*parsed, address);
}

QTEST_GUILESS_MAIN(TestIpv4Address)
#include "test_ipv4_address.moc"

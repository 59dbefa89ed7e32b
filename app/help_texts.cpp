#include "app/help_texts.h"

#include <QDir>
#include <QFileInfo>

QString DocumentationFile(const QString& applicationDir, const QString& sourceDir)
{
    QStringList candidates;
    if (!applicationDir.isEmpty()) {
        const QString installed = QDir::cleanPath(applicationDir + QStringLiteral("/../share/doc/krn-control"));
        candidates << installed + QStringLiteral("/docs/user-guide.md") << installed + QStringLiteral("/README.md");
    }
    if (!sourceDir.isEmpty())
        candidates << sourceDir + QStringLiteral("/docs/user-guide.md") << sourceDir + QStringLiteral("/README.md");
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path);
    return QString();
}

QString AboutText(const QString& version, const QString& storeFolder, const QString& recordingFolder)
{
    const auto escaped = [](const QString& text) { return text.toHtmlEscaped(); };
    QString text = QStringLiteral("<h3>KRN Control %1</h3>"
                                  "<p>Control and data logging of programmable DC power supplies.</p>"
                                  "<p><b>Store folder:</b> %2<br><b>Recording folder:</b> %3</p>")
                       .arg(escaped(version), escaped(QDir::toNativeSeparators(storeFolder)),
                            recordingFolder.isEmpty() ? QStringLiteral("none (recording is off)")
                                                      : escaped(QDir::toNativeSeparators(recordingFolder)));
    text += QStringLiteral("<p><b>Libraries and their licences:</b></p><ul>"
                           "<li>Qt %1 (Core, Gui, Widgets, Network, PrintSupport, SerialPort, Sql): "
                           "GNU LGPL 3.0</li>"
                           "<li>SQLCipher: BSD 3-Clause; with SQLite: public domain</li>"
                           "<li>OpenSSL libcrypto (used by SQLCipher): Apache 2.0</li>"
                           "<li>QCoro: MIT</li>"
                           "<li>libmosquitto (MQTT): EPL 2.0 / EDL 1.0</li>"
                           "</ul>")
                .arg(QString::fromLatin1(qVersion()));
    return text;
}

QString StartPanelText()
{
    return QStringLiteral(
        "<h3>Getting started</h3>"
        "<p><b>Supply Connect \u2192 Single</b> opens the console of one supply: its readings, setpoints, "
        "waveform, step program and data log.<br>"
        "The supply's address (Ethernet) or port (serial) is set in <b>Setup \u2192 COMM Port Setup</b>, "
        "or in the console's \u201cPC Interface\u201d frame.</p>"
        "<p><b>Supply Connect \u2192 Multi</b> opens the bench of up to 32 supplies over Ethernet.</p>"
        "<p><b>Help \u2192 User Guide</b> (F1) explains every window.</p>");
}

#pragma once
// Reads back a rendered PDF with poppler-utils: its text (pdftotext, page
// layout kept), its page count (pdfinfo) and its words with their boxes.
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QSizeF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QString RunPdfTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString PdfText(const QString& path)
{
    return RunPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// The text of one page (1-based).
inline QString PdfPageText(const QString& path, int page)
{
    const QString n = QString::number(page);
    return RunPdfTool(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, path, QStringLiteral("-")});
}

inline int PdfPages(const QString& path)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(RunPdfTool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The words of a rendered PDF with their boxes, in millimetres from the
// page's top-left corner (pdftotext -bbox), and each page's size.
struct PdfWord {
    int page = 0; // from 1
    QString text;
    QRectF box;
};
struct PdfLayout {
    QList<QSizeF> pages;
    QList<PdfWord> words;
    QString pageText(int page) const
    {
        QStringList out;
        for (const PdfWord& w : words)
            if (w.page == page)
                out << w.text;
        return out.join(u' ');
    }
};

inline PdfLayout PdfWords(const QString& path)
{
    PdfLayout layout;
    const QString html = RunPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    constexpr double mm = 25.4 / 72;
    const QRegularExpression item(QStringLiteral(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|"
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            layout.pages.append(QSizeF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm));
            continue;
        }
        QString text = m.captured(7);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""));
        layout.words.append({int(layout.pages.size()),
                             text,
                             QRectF(QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm),
                                    QPointF(m.captured(5).toDouble() * mm, m.captured(6).toDouble() * mm))});
    }
    return layout;
}

// What keeps a printout from being read: a word outside the printable area
// (the page less `margin` mm each side), or two words on top of each other.
// Words whose top lies within `skip` are left out (a drawing with its own
// labels). Empty when there is nothing wrong.
inline QString PdfLayoutFaults(const PdfLayout& layout, double margin, const QRectF& skip = QRectF())
{
    QStringList faults;
    constexpr double slack = 0.3;
    for (qsizetype i = 0; i < layout.words.size(); ++i) {
        const PdfWord& a = layout.words[i];
        if (a.page < 1 || a.page > layout.pages.size())
            continue;
        const QSizeF page = layout.pages[a.page - 1];
        const QRectF area = QRectF(QPointF(margin, margin), QPointF(page.width() - margin, page.height() - margin))
                                .adjusted(-slack, -slack, slack, slack);
        if (!area.contains(a.box))
            faults << QStringLiteral("'%1' off the page at (%2, %3)-(%4, %5) mm")
                          .arg(a.text)
                          .arg(a.box.left(), 0, 'f', 1)
                          .arg(a.box.top(), 0, 'f', 1)
                          .arg(a.box.right(), 0, 'f', 1)
                          .arg(a.box.bottom(), 0, 'f', 1);
        if (skip.contains(a.box.topLeft()))
            continue;
        for (qsizetype j = i + 1; j < layout.words.size(); ++j) {
            const PdfWord& b = layout.words[j];
            if (b.page != a.page || skip.contains(b.box.topLeft()))
                continue;
            const QRectF both = a.box.adjusted(slack, slack, -slack, -slack) & b.box.adjusted(slack, slack, -slack, -slack);
            if (!both.isEmpty())
                faults << QStringLiteral("'%1' over '%2'").arg(a.text, b.text);
        }
    }
    return faults.join(QStringLiteral("; "));
}

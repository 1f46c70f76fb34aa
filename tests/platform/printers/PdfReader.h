/*
 * Runs pdfinfo and pdftotext on a finished PDF and turns what they print into values a test can
 * compare. ReadPdf and ReadWords start the tools anew through RunTool on each call, so the file
 * must be completely written first and a later call sees later contents. A tool that fails is
 * recorded as a test failure and gives an empty string, from which the parsers make zero pages or
 * no words.
 */
#pragma once
// Reads back what a print wrote: the text of each page (pdftotext -layout),
// the words with their boxes (pdftotext -bbox) and the document's facts
// (pdfinfo).
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <string>
#include <vector>

namespace zeltest {

inline QString RunTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    // A tool that cannot be started makes waitForFinished return false, just as one that runs past
    // 30 seconds does. ADD_FAILURE does not stop the test, so callers carry on with the empty
    // result.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed on " << args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Pdf {
    int pages = 0;
    std::string title;
    double pageWidth = 0, pageHeight = 0;  // points
    std::vector<std::string> pageText;

    std::string Text() const {
        std::string all;
        for (const auto& t : pageText) all += t + "\f";
        return all;
    }
    // The page's lines that hold text, trimmed, with runs of spaces as one.
    std::vector<std::string> PageLines(int page) const {
        std::vector<std::string> out;
        // A page outside the document gives no lines, so asking for a page that was not printed
        // shows up as an empty list.
        if (page < 0 || page >= static_cast<int>(pageText.size())) return out;
        for (const QString& l : QString::fromStdString(pageText[static_cast<std::size_t>(page)]).split('\n')) {
            QString s = l.simplified();
            if (!s.isEmpty()) out.push_back(s.toStdString());
        }
        return out;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int p = 0; p < static_cast<int>(pageText.size()); ++p)
            for (auto& l : PageLines(p)) out.push_back(l);
        return out;
    }
};

inline Pdf ReadPdf(const std::string& file) {
    Pdf pdf;
    QString f = QString::fromStdString(file);
    QString info = RunTool("pdfinfo", {f});
    // MultilineOption lets ^ and $ match at each line of the report, not just at its two ends.
    QRegularExpression pages("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption);
    QRegularExpression title("^Title:\\s+(.*)$", QRegularExpression::MultilineOption);
    QRegularExpression size("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts", QRegularExpression::MultilineOption);
    if (auto m = pages.match(info); m.hasMatch()) pdf.pages = m.captured(1).toInt();
    if (auto m = title.match(info); m.hasMatch()) pdf.title = m.captured(1).trimmed().toStdString();
    if (auto m = size.match(info); m.hasMatch()) {
        pdf.pageWidth = m.captured(1).toDouble();
        pdf.pageHeight = m.captured(2).toDouble();
    }
    // Two pages come as "a\fb\f", which splits into "a", "b" and an empty tail that is dropped
    // below. A single blank page gives two empty pieces, of which one stays.
    QStringList texts = RunTool("pdftotext", {"-layout", f, "-"}).split('\f');
    // pdftotext ends every page with a form feed.
    if (!texts.isEmpty() && texts.back().trimmed().isEmpty()) texts.removeLast();
    for (const QString& t : texts) pdf.pageText.push_back(t.toStdString());
    return pdf;
}

struct Word {
    std::string text;
    int page = 0;  // from 0
    double x = 0, y = 0, width = 0, height = 0;  // points
};

inline std::vector<Word> ReadWords(const std::string& file) {
    std::vector<Word> words;
    QString html = RunTool("pdftotext", {"-bbox", QString::fromStdString(file), "-"});
    // Each page tag raises this before the words of that page are met, so the first page is 0.
    int page = -1;
    QRegularExpression token(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    for (auto it = token.globalMatch(html); it.hasNext();) {
        auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        Word w;
        w.text = m.captured(5).toStdString();
        w.page = page;
        w.x = m.captured(1).toDouble();
        w.y = m.captured(2).toDouble();
        // The box comes as two corners: xMin 72 and xMax 100 make a width of 28.
        w.width = m.captured(3).toDouble() - w.x;
        w.height = m.captured(4).toDouble() - w.y;
        words.push_back(w);
    }
    return words;
}

}  // namespace zeltest

// The text viewer on a 5 MB file that is one line without a blank (a
// minified file) against a 5 MB file of words in lines, in the same run:
// the time from the call to Execute until the editor first paints the text,
// with word wrap on (the default) and off, and the time a key typed in the
// middle of the long line takes until the editor has painted again. Prints
// the ratios at the end: goal <= 1.5 for the opening, <= 16 ms a key.
//
// --size=MB sets both files' size (default 5).

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ZELTTextFileView.h"
#include "vcl/Forms.h"
#include "vcl/qt/TextEditor_p.h"

namespace {

using Clock = std::chrono::steady_clock;

long gSizeKb = 5 * 1024;
std::string gWords, gLine;

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

void WriteSamples() {
    const std::size_t bytes = static_cast<std::size_t>(gSizeKb) * 1024;
    static const char* words[] = {"the", "viewer", "opens", "a", "file", "of", "text", "and", "shows", "it",
                                  "caf\xC3\xA9", "lines", "wrap", "at", "the", "window's", "edge"};
    std::string out;
    out.reserve(bytes + 200);
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    while (out.size() < bytes) {
        std::size_t len = 20 + next() % 90, start = out.size();
        while (out.size() - start < len) {
            out += words[next() % (sizeof words / sizeof *words)];
            out += ' ';
        }
        out.back() = '\n';
    }
    WriteFile(gWords, out);
    // Code with its blanks taken out, in one line.
    static const char piece[] = "function(a,b){return(a+b)*2;};var_x=[1,2,3].map(f);if(x>0){y=\"caf\xC3\xA9\";}";
    out.clear();
    while (out.size() < bytes) out += piece;
    out.resize(bytes);
    WriteFile(gLine, out);
}

QAbstractScrollArea* Editor() { return static_cast<QAbstractScrollArea*>(ZELTTextFileView::fvwf->RichEdit1->Widget()); }

// Opens the viewer on the file; returns once the editor has painted the text.
double Open(const std::string& file, bool wrap, const std::function<void()>& then = {}) {
    TZELTextFileView viewer(nullptr);
    viewer.SetOpenFileOnExecute(true);
    viewer.SetOpenFilename(file);
    viewer.SetWindowWidth(700);
    viewer.SetWindowHeight(500);
    Clock::time_point painted;
    zelbench::FirstPaint watch([&] {
        painted = Clock::now();
        if (then) then();
        ZELTTextFileView::fvwf->Close();
    });
    viewer.SetOnExecute([&](vcl::TObject*) {
        if (!wrap) ZELTTextFileView::fvwf->WordWrap1Click(nullptr);
        Editor()->viewport()->installEventFilter(&watch);
    });
    auto start = Clock::now();
    viewer.Execute();
    return std::chrono::duration<double>(painted - start).count();
}

void BM_OpenWords(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(Open(gWords, state.range(0) != 0));
}
void BM_OpenOneLine(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(Open(gLine, state.range(0) != 0));
}

// Keys typed in the middle of the long line, each until it is painted.
void BM_KeyInOneLine(benchmark::State& state) {
    const bool wrap = state.range(0) != 0;
    Open(gLine, wrap, [&] {
        vcl::TRichEdit* edit = ZELTTextFileView::fvwf->RichEdit1;
        edit->SetFocus();
        edit->SetSelStart(static_cast<int>(gSizeKb * 512));
        Editor()->viewport()->repaint();
        QWidget* target = Editor();
        for (auto _ : state) {
            auto start = Clock::now();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(target, &release);
            Editor()->viewport()->repaint();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        }
    });
}

BENCHMARK(BM_OpenWords)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_OpenOneLine)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_KeyInOneLine)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    zelbench::StartHeadless(argc, argv);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size=", 7) == 0) gSizeKb = std::max(1L, static_cast<long>(std::atof(argv[i] + 7) * 1024));
        else rest.push_back(argv[i]);
    }
    gWords = "/tmp/textview_longline_words.txt";
    gLine = "/tmp/textview_longline_one.txt";
    WriteSamples();

    zelbench::Results rep;
    if (!zelbench::RunBenchmarks(rest, rep)) return 1;

    std::printf("\nA %.1f MB file in one line without blanks against one of words in lines\n", gSizeKb / 1024.0);
    for (int wrap : {1, 0}) {
        const std::string arg = "/" + std::to_string(wrap) + "/iterations:7/manual_time";
        double words = rep.Us("BM_OpenWords" + arg), line = rep.Us("BM_OpenOneLine" + arg);
        if (words > 0 && line > 0)
            std::printf("  word wrap %s: one line %.0f ms, words %.0f ms, ratio %.2f (goal <= 1.5)\n", wrap ? "on " : "off",
                        line / 1000, words / 1000, line / words);
        double key = rep.Us("BM_KeyInOneLine/" + std::to_string(wrap) + "/iterations:20/manual_time");
        if (key > 0) std::printf("  word wrap %s: a key typed into the line %.1f ms (goal < 16)\n", wrap ? "on " : "off", key / 1000);
    }
    std::remove(gWords.c_str());
    std::remove(gLine.c_str());
    return 0;
}

// Opening a form of about ten controls from its description, modally, until
// the window is exposed (its first paint), and closing it — against the same
// window built directly with Qt widgets and run with QDialog::exec. Also the
// peak memory per open form, measured in a fresh process for each kind.
// Prints the ratios at the end: goal time <= 1.2x, memory <= 1.2x.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* kForm = R"(object BenchForm: TBenchForm
  Left = 100
  Top = 100
  BorderStyle = bsDialog
  Caption = 'Sign in'
  ClientHeight = 180
  ClientWidth = 340
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 340
    Height = 24
    Align = alTop
    Caption = 'Please sign in'
  end
  object Label1: TLabel
    Left = 12
    Top = 36
    Width = 60
    Height = 14
    Caption = 'User name'
  end
  object Edit1: TEdit
    Left = 12
    Top = 52
    Width = 200
    Height = 22
    Text = ''
  end
  object Label2: TLabel
    Left = 12
    Top = 80
    Width = 60
    Height = 14
    Caption = 'Password'
  end
  object Edit2: TEdit
    Left = 12
    Top = 96
    Width = 200
    Height = 22
    PasswordChar = '*'
    Text = ''
  end
  object CheckBox1: TCheckBox
    Left = 12
    Top = 128
    Width = 200
    Height = 18
    Caption = 'Remember me'
  end
  object Bevel1: TBevel
    Left = 224
    Top = 36
    Width = 2
    Height = 110
  end
  object Button1: TButton
    Left = 236
    Top = 52
    Width = 92
    Height = 25
    Caption = 'OK'
    Default = True
  end
  object Button2: TButton
    Left = 236
    Top = 84
    Width = 92
    Height = 25
    Caption = 'Cancel'
  end
  object Label3: TLabel
    Left = 12
    Top = 156
    Width = 300
    Height = 14
    Caption = 'Ten controls from a description'
  end
end
)";

class TBenchForm : public vcl::TForm {
    VCL_CLASS(TBenchForm)
public:
    explicit TBenchForm(vcl::TComponent* AOwner) : TForm(AOwner) { vcl::ReadComponentFromText(this, kForm); }
};

const vcl::TClassInfo& TBenchForm::ClassInfo() {
    static const auto info = vcl::describe<TBenchForm, vcl::TForm>("TBenchForm").build();
    return info;
}

// The same window, built by hand.
QDialog* rawDialog() {
    auto* d = new QDialog(nullptr, Qt::Dialog);
    d->setWindowTitle("Sign in");
    d->setFixedSize(340, 180);
    d->move(100, 100);
    auto* panel = new QFrame(d);
    panel->setFrameShape(QFrame::Panel);
    panel->setGeometry(0, 0, 340, 24);
    auto* pl = new QLabel("Please sign in", panel);
    pl->setGeometry(0, 0, 340, 24);
    pl->setAlignment(Qt::AlignCenter);
    (new QLabel("User name", d))->setGeometry(12, 36, 60, 14);
    (new QLineEdit(d))->setGeometry(12, 52, 200, 22);
    (new QLabel("Password", d))->setGeometry(12, 80, 60, 14);
    auto* pass = new QLineEdit(d);
    pass->setEchoMode(QLineEdit::Password);
    pass->setGeometry(12, 96, 200, 22);
    (new QCheckBox("Remember me", d))->setGeometry(12, 128, 200, 18);
    auto* bevel = new QFrame(d);
    bevel->setFrameShape(QFrame::VLine);
    bevel->setGeometry(224, 36, 2, 110);
    auto* ok = new QPushButton("OK", d);
    ok->setGeometry(236, 52, 92, 25);
    ok->setDefault(true);
    (new QPushButton("Cancel", d))->setGeometry(236, 84, 92, 25);
    (new QLabel("Ten controls from a description", d))->setGeometry(12, 156, 300, 14);
    return d;
}

// Seconds from the call until the window is exposed, for each kind.
double OpenForm() {
    auto start = Clock::now();
    Clock::time_point exposed;
    auto* form = new TBenchForm(nullptr);
    zelbench::FirstPaint watch([&] {
        exposed = Clock::now();
        form->SetModalResult(vcl::mrOk);
    });
    form->Widget()->installEventFilter(&watch);
    form->ShowModal();
    delete form;
    return std::chrono::duration<double>(exposed - start).count();
}

double OpenRawDialog() {
    auto start = Clock::now();
    Clock::time_point exposed;
    QDialog* d = rawDialog();
    d->setWindowModality(Qt::ApplicationModal);
    zelbench::FirstPaint watch([&] {
        exposed = Clock::now();
        d->accept();
    });
    d->installEventFilter(&watch);
    d->exec();
    delete d;
    return std::chrono::duration<double>(exposed - start).count();
}

// Each iteration opens both windows, in turn first, so that a change in the
// machine's speed (other work, the clock rate) touches both alike. The
// iteration's time is the form's; the raw window's mean time is the counter
// raw_us.
void BM_FormAgainstRawQt(benchmark::State& state) {
    double raw = 0;
    bool formFirst = true;
    for (auto _ : state) {
        double form;
        if (formFirst) {
            form = OpenForm();
            raw += OpenRawDialog();
        } else {
            raw += OpenRawDialog();
            form = OpenForm();
        }
        formFirst = !formFirst;
        state.SetIterationTime(form);
    }
    state.counters["raw_us"] = benchmark::Counter(raw * 1e6 / static_cast<double>(state.iterations()));
}

// The median of several repetitions: one busy moment of the machine should
// not decide the ratio.
BENCHMARK(BM_FormAgainstRawQt)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(true);

// In a fresh process: open `count` windows of one kind and print the peak
// resident memory they added, per window, in KiB.
int memoryProbe(const std::string& kind, int count) {
    // One window first, so the toolkit's own start-up cost is not counted.
    auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    std::vector<vcl::TForm*> forms;
    std::vector<QDialog*> dialogs;
    auto open = [&] {
        if (kind == "vcl") {
            auto* f = new TBenchForm(nullptr);
            f->Show();
            forms.push_back(f);
        } else {
            QDialog* d = rawDialog();
            d->show();
            dialogs.push_back(d);
        }
    };
    open();
    settle();
    long before = zelbench::StatusKb("VmHWM:");
    for (int i = 0; i < count; ++i) open();
    settle();
    long after = zelbench::StatusKb("VmHWM:");
    std::printf("%.1f\n", double(after - before) / count);
    for (auto* f : forms) delete f;
    for (auto* d : dialogs) delete d;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    zelbench::StartHeadless(argc, argv);
    vcl::RegisterClass(TBenchForm::ClassInfo());
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--memory-probe=", 15) == 0) return memoryProbe(argv[i] + 15, 30);

    zelbench::Results rep;
    if (!zelbench::RunBenchmarks(argc, argv, rep)) return 1;

    double vclUs = rep.Us("BM_FormAgainstRawQt"), qtUs = rep.Counter("BM_FormAgainstRawQt", "raw_us");
    double vclKb = zelbench::RunProbe(argv[0], {"--memory-probe=vcl"});
    double qtKb = zelbench::RunProbe(argv[0], {"--memory-probe=qt"});
    std::printf("\nA ten-control form, call to exposed (median of 7 repetitions, the two kinds in turn)\n");
    if (vclUs > 0 && qtUs > 0)
        std::printf("  from its description %.0f us, raw Qt %.0f us, ratio %.2f (goal <= 1.2)\n", vclUs, qtUs, vclUs / qtUs);
    if (vclKb > 0 && qtKb > 0)
        std::printf("  peak memory per open form: %.0f KiB against %.0f KiB, ratio %.2f (goal <= 1.2)\n", vclKb, qtKb,
                    vclKb / qtKb);
    return 0;
}

// window_start_bench [runs]: how soon the configurator's window is on the
// screen after its process starts, and the private memory it holds idle, each
// beside a bare Qt main window (a menu, a status line, a few widgets) measured
// in the same run, in fresh processes taken in turns (median of the runs).
//   visible  from the process's start to the window's first paint;
//   memory   RssAnon of /proc/self/status a second after that, idle (the
//            shared Qt, ICU and font pages are not ours to count).
// The platform is QT_QPA_PLATFORM's (offscreen when unset).
#include "mainwindow.h"
#include "private_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Says "painted" at the window's first paint, then its memory a second later, and quits.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            std::printf("painted\n");
            std::fflush(stdout);
            QTimer::singleShot(1000, [] {
                std::printf("memory %ld\n", rss_anon_kib());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

int child(int argc, char *argv[], bool bare)
{
    QApplication app(argc, argv);
    FirstPaint watch;
    std::unique_ptr<QMainWindow> w;
    if (bare) {
        w = std::make_unique<QMainWindow>();
        w->menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Quit"));
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        layout->addWidget(new QLabel(QStringLiteral("Pexo")));
        layout->addWidget(new QPushButton(QStringLiteral("Connect")));
        w->setCentralWidget(central);
        w->statusBar()->showMessage(QStringLiteral("ready"));
    } else {
        w = std::make_unique<MainWindow>();
    }
    w->installEventFilter(&watch);
    w->show();
    return app.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One fresh process: milliseconds to its first paint, and its memory in KiB.
bool measure(const QString &program, const char *which, double *ms, long *kib)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, {QStringLiteral("--child"), QLatin1String(which)});
    QByteArray said;
    *ms = -1;
    while (p.waitForReadyRead(30000)) {
        said += p.readAllStandardOutput();
        if (*ms < 0 && said.contains("painted\n"))
            *ms = double(t.nsecsElapsed()) / 1e6;
        if (said.contains("memory "))
            break;
    }
    p.waitForFinished(30000);
    said += p.readAllStandardOutput();
    const int at = said.indexOf("memory ");
    *kib = at >= 0 ? said.mid(at + 7).trimmed().toLong() : -1;
    return *ms >= 0 && *kib > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, qstrcmp(argv[2], "bare") == 0);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> ms[2], kib[2];
    const char *which[2] = {"bare", "window"};
    for (int r = 0; r < runs; ++r)
        for (int k = 0; k < 2; ++k) {
            double m = 0;
            long k_ib = 0;
            if (!measure(self, which[k], &m, &k_ib)) {
                std::fprintf(stderr, "the %s window did not report\n", which[k]);
                return 1;
            }
            ms[k].push_back(m);
            kib[k].push_back(double(k_ib));
        }
    std::printf("window start, %s, median of %d runs\n", qgetenv("QT_QPA_PLATFORM").constData(), runs);
    std::printf("  %-22s %8s %10s\n", "", "visible", "memory");
    for (int k = 0; k < 2; ++k)
        std::printf("  %-22s %6.0f ms %7.1f MB\n", k ? "configurator window" : "bare Qt main window",
                    median(ms[k]), median(kib[k]) / 1024.0);
    std::printf("  %-22s %8.2fx %9.2fx\n", "ratio", median(ms[1]) / median(ms[0]), median(kib[1]) / median(kib[0]));
    return 0;
}

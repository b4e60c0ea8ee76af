// settings_search_bench: the settings search of the window, offscreen, for the
// richest device type (36):
//   IndexBuild   the index made from the settings schema for every settings
//                page; "widgets_built" counts the widgets it made (none: the
//                pages' lazily built rows stay unbuilt);
//   Query/<n>    the lookup alone for one typed text;
//   Keystroke/<n> what one keystroke costs: the lookup and the hit list filled.
// A keystroke should stay well under 20 ms.
#include "mainwindow.h"
#include "settings_search.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>

#include <benchmark/benchmark.h>

namespace {

MainWindow *g_window = nullptr;

const char *const kTexts[] = {"т", "тр", "трек", "трек врем", "hdop", "internal temperature", "вход", "zzqq"};

int settings_widget_count()
{
    return g_window->findChild<QTabWidget *>(QStringLiteral("sysSettingsTabs"))->findChildren<QWidget *>().size();
}

void IndexBuild(benchmark::State &state)
{
    SettingsSearchBox *box = g_window->settings_search();
    const int widgets = settings_widget_count();
    for (auto _ : state) {
        box->invalidate();
        benchmark::DoNotOptimize(box->index().entries().size());
    }
    state.counters["entries"] = double(box->index().entries().size());
    state.counters["widgets_built"] = double(settings_widget_count() - widgets);
}

void Query(benchmark::State &state)
{
    const QString text = QString::fromUtf8(kTexts[state.range(0)]);
    const SettingsIndex &index = g_window->settings_search()->index();
    int hits = 0;
    for (auto _ : state) {
        hits = index.find(text).size();
        benchmark::DoNotOptimize(hits);
    }
    state.SetLabel(kTexts[state.range(0)]);
    state.counters["hits"] = hits;
}

void Keystroke(benchmark::State &state)
{
    const QString text = QString::fromUtf8(kTexts[state.range(0)]);
    SettingsSearchBox *box = g_window->settings_search();
    box->index();
    for (auto _ : state) {
        box->field()->setText(text);
        emit box->field()->textEdited(text);
    }
    state.SetLabel(kTexts[state.range(0)]);
}

BENCHMARK(IndexBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(Query)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK(Keystroke)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MainWindow w;
    w.resize(1100, 700);
    w.show();
    w.device_data().set_device_type(36);
    w.if_dev_type_received();
    QApplication::processEvents();
    g_window = &w;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

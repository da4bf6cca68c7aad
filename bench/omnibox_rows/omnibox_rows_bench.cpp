// Times one keystroke's local omnibox rows over a full library: 100 open tabs, 500 history entries and
// 1,000 bookmarks, few of which match, so the keystroke has to look at nearly everything before the rows
// are full. The library is written in one script at a time, titles and addresses alike: ASCII,
// Devanagari (no letter case), Cyrillic (with capitals to lower), Latin with accents, and Cyrillic paths
// escaped as they are stored, found by what the address field shows of them. Goal: at most
// 0.2 ms of CPU per keystroke in every script, with each entry's search texts worked out by an earlier
// keystroke, as they are while a person types. The first keystroke over a library nothing has read yet
// works them all out: its figure is printed beside, with no goal.

#include "bench_goal.h"
#include "varnel/services/omnibox_rows.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <ctime>
#include <memory>

namespace {

using varnel::services::OmniboxLocalSources;
using varnel::services::OmniboxRows;
using varnel::services::OmniboxSearchTexts;

// The words of one library; each %1 is the entry's number.
struct Script {
  const char* name;
  QString tabUrl, tabTitle, historyUrl, historyTitle, bookmarkUrl, bookmarkTitle;
  // The one bookmark the query finds, last of all.
  QString matchUrl, matchTitle;
  QString query;
};

const Script kScripts[] = {
    {"ascii", QStringLiteral("https://www.site%1.example.com/articles/page-%1?ref=home"),
     QStringLiteral("Article number %1 on an example site"),
     QStringLiteral("https://news%1.example.org/story/%1"), QStringLiteral("Story %1 from the daily news"),
     QStringLiteral("https://docs%1.example.net/guide/%1"), QStringLiteral("Guide %1 of the documentation"),
     QStringLiteral("https://zebra.example/"), QStringLiteral("Zebra facts"), QStringLiteral("zebr")},
    {"devanagari", QStringLiteral("https://www.साइट%1.उदाहरण.भारत/लेख/पृष्ठ-%1?स्रोत=घर"),
     QStringLiteral("एक उदाहरण साइट पर लेख संख्या %1"), QStringLiteral("https://समाचार%1.उदाहरण.भारत/कहानी/%1"),
     QStringLiteral("दैनिक समाचार की कहानी %1"), QStringLiteral("https://दस्तावेज़%1.उदाहरण.भारत/मार्गदर्शिका/%1"),
     QStringLiteral("दस्तावेज़ की मार्गदर्शिका %1"), QStringLiteral("https://ज़ेब्रा.उदाहरण.भारत/"),
     QStringLiteral("ज़ेब्रा के तथ्य"), QStringLiteral("ज़ेब्र")},
    {"cyrillic", QStringLiteral("https://www.сайт%1.пример.рф/статьи/страница-%1?от=Главная"),
     QStringLiteral("Статья номер %1 на Примере Сайта"),
     QStringLiteral("https://новости%1.пример.рф/история/%1"),
     QStringLiteral("История %1 из Ежедневных Новостей"),
     QStringLiteral("https://документы%1.пример.рф/руководство/%1"),
     QStringLiteral("Руководство %1 по Документации"), QStringLiteral("https://зебра.пример.рф/"),
     QStringLiteral("Зебра: Факты"), QStringLiteral("зебр")},
    {"accented_latin", QStringLiteral("https://www.société%1.exemple.fr/articles/page-%1?réf=accueil"),
     QStringLiteral("Article numéro %1 sur un Site d'Exemple"),
     QStringLiteral("https://actualités%1.exemple.fr/récit/%1"),
     QStringLiteral("Récit %1 des Actualités Quotidiennes"),
     QStringLiteral("https://documents%1.exemple.fr/guide/%1"),
     QStringLiteral("Guide %1 de la Documentation Générale"), QStringLiteral("https://zèbre.exemple.fr/"),
     QStringLiteral("Zèbre : Faits"), QStringLiteral("zèbr")},
    // As the engine reports and the library stores Cyrillic paths: escaped, the letter typed first among
    // them in every address, so each is read as the field shows it. Only the address holds the word.
    {"escaped_cyrillic",
     QStringLiteral("https://www.site%1.example.ru/%D1%81%D1%82%D0%B0%D1%82%D1%8C%D0%B8/"
                    "%D0%B7%D0%B0%D0%BC%D0%B5%D1%82%D0%BA%D0%B0-%1?%D0%BE%D1%82=%D0%B3%D0%BB%D0%B0%D0%B2%D0%"
                    "BD%D0%B0%D1%8F"),
     QStringLiteral("Статья номер %1 на Примере Сайта"),
     QStringLiteral("https://news%1.example.ru/%D0%B8%D1%81%D1%82%D0%BE%D1%80%D0%B8%D1%8F/"
                    "%D0%B7%D0%B0%D0%BC%D0%B5%D1%82%D0%BA%D0%B0/%1"),
     QStringLiteral("История %1 из Ежедневных Новостей"),
     QStringLiteral(
         "https://docs%1.example.ru/%D1%80%D1%83%D0%BA%D0%BE%D0%B2%D0%BE%D0%B4%D1%81%D1%82%D0%B2%D0%BE/"
         "%D0%B7%D0%B0%D0%B4%D0%B0%D1%87%D0%B0-%1"),
     QStringLiteral("Руководство %1 по Документации"),
     QStringLiteral("https://example.ru/%D0%B7%D0%B5%D0%B1%D1%80%D0%B0"), QStringLiteral("Zebra facts"),
     QStringLiteral("зебр")},
};

OmniboxLocalSources library(const Script& script) {
  OmniboxLocalSources sources;
  for (int i = 0; i < 100; ++i) {
    varnel::BrowserTab tab;
    tab.tabId = QString::number(i);
    tab.url = script.tabUrl.arg(i);
    tab.title = script.tabTitle.arg(i);
    sources.tabs.append(tab);
  }
  for (int i = 0; i < 500; ++i) {
    sources.history.append(
        varnel::HistoryEntry{QString::number(i), script.historyUrl.arg(i), script.historyTitle.arg(i), {}});
  }
  for (int i = 0; i < 1000; ++i) {
    sources.bookmarks.append(varnel::Bookmark{
        QString::number(i), script.bookmarkUrl.arg(i), script.bookmarkTitle.arg(i), std::nullopt, {}});
  }
  sources.bookmarks.append(varnel::Bookmark{"x", script.matchUrl, script.matchTitle, std::nullopt, {}});
  sources.searchTexts = std::make_shared<OmniboxSearchTexts>();
  return sources;
}

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void localRowsOneKeystroke(benchmark::State& state) {
  const Script& script = kScripts[state.range(0)];
  const OmniboxLocalSources sources = library(script);
  const QList<varnel::services::OmniboxSuggestion> rows = OmniboxRows::buildLocal(script.query, sources);
  if (rows.size() != 2 || rows.last().value != script.matchUrl) state.SkipWithError("the query finds no row");
  const double start = threadCpuMs();
  for (auto _ : state) {
    benchmark::DoNotOptimize(OmniboxRows::buildLocal(script.query, sources));
  }
  const double perKeystroke = (threadCpuMs() - start) / static_cast<double>(state.iterations());
  state.SetLabel(script.name);
  bench::reportGoal(state, "cpu_ms", perKeystroke, {0.2}, std::string(script.name) + " library");
}
BENCHMARK(localRowsOneKeystroke)->DenseRange(0, std::size(kScripts) - 1)->Unit(benchmark::kMicrosecond);

void localRowsFirstKeystroke(benchmark::State& state) {
  const Script& script = kScripts[state.range(0)];
  OmniboxLocalSources sources = library(script);
  const double start = threadCpuMs();
  for (auto _ : state) {
    sources.searchTexts = std::make_shared<OmniboxSearchTexts>();
    benchmark::DoNotOptimize(OmniboxRows::buildLocal(script.query, sources));
  }
  state.counters["cpu_ms"] = (threadCpuMs() - start) / static_cast<double>(state.iterations());
  state.SetLabel(std::string(script.name) + " library, no goal");
}
BENCHMARK(localRowsFirstKeystroke)->DenseRange(0, std::size(kScripts) - 1)->Unit(benchmark::kMicrosecond);

void localRowsEmptyField(benchmark::State& state) {
  const OmniboxLocalSources sources = library(kScripts[0]);
  for (auto _ : state) {
    benchmark::DoNotOptimize(OmniboxRows::buildLocal(QString(), sources));
  }
}
BENCHMARK(localRowsEmptyField)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// A search keystroke over 100,000 records: the matching step alone and with its first page of
// results, against a plain case-sensitive memmem over the same field bytes in the same run; and the
// key of every title (the import's cost).

#include "search/searchkey.h"
#include "search/searchmatch.h"
#include "search/searchresults.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 100000;

const char *const kChinese[] = {"百度", "新闻", "中国", "网站", "视频", "音乐", "下载", "论坛", "博客", "地图",
                                "天气", "游戏", "购物", "邮箱", "搜索", "首页", "官方", "在线", "免费", "教程",
                                "技术", "学习", "社区", "文档", "北京", "上海", "深圳", "开发", "手册", "资料"};
const char *const kLatin[] = {"GitHub", "News",   "Linux", "Qt",   "docs",  "API",   "Home",  "Wiki", "Blog",  "Mail",
                              "Cloud",  "Python", "C++",   "Rust", "Forum", "Video", "Music", "Maps", "Store", "2024"};
const char *const kSeparators[] = {" ", " - ", " | ", "_", "：", ""};

// A fixed linear congruential generator: the same collection on every machine and run.
class Sequence
{
public:
    unsigned next(unsigned bound)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return unsigned(m_state >> 33) % bound;
    }

private:
    unsigned long long m_state = 20240601;
};

template <size_t N> const char *pick(Sequence &sequence, const char *const (&words)[N])
{
    return words[sequence.next(N)];
}

QByteArray makeTitle(Sequence &sequence)
{
    QByteArray title;
    const unsigned words = 2 + sequence.next(5);
    for (unsigned w = 0; w < words; ++w) {
        if (w > 0)
            title += pick(sequence, kSeparators);
        title += sequence.next(3) == 0 ? pick(sequence, kLatin) : pick(sequence, kChinese);
    }
    return title;
}

QByteArray makeAddress(Sequence &sequence, int number)
{
    return QByteArray("https://www.") + QByteArray(pick(sequence, kLatin)).toLower() + ".example.com/" +
           pick(sequence, kLatin) + "/page" + QByteArray::number(number) + ".html";
}

std::vector<EntryRecord> makeRecords()
{
    Sequence sequence;
    std::vector<EntryRecord> records(kRecords);
    for (int number = 3; number <= kRecords; ++number) {
        EntryRecord &record = records[size_t(number - 1)];
        record.number = number;
        record.a = makeTitle(sequence);
        record.d = MakeSearchKey(record.a);
        record.j = sequence.next(10) == 0 ? 0 : 2 + int(sequence.next(1000));
        record.b = record.isCategory() ? QByteArray("u") : makeAddress(sequence, number);
    }
    return records;
}

const std::vector<EntryRecord> &records()
{
    static const std::vector<EntryRecord> all = makeRecords();
    return all;
}

struct Query
{
    const char *text;
    SearchMode mode;
};

const Query kQueries[] = {
    {"b", SearchMode::Title},           {"bd", SearchMode::Title},   {"news", SearchMode::Title},
    {"zqx", SearchMode::Title},         {"新闻", SearchMode::Title}, {"github", SearchMode::Address},
    {"page99999", SearchMode::Address},
};

void setLabel(benchmark::State &state, const Query &query)
{
    state.SetLabel(std::string(query.text) + (query.mode == SearchMode::Title ? " (title)" : " (address)"));
}

void BM_Keystroke(benchmark::State &state)
{
    const Query &query = kQueries[state.range(0)];
    const auto &all = records();
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<int> results = MatchEntries(all, query.text, query.mode, 1);
        found = results.size();
        benchmark::DoNotOptimize(results.constData());
    }
    state.counters["results"] = double(found);
    setLabel(state, query);
}

// The core side of a whole keystroke: matching, the results as the list's children, the first page.
void BM_KeystrokeToFirstPage(benchmark::State &state)
{
    const Query &query = kQueries[state.range(0)];
    const auto &all = records();
    for (auto _ : state) {
        const QList<int> results = MatchEntries(all, query.text, query.mode, 1);
        const QList<QByteArray> children = SearchResults::Children(results);
        const SearchResults::Page first = SearchResults::PageAt(int(results.size()), 0);
        benchmark::DoNotOptimize(children.constData());
        benchmark::DoNotOptimize(first.rows);
    }
    setLabel(state, query);
}

// The reference: glibc memmem over the field the keystroke reads, case-sensitive, no ordering.
void BM_MemmemReference(benchmark::State &state)
{
    const Query &query = kQueries[state.range(0)];
    const auto &all = records();
    const size_t length = std::strlen(query.text);
    const bool plain = IsPlainQuery(query.text);
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        for (size_t index = 2; index < all.size(); ++index) {
            const EntryRecord &record = all[index];
            const QByteArray &field = query.mode == SearchMode::Address ? record.b : (plain ? record.d : record.a);
            found += memmem(field.constData(), size_t(field.size()), query.text, length) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["results"] = double(found);
    setLabel(state, query);
}

void BM_MakeSearchKeyAllTitles(benchmark::State &state)
{
    const auto &all = records();
    for (auto _ : state) {
        for (size_t index = 2; index < all.size(); ++index)
            benchmark::DoNotOptimize(MakeSearchKey(all[index].a));
    }
    state.SetItemsProcessed(state.iterations() * qint64(all.size() - 2));
}

} // namespace

BENCHMARK(BM_Keystroke)->DenseRange(0, std::size(kQueries) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeToFirstPage)->DenseRange(0, std::size(kQueries) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemReference)->DenseRange(0, std::size(kQueries) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeSearchKeyAllTitles)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Reading a 10 MB answer of the tax bureau with our JSON reader, beside nlohmann-json's own
// DOM parse of the same text. The answer is a list of payment records with texts, amounts,
// 20-digit serial numbers, nested lists and nulls, as the bureau sends them. Both read it
// from UTF-16, as the plug-ins get an answer from the request service; the same reads from
// UTF-8 are printed beside.
// Goal: our reader within 2x of the DOM parse, from UTF-16.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "rtl/SysUtils.h"
#include "json/Value.h"

namespace {

constexpr size_t kAnswerBytes = 10u << 20;

std::string Record(int i) {
    std::string n = std::to_string(100000 + i);
    return R"({"sbxh":1001512400000)" + n + R"(,"nsrsbh":"91370102MA3C)" + n +
           R"(","nsrmc":"济南市测试企业)" + n +
           R"(有限公司","skssqq":"2024-01-01","skssqz":"2024-03-31","ybtse":)" + std::to_string(i % 9000) +
           ".25," + R"("znj":0.00,"sfxydjuuid":"5A5A)" + n + R"(4C5790B874DB4493","jkzt":"0)" +
           std::to_string(i % 7) + R"(","bz":null,"yxbz":true,"mx":[{"zspmdm":"101060100","se":12.5,)" +
           R"("zspmmc":"经营所得"},{"zspmdm":"101060200","se":-0.5,"zspmmc":"附加\"税\""}]})";
}

const std::string& Answer() {
    static const std::string text = [] {
        std::string s = R"({"code":"00","message":"成功","data":{"total":0,"list":[)";
        for (int i = 0; s.size() < kAnswerBytes; ++i)
            s += (i ? "," : "") + Record(i);
        s += "]}}";
        return s;
    }();
    return text;
}

const std::u16string& WideAnswer() {
    static const std::u16string text = rtl::Utf8ToWide(Answer());
    return text;
}

size_t ReadOurs() {
    auto v = json::Parse(std::u16string_view(WideAnswer()));
    if (!v) std::abort();
    return (*v)["data"]["list"].Count();
}

size_t ReadDom() {
    auto v = nlohmann::json::parse(WideAnswer());
    return v["data"]["list"].size();
}

size_t ReadOursUtf8() {
    auto v = json::Parse(std::string_view(Answer()));
    if (!v) std::abort();
    return (*v)["data"]["list"].Count();
}

size_t ReadDomUtf8() {
    auto v = nlohmann::json::parse(Answer());
    return v["data"]["list"].size();
}

template <size_t (*Read)()> void Bench(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Read());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Answer().size()));
}

BENCHMARK(Bench<ReadOurs>)->Name("JsonReaderUtf16")->Unit(benchmark::kMillisecond);
BENCHMARK(Bench<ReadDom>)->Name("NlohmannDomUtf16")->Unit(benchmark::kMillisecond);
BENCHMARK(Bench<ReadOursUtf8>)->Name("JsonReaderUtf8")->Unit(benchmark::kMillisecond);
BENCHMARK(Bench<ReadDomUtf8>)->Name("NlohmannDomUtf8")->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (ReadOurs() != ReadDom() || ReadOursUtf8() != ReadDom()) std::abort();
    benchmark::RunSpecifiedBenchmarks();
    // The fastest of several reads each, in turns, so the machine's load falls on all alike.
    constexpr int kRounds = 9;
    size_t (*const reads[4])() = {ReadOurs, ReadDom, ReadOursUtf8, ReadDomUtf8};
    double fastest[4] = {1e9, 1e9, 1e9, 1e9};
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 4; ++k) {
            const double start = ThreadSeconds();
            benchmark::DoNotOptimize(reads[k]());
            fastest[k] = std::min(fastest[k], ThreadSeconds() - start);
        }
    }
    std::printf(
        "fastest of %d reads of %.1f MB (%zu records; %.1f MB as UTF-16): from UTF-16 our reader %.1f ms, "
        "nlohmann DOM %.1f ms; from UTF-8 our reader %.1f ms, nlohmann DOM %.1f ms\n",
        kRounds, Answer().size() / 1048576.0, ReadOurs(), WideAnswer().size() * 2 / 1048576.0,
        fastest[0] * 1e3, fastest[1] * 1e3, fastest[2] * 1e3, fastest[3] * 1e3);
    std::printf("from UTF-16: JSON reader / nlohmann DOM = %.2f (goal <= 2.00)\n", fastest[0] / fastest[1]);
    std::printf("from UTF-8:  JSON reader / nlohmann DOM = %.2f\n", fastest[2] / fastest[3]);
    benchmark::Shutdown();
    return 0;
}

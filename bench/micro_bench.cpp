// Microbenchmarks of the inner steps that the report stage repeats for every row: numbers through
// a template (parsed on every call, and parsed once), the correctly rounded single quotient, and
// reading a sorted transfer record back. `micro_bench --benchmark_filter=...` runs a part.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "scan/work_files.h"
#include "text/format.h"
#include "text/text_file.h"

namespace zebu {
namespace {

void TemplateParsedOnEveryCall(benchmark::State& state) {
    int64_t value = 1234567;
    for (auto _ : state) {
        std::string field = FormatWithTemplate("###,###,###", value++);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(TemplateParsedOnEveryCall);

void TemplateParsedOnce(benchmark::State& state) {
    constexpr NumberTemplate kBytes("###,###,###");
    std::string field;
    int64_t value = 1234567;
    for (auto _ : state) {
        field.clear();
        kBytes.AppendTo(field, value++);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(TemplateParsedOnce);

void MinutesAsSingleQuotient(benchmark::State& state) {
    const int64_t bytes = state.range(0);
    int64_t cps = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SingleQuotient(bytes, cps, 60));
        cps = cps % 33600 + 1;
    }
}
// Operands that fit a float (one division), and larger ones (the long division).
BENCHMARK(MinutesAsSingleQuotient)->Arg(61440)->Arg(int64_t{1} << 40)->Arg(int64_t{1} << 62);

// A sorted transfer copy of `records` lines in a scratch file, removed when done.
class TransferCopy {
  public:
    explicit TransferCopy(int records) {
        char name[] = "/tmp/zebu-micro-XXXXXX";
        int fd = ::mkstemp(name);
        ::close(fd);
        path_ = name;
        TextWriter out(path_);
        for (int i = 0; i < records; ++i)
            out.WriteLine("2:280/" + std::to_string(i % 1000) + "       ,NODEDIFF.A21 , " +
                          std::to_string(24000 + i) + " , 0 , 1090 ");
        out.Close();
    }
    ~TransferCopy() { ::unlink(path_.c_str()); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

void ReadTransferRecords(benchmark::State& state) {
    TransferCopy copy(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TextReader in(copy.Path());
        TransferRecord record;
        while (!in.AtEndOfFile()) ReadTransferRecord(in, record);
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReadTransferRecords)->Arg(100000);

}  // namespace
}  // namespace zebu

BENCHMARK_MAIN();

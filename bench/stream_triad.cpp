// Memory bandwidth of this machine, STREAM style, over arrays far larger than the caches,
// on one thread and on every thread; the best of several repetitions.
//   triad   a[i] = b[i] + s * c[i]   24 bytes counted per element (8 read from b, 8 from c,
//                                     8 written to a), as STREAM counts them; the memory also
//                                     moves the line of a in before it is written (32 bytes)
//   update  a[i] = a[i] + s * b[i]   24 bytes (a read and written in place, b read): the
//                                     pattern of the solver, whose fields are updated in place
//
//   velmora_stream [--elements 40000000] [--reps 10] [--threads 1,all]
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int> parseList(const std::string& text) {
    std::vector<int> values;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(item == "all" ? omp_get_num_procs() : std::atoi(item.c_str()));
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    long long elements = 40000000;  // 3 x 320 MB
    int repetitions = 10;
    std::vector<int> threadCounts = parseList("1,all");
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--elements") elements = std::atoll(argv[i + 1]);
        else if (flag == "--reps") repetitions = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--threads") threadCounts = parseList(argv[i + 1]);
        else {
            std::fprintf(stderr, "velmora_stream: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    const long long n = elements;
    double* a = static_cast<double*>(std::aligned_alloc(64, static_cast<std::size_t>(n) * sizeof(double)));
    double* b = static_cast<double*>(std::aligned_alloc(64, static_cast<std::size_t>(n) * sizeof(double)));
    double* c = static_cast<double*>(std::aligned_alloc(64, static_cast<std::size_t>(n) * sizeof(double)));
    if (a == nullptr || b == nullptr || c == nullptr) {
        std::fprintf(stderr, "velmora_stream: not enough memory\n");
        return 1;
    }
    std::printf("%-8s %12s %12s %12s\n", "threads", "triad GB/s", "update GB/s", "elements");
    for (int threads : threadCounts) {
        omp_set_num_threads(threads);
        // First touch by the threads that use the pages.
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < n; ++i) {
            a[i] = 0.0;
            b[i] = 1.0;
            c[i] = 2.0;
        }
        double triad = 1e30, update = 1e30;
        for (int rep = 0; rep < repetitions; ++rep) {
            const double s = 3.0 + rep;
            auto start = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(static)
            for (long long i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
            triad = std::min(triad, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            start = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(static)
            for (long long i = 0; i < n; ++i) a[i] = a[i] + 1e-3 * b[i];
            update = std::min(update, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("%-8d %12.2f %12.2f %12lld\n", threads, 24.0 * static_cast<double>(n) / triad * 1e-9,
                    24.0 * static_cast<double>(n) / update * 1e-9, n);
        std::fflush(stdout);
    }
    std::printf("check %g\n", a[n / 2]);
    std::free(a);
    std::free(b);
    std::free(c);
    return 0;
}

#include "platform/graphics/band_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace kelvra::graphics_detail {

namespace {

// At most this many workers besides the caller: a fill is bound by memory as much as by
// arithmetic, and the machine has other work.
constexpr unsigned kMaxWorkers = 3;

// The cores this process may run on (taskset, a container's cpuset): workers beyond them would
// only take turns with the caller on the same core. The machine's count when that is unknown.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::thread::hardware_concurrency();
}

struct BandJob {
    void (*work)(int, void*) = nullptr;
    void* context = nullptr;
    int count = 0;
    std::atomic<int> next{0};  // the next band to hand out
    std::atomic<int> done{0};  // bands finished
    std::mutex mutex;
    std::condition_variable finished;

    // Takes and runs bands until none is left.
    void runLeftBands() {
        for (int band = next.fetch_add(1, std::memory_order_relaxed); band < count;
             band = next.fetch_add(1, std::memory_order_relaxed)) {
            work(band, context);
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                const std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }
};

class BandWorkers {
public:
    BandWorkers() {
        const unsigned cores = usableCores();
        const unsigned workers = cores > 1 ? std::min(cores - 1, kMaxWorkers) : 0;
        threads_.reserve(workers);
        for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { loop(); });
    }

    ~BandWorkers() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int workerCount() const { return static_cast<int>(threads_.size()); }

    void run(int bands, void (*work)(int, void*), void* context) {
        auto job = std::make_shared<BandJob>();
        job->work = work;
        job->context = context;
        job->count = bands;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(job);
        }
        if (bands - 1 >= workerCount()) {
            wake_.notify_all();
        } else {
            for (int i = 0; i < bands - 1; ++i) wake_.notify_one();
        }
        job->runLeftBands();
        retire(job);
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done.load(std::memory_order_acquire) == bands; });
    }

private:
    void loop() {
        for (;;) {
            std::shared_ptr<BandJob> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                job = queue_.front();
            }
            job->runLeftBands();
            retire(job);
        }
    }

    // Takes a job whose bands have all been handed out off the queue.
    void retire(const std::shared_ptr<BandJob>& job) {
        const std::lock_guard lock(mutex_);
        const auto it = std::find(queue_.begin(), queue_.end(), job);
        if (it != queue_.end()) queue_.erase(it);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<BandJob>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

BandWorkers& bandWorkers() {
    static BandWorkers workers;
    return workers;
}

}  // namespace

int bandThreadCount() {
    return bandWorkers().workerCount() + 1;
}

void runBands(int bands, void (*work)(int band, void* context), void* context) {
    if (bands <= 0) return;
    if (bands == 1) {
        work(0, context);
        return;
    }
    BandWorkers& workers = bandWorkers();
    if (workers.workerCount() == 0) {
        for (int band = 0; band < bands; ++band) work(band, context);
        return;
    }
    workers.run(bands, work, context);
}

}  // namespace kelvra::graphics_detail

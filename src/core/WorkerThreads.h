#pragma once
// A few threads that run the jobs handed to them, in the order given, each job on whichever
// thread is free. Threads are started as jobs come, up to the bound, and kept for the next
// jobs (what a thread caches, such as its fonts, serves them all); the destructor lets the
// jobs queued run and ends the threads.
//
// SIGINT and SIGTERM stay held in these threads: they reach the program's own thread, which
// asks the work to stop (core/Interrupt.h).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerThreads {
public:
    explicit WorkerThreads(int most);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    void run(std::function<void()> job);
    int most() const { return m_most; }

    // The processors this process may use, at most cap (at least 1).
    static int suitableCount(int cap);

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    const int m_most;
    int m_idle = 0;
    bool m_stop = false;
};

#include "core/WorkerThreads.h"

#include <QThread>

#include <algorithm>
#include <csignal>
#include <pthread.h>

WorkerThreads::WorkerThreads(int most) : m_most(std::max(1, most)) {}

WorkerThreads::~WorkerThreads()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void WorkerThreads::run(std::function<void()> job)
{
    std::unique_lock lock(m_mutex);
    m_jobs.push_back(std::move(job));
    if (int(m_jobs.size()) > m_idle && int(m_threads.size()) < m_most) {
        // A new thread inherits the signal mask of the thread that starts it.
        sigset_t held, previous;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &held, &previous);
        m_threads.emplace_back([this] { work(); });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    lock.unlock();
    m_wake.notify_one();
}

void WorkerThreads::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        --m_idle;
        if (m_jobs.empty())
            return; // stopping, nothing left to do
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

int WorkerThreads::suitableCount(int cap)
{
    // The processors this process may run on (a process bound to some of them gets as many).
    return std::clamp(QThread::idealThreadCount(), 1, std::max(1, cap));
}

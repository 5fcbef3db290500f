#pragma once
// Internal to the database layer: the OO API entry points and an owning reference that
// releases an interface exactly once.

#include <firebird/Interface.h>

#include <utility>

Firebird::IMaster *fbMaster();

// Throws DbError when the status holds an error.
void fbCheck(Firebird::CheckStatusWrapper &st, const char *what = nullptr);

// Owns one reference of an OO API interface (or a disposable one).
template <class T>
class FbRef {
public:
    FbRef() = default;
    explicit FbRef(T *p) : m_p(p) {}
    FbRef(const FbRef &) = delete;
    FbRef &operator=(const FbRef &) = delete;
    FbRef(FbRef &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    FbRef &operator=(FbRef &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    ~FbRef() { reset(); }
    void reset(T *p = nullptr)
    {
        if (m_p) {
            if constexpr (requires(T *q) { q->release(); })
                m_p->release();
            else
                m_p->dispose(); // disposable interfaces (builders) have no reference count
        }
        m_p = p;
    }
    T *release() { return std::exchange(m_p, nullptr); }
    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
};

// A status wrapper over a fresh status object, disposed with it.
class FbStatus {
public:
    FbStatus() : m_status(fbMaster()->getStatus()), m_wrap(m_status) {}
    ~FbStatus() { m_status->dispose(); }
    FbStatus(const FbStatus &) = delete;
    FbStatus &operator=(const FbStatus &) = delete;
    Firebird::CheckStatusWrapper *w() { return &m_wrap; }
    void check(const char *what = nullptr) { fbCheck(m_wrap, what); }

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrap;
};

#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <type_traits>

// Runs `work(inputs...)` on the global thread pool and resumes the awaiting
// coroutine with its result, on the awaiting thread. The inputs are moved (or
// copied) into the pool's own storage before this returns: a QCoro task runs
// at once up to its first suspension, so they are taken by reference.
//
// Every coroutine that hands work to the pool awaits it through here, never
// `co_await QtConcurrent::run(...)`: GCC 12 releases the temporaries of a
// co_await expression once too often, so a capturing lambda or a future made
// there frees what the pool still uses (a release build crashed on every
// successful load). Hence the work carries no state of its own (checked
// below), its inputs are arguments, and the future is named before it is
// awaited.
template<typename Work, typename... Inputs>
QCoro::Task<std::invoke_result_t<Work, std::decay_t<Inputs>...>> onThreadPool(Work work, Inputs &&...inputs)
{
    static_assert(std::is_trivially_destructible_v<Work>,
                  "pass the work's inputs as arguments, not as lambda captures");
    QFuture<std::invoke_result_t<Work, std::decay_t<Inputs>...>> running = QtConcurrent::run(
        work, std::forward<Inputs>(inputs)...);
    co_return co_await running;
}

// The same on `pool`, for work that must not hold up the global pool's users
// (quitting waits for the global pool, not for this one).
template<typename Work, typename... Inputs>
QCoro::Task<std::invoke_result_t<Work, std::decay_t<Inputs>...>> onThreadPool(QThreadPool *pool, Work work,
                                                                              Inputs &&...inputs)
{
    static_assert(std::is_trivially_destructible_v<Work>,
                  "pass the work's inputs as arguments, not as lambda captures");
    QFuture<std::invoke_result_t<Work, std::decay_t<Inputs>...>> running = QtConcurrent::run(
        pool, work, std::forward<Inputs>(inputs)...);
    co_return co_await running;
}

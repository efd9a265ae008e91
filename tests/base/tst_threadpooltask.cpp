#include "base/ThreadPoolTask.h"

#include <QTest>
#include <QThread>

#include <QCoroTask>

#include <utility>

class TestThreadPoolTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsOnThePoolAndResumesHere();
};

// The work runs on a pool thread with its inputs whole, and the awaiting
// coroutine goes on, with the result, on the thread that awaited. The inputs
// are shared, not moved, so that one released too often is freed under the
// pool's feet and the process crashes.
void TestThreadPoolTask::runsOnThePoolAndResumesHere()
{
    const QByteArray body(1 << 20, 'x');
    QThread *resumedOn = nullptr;
    auto run = [](QByteArray shared, QThread **resumedThread) -> QCoro::Task<std::pair<qsizetype, QThread *>> {
        const auto counted = co_await onThreadPool(
            [](const QByteArray &input) { return std::pair(input.count('x'), QThread::currentThread()); }, shared);
        *resumedThread = QThread::currentThread();
        co_return counted;
    };
    const auto [count, workThread] = QCoro::waitFor(run(body, &resumedOn));
    QCOMPARE(count, body.size());
    QVERIFY(workThread != QThread::currentThread());
    QCOMPARE(resumedOn, QThread::currentThread());
}

QTEST_GUILESS_MAIN(TestThreadPoolTask)
#include "tst_threadpooltask.moc"

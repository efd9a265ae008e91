#include "base/HugePages.h"
#include "base/PageWarmer.h"

#include "MappedBlock.h"

#include <QTest>

#include <cstddef>
#include <thread>

using namespace std::chrono_literals;

// The pages of a large block being written are faulted in ahead of its
// writer, on a thread of its own, never far ahead of it, and never written.
class TestPageWarmer : public QObject
{
    Q_OBJECT

    static constexpr size_t megabyte = size_t(1) << 20;

    static bool kernelFaultsInOnRequest()
    {
        MappedBlock probe(megabyte);
        return madvise(probe.begin, probe.size, MADV_POPULATE_WRITE) == 0;
    }

private Q_SLOTS:
    void staysAheadOfItsWriterButNotFar()
    {
        if (!kernelFaultsInOnRequest())
            QSKIP("this kernel cannot fault in a range on request (MADV_POPULATE_WRITE, Linux 5.14)");
        MappedBlock block(128 * megabyte);
        QVERIFY(block.isMapped());
        // Two steps of slack: the page the block starts in and the step in hand.
        const size_t slack = 4 * megabyte;
        {
            PageWarmer warmer(block.begin, block.size);
            QTRY_VERIFY_WITH_TIMEOUT(block.resident() >= PageWarmer::ahead - slack, 10000);
            std::this_thread::sleep_for(200ms);
            QVERIFY2(block.resident() <= PageWarmer::ahead + slack, "ran far ahead of a writer that wrote nothing");

            const size_t written = 64 * megabyte;
            warmer.written(written);
            QTRY_VERIFY_WITH_TIMEOUT(block.resident() >= written + PageWarmer::ahead - slack, 10000);
            std::this_thread::sleep_for(200ms);
            QVERIFY(block.resident() <= written + PageWarmer::ahead + slack);
            // Leaving while the thread waits for the writer ends it.
        }
        QVERIFY2(block.allZero(), "wrote into the block");
    }

    void leavesSmallBlocksAlone()
    {
        MappedBlock block(HugePages::smallest - megabyte);
        QVERIFY(block.isMapped());
        {
            PageWarmer warmer(block.begin, block.size);
            std::this_thread::sleep_for(100ms);
        }
        QCOMPARE(block.resident(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestPageWarmer)
#include "tst_pagewarmer.moc"

#include "model/HugePages.h"
#include "model/PageWarmer.h"

#include <QTest>

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace std::chrono_literals;

// The pages of a large block being written are faulted in ahead of its
// writer, on a thread of its own, never far ahead of it, and never written.
class TestPageWarmer : public QObject
{
    Q_OBJECT

    static constexpr size_t megabyte = size_t(1) << 20;

    // A fresh block of its own mapping, none of it in memory yet.
    struct Block
    {
        explicit Block(size_t bytes)
            : size(bytes)
            , begin(static_cast<char *>(
                  mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)))
        {
        }
        ~Block() { munmap(begin, size); }
        Block(const Block &) = delete;
        Block &operator=(const Block &) = delete;

        // How much of the block is in memory.
        size_t resident() const
        {
            const auto page = size_t(sysconf(_SC_PAGESIZE));
            std::vector<unsigned char> pages((size + page - 1) / page);
            if (mincore(begin, size, pages.data()) != 0)
                return 0;
            return size_t(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) * page;
        }

        bool allZero() const
        {
            return std::all_of(begin, begin + size, [](char c) { return c == 0; });
        }

        const size_t size;
        char *const begin;
    };

    static bool kernelFaultsInOnRequest()
    {
        Block probe(megabyte);
        return madvise(probe.begin, probe.size, MADV_POPULATE_WRITE) == 0;
    }

private Q_SLOTS:
    void staysAheadOfItsWriterButNotFar()
    {
        if (!kernelFaultsInOnRequest())
            QSKIP("this kernel cannot fault in a range on request (MADV_POPULATE_WRITE, Linux 5.14)");
        Block block(128 * megabyte);
        QVERIFY(block.begin != MAP_FAILED);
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
        Block block(HugePages::smallest - megabyte);
        QVERIFY(block.begin != MAP_FAILED);
        {
            PageWarmer warmer(block.begin, block.size);
            std::this_thread::sleep_for(100ms);
        }
        QCOMPARE(block.resident(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestPageWarmer)
#include "tst_pagewarmer.moc"

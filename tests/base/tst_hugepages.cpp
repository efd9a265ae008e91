#include "base/HugePages.h"

#include "MappedBlock.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The advice for huge pages on a large block: it must cover the block's
// mapping whole, or the mapping is split and can no longer grow by moving,
// and a growing download would be copied at every step. And the giving back
// of a reserved block's unused room.
class TestHugePages : public QObject
{
    Q_OBJECT

    struct Mapping
    {
        quintptr begin = 0;
        quintptr end = 0;
        bool advised = false; // "hg" among the mapping's flags
    };

    // The mapping that holds `address`, as the kernel lists it.
    static std::optional<Mapping> mappingOf(const void *address)
    {
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        if (!smaps.open(QIODevice::ReadOnly))
            return std::nullopt;
        static const QRegularExpression header(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) "));
        const auto wanted = reinterpret_cast<quintptr>(address);
        std::optional<Mapping> current;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            const QString text = QString::fromLatin1(line);
            if (const auto match = header.match(text); match.hasMatch()) {
                const Mapping mapping{match.captured(1).toULongLong(nullptr, 16),
                                      match.captured(2).toULongLong(nullptr, 16), false};
                current = mapping.begin <= wanted && wanted < mapping.end ? std::optional(mapping) : std::nullopt;
            } else if (current && text.startsWith(QLatin1String("VmFlags:"))) {
                current->advised = text.split(u' ', Qt::SkipEmptyParts).contains(QLatin1String("hg"));
                return current;
            }
        }
        return std::nullopt;
    }

    static void checkAdvisedWhole(const char *block, size_t size)
    {
        const auto first = mappingOf(block);
        const auto last = mappingOf(block + size - 1);
        QVERIFY(first && last);
        QVERIFY2(first->begin == last->begin, "the block's mapping was split");
        QVERIFY(first->advised);
    }

    static bool offersHugePages()
    {
        return QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    }

private Q_SLOTS:
    void initTestCase()
    {
#if defined(__GLIBC__)
        // Large blocks mapped on their own, as the application has them.
        mallopt(M_MMAP_THRESHOLD, int(HugePages::smallest));
#endif
    }

    void largeBlockIsAdvisedWhole_data()
    {
        QTest::addColumn<bool>("byAllocator");
        QTest::newRow("given with its size") << false;
        QTest::newRow("sized by the allocator") << true;
    }

    void largeBlockIsAdvisedWhole()
    {
        if (!offersHugePages())
            QSKIP("this kernel has no transparent huge pages: the advice is refused and there is nothing to see");
        QFETCH(bool, byAllocator);
        constexpr size_t size = size_t(24) << 20;
        const std::unique_ptr<char[]> block(new char[size]);
        if (byAllocator)
            HugePages::preferForBlock(block.get());
        else
            HugePages::prefer(block.get(), size);
        checkAdvisedWhole(block.get(), size);
    }

    // Growing an advised block moves its mapping whole: the advice goes
    // along and the bytes are not copied into a fresh, unadvised block.
    void grownBlockKeepsTheAdvice()
    {
        if (!offersHugePages())
            QSKIP("this kernel has no transparent huge pages: the advice is refused and there is nothing to see");
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer's allocator grows a block by copying it into a new one");
#endif
        constexpr size_t size = size_t(24) << 20;
        char *block = static_cast<char *>(std::malloc(size));
        QVERIFY(block);
        HugePages::prefer(block, size);
        std::memset(block, 'x', size);
        char *grown = static_cast<char *>(std::realloc(block, 2 * size));
        QVERIFY(grown);
        const std::unique_ptr<char, decltype(&std::free)> owner(grown, &std::free);
        QCOMPARE(grown[0], 'x');
        QCOMPARE(grown[size - 1], 'x');
        checkAdvisedWhole(grown, 2 * size);
    }

    void smallBlockIsLeftAlone()
    {
        if (!offersHugePages())
            QSKIP("this kernel has no transparent huge pages: the advice is refused and there is nothing to see");
        constexpr size_t size = HugePages::smallest / 2;
        const std::unique_ptr<char[]> block(new char[size]);
        const auto before = mappingOf(block.get());
        QVERIFY(before);
        HugePages::prefer(block.get(), size);
        const auto after = mappingOf(block.get());
        QVERIFY(after);
        QCOMPARE(after->advised, before->advised);
        // Not split. Reading the kernel's list allocates, and under the
        // address sanitizer that memory may join the block's mapping, so
        // the mapping may only have grown.
        QVERIFY2(after->begin <= before->begin && after->end >= before->end, "the block's mapping was split");
    }

    // A block whose room was reserved up front gives back the memory past
    // what it uses, its bytes up to there untouched.
    void unusedRoomIsGivenBack()
    {
        constexpr size_t size = size_t(16) << 20;
        const size_t used = (size_t(3) << 20) + 100;
        const MappedBlock block(size);
        QVERIFY(block.isMapped());
        HugePages::prefer(block.begin, size);
        std::memset(block.begin, 'x', size);

        HugePages::releaseUnused(block.begin, used, size);
        QVERIFY(std::all_of(block.begin, block.begin + used, [](char c) { return c == 'x'; }));
        const size_t page = MappedBlock::pageSize();
        const size_t usedPages = (used + page - 1) / page * page;
        QCOMPARE(block.resident(), usedPages);
        QVERIFY(block.allZero(usedPages));
    }
};

QTEST_GUILESS_MAIN(TestHugePages)
#include "tst_hugepages.moc"
